/*
 * Opens PDFs in a PassageMainWindow and checks the seal records and status text built for them. It
 * covers corpus files, fixture files checked under a root that is trusted only for the test,
 * refused files, and PDFs encrypted for a certificate whose key is a PKCS#12 file in the recipient
 * keys folder. Other tests skip file parsing: they hand pdf_signature_record lists to
 * GetPDFSealsData through recordsOfPage and check each CT_SealData field derived from them.
 * freshCertificateFolder and RdRecipientKeys::instance().clear() bracket the encryption tests so
 * that no key stays held from one test to the next.
 */
#include "TabRecords.h"
#include "CorpusGuard.h"
#include "CT_SealData.h"
#include "FakePrompt.h"
#include "PassageMainWindow.h"
#include "RdCenterWidget.h"
#include "RdPdfRenderer.h"
#include "RdPkiDelegate.h"
#include "RdSealVerdict.h"
#include "RdRecipientKeys.h"
#include "RdSignTipsWidget.h"
#include "Stampel.h"
#include "TrustStore.h"
#include "pubsec_call.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <cstring>

namespace {

// Corpus files need NIMBRA_QTEST_NEEDS_CORPUS. Fixtures come from the build tree, and tests that
// use only them run without the guard.
const QString kPdf = QStringLiteral(NIMBRA_CORPUS_DIR "/pdf/");
const QString kFixtures = QStringLiteral(NIMBRA_BINARY_DIR "/tests/pdf/fixtures/");

QString tipsText(RdCenterWidget* tab)
{
    return tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text();
}

// memset zeroes the whole record, so every pointer, including next, the chain PEMs and contents,
// starts null, and every text field starts empty. The chain results 11 and 22 are distinct
// markers: a PKCS7 record must end with certVerifyResult 11 and a GM_0031 record with 22, which
// shows which chain result each kind takes.
pdf_signature_record makeRecord(int page, int kind, int status)
{
    pdf_signature_record record;
    std::memset(&record, 0, sizeof record);
    record.page = page;
    record.kind = kind;
    record.status = status;
    record.coverage_ok = 1;
    record.signer_chain_result = 11;
    record.gm_signer_chain_result = 22;
    return record;
}

// The seal records that the window makes of a result list for page 0.
QList<CT_SealData*> recordsOfPage(RdPkiDelegate& delegate, pdf_signature_record* head)
{
    pdf_info info;
    std::memset(&info, 0, sizeof info);
    info.head = head;
    PassageMainWindow window;
    window.GetPDFSealsData(&delegate, info, 0);
    return delegate.getSealDataList();
}

// The corpus recipient's certificate and key packed into a PKCS#12 file
// with OpenSSL's defaults, which encrypt the certificate too.
bool writeCorpusPkcs12(const QString& path, const char* passphrase)
{
    using GmCrypto::Owned;
    // Each step runs only if the ones before it succeeded. The function returns true only when the
    // certificate, the key and the PKCS#12 structure were all made and i2d_PKCS12_bio wrote them
    // out.
    Owned<BIO> certIn(BIO_new_file((kPdf + "selfsigned.cert.pem").toLocal8Bit().constData(), "r"));
    Owned<BIO> keyIn(BIO_new_file((kPdf + "selfsigned.key.pem").toLocal8Bit().constData(), "r"));
    char secret[] = "secret";
    Owned<X509> cert(certIn ? PEM_read_bio_X509(certIn.get(), nullptr, nullptr, nullptr) : nullptr);
    // The key PEM is encrypted; "secret" is passed as the passphrase argument of
    // PEM_read_bio_PrivateKey.
    Owned<EVP_PKEY> key(keyIn ? PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, secret) : nullptr);
    // The zero NIDs and iteration counts leave the choice of algorithms and rounds to OpenSSL's
    // defaults.
    Owned<PKCS12> p12(cert && key ? PKCS12_create(passphrase, "recipient", key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0)
                                  : nullptr);
    Owned<BIO> out(BIO_new_file(path.toLocal8Bit().constData(), "wb"));
    return p12 && out && i2d_PKCS12_bio(out.get(), p12.get()) == 1;
}

// Two certificate-encrypted samples, AES-256 and RC4. Index 1 is the last one opened in the loop,
// which the Save-as comparison relies on.
const char* const kPubSecFiles[] = {"minimal-pubkey-aes256.pdf", "minimal-pubkey-rc4.pdf"};

// An empty certificate folder and no keys in memory, as at a program start.
QString freshCertificateFolder()
{
    // Drops the keys held in memory before deleting the folder, so neither source can supply a key
    // to the next test.
    RdRecipientKeys::instance().clear();
    QDir(RdRecipientKeys::folder()).removeRecursively();
    return RdRecipientKeys::folder();
}

} // namespace

class TestOpenPdf : public QObject
{
    Q_OBJECT
private slots:
    void corpusDocuments_data()
    {
        // The guard sits in the data function, so the whole test is skipped when the corpus is
        // absent.
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("anyModified");
        QTest::addColumn<bool>("anyUnverifiable");
        QTest::newRow("two signatures") << "minimal-signed-twice-both-created.pdf" << 2 << false << false;
        QTest::newRow("no signed attributes") << "sig-no-signed-attrs.pdf" << 1 << false << false;
        QTest::newRow("certified") << "certified-with-indirect-refs-in-dir.pdf" << 1 << false << false;
        QTest::newRow("one byte range") << "coverage-anomalies/one-byterange.pdf" << 1 << true << false;
        QTest::newRow("gap too big") << "coverage-anomalies/signature-gap-too-big.pdf" << 1 << true << false;
        QTest::newRow("tail uncovered") << "coverage-anomalies/tail-uncovered.pdf" << 1 << true << false;
        QTest::newRow("ranges out of order") << "coverage-anomalies/weird-byterange.pdf" << 1 << true << false;
        // /Contents all zeros: nothing to verify, and nothing shown as changed.
        QTest::newRow("placeholder contents") << "coverage-anomalies/base.pdf" << 1 << false << true;
    }
    void corpusDocuments()
    {
        QFETCH(QString, file);
        QFETCH(int, records);
        QFETCH(bool, anyModified);
        QFETCH(bool, anyUnverifiable);
        FakePrompt prompt;
        PassageMainWindow window;
        window.openFile(kPdf + file);
        RdCenterWidget* tab = window.curCenterWidget();
        // On failure, the messages collected by the prompt are printed to show why no tab opened.
        QVERIFY2(tab, qPrintable(prompt.shown.join('\n')));
        // The test expects docType 0 and docFormat 1 for every one of these PDFs.
        QCOMPARE(tab->docType(), 0);
        const QList<CT_SealData*> list = allRecords(tab);
        QCOMPARE(list.size(), records);
        bool modified = false;
        bool unverifiable = false;
        for (const CT_SealData* record : list) {
            modified = modified || record->docModified;
            unverifiable = unverifiable || record->unverifiable;
            // Chains are not checked yet, so no PDF ever shows as all valid.
            QVERIFY(record->certVerifyResult != 0);
            QCOMPARE(record->docFormat, 1);
        }
        QCOMPARE(modified, anyModified);
        QCOMPARE(unverifiable, anyUnverifiable);
        // One changed record is enough for "invalid". Otherwise the identity text is shown,
        // because no chain is checked.
        QCOMPARE(tipsText(tab), anyModified ? QString("At least one signature is invalid")
                                            : QString("The signer's identity of at least one signature could not be verified"));
        // The tab works on a temporary copy that is a file of its own, never the original path.
        QVERIFY(QFileInfo(tab->tempPath()).isFile());
        QVERIFY(tab->tempPath() != kPdf + file);
    }

    // What the user sees of documents signed under a trusted root and then
    // changed, backdated or made unverifiable: only an allowed later change
    // keeps "valid"; what could not be checked is not shown as changed.
    void userSeesEveryFault_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("unverifiable");
        const QString valid = "Signed and all signatures are valid";
        const QString invalid = "At least one signature is invalid";
        const QString identity = "The signer's identity of at least one signature could not be verified";
        QTest::newRow("nothing after signing") << "changes-approval.pdf" << valid << false << false;
        QTest::newRow("form filled after signing") << "changes-approval-fill.pdf" << valid << false << false;
        QTest::newRow("validation data added") << "changes-approval-dss.pdf" << valid << false << false;
        QTest::newRow("ECDSA signer") << "ec384.pdf" << valid << false << false;
        QTest::newRow("content stream rewritten") << "changes-approval-content.pdf" << invalid << true << false;
        QTest::newRow("page given another content stream") << "changes-approval-contents-swap.pdf" << invalid << true
                                                           << false;
        QTest::newRow("hidden XObject made visible") << "changes-approval-shadow.pdf" << invalid << true << false;
        QTest::newRow("locked field filled") << "changes-locked-fill.pdf" << invalid << true << false;
        QTest::newRow("expired signer, self-made time stamp") << "rsa-old-ts-rogue.pdf" << identity << false << false;
        QTest::newRow("Ed25519 signer") << "ed25519.pdf" << identity << false << true;
        QTest::newRow("signer named by subjectKeyIdentifier") << "ski.pdf" << identity << false << true;
        QTest::newRow("file repaired on opening") << "changes-approval-repair.pdf" << identity << false << true;
    }
    void userSeesEveryFault()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(bool, modified);
        QFETCH(bool, unverifiable);
        const QString root = TCommon::TrustStore::userRootsFolder() + "/quiltar-root.pem";
        // The file is removed first because QFile::copy does not overwrite. The scope guard
        // removes the root again even when a QVERIFY below returns early.
        QFile::remove(root);
        QVERIFY(QFile::copy(kFixtures + "pki/quiltar-root.pem", root));
        const auto untrust = qScopeGuard([&] { QFile::remove(root); });
        FakePrompt prompt;
        PassageMainWindow window;
        window.openFile(kFixtures + file);
        RdCenterWidget* tab = window.curCenterWidget();
        QVERIFY2(tab, qPrintable(prompt.shown.join('\n')));
        const QList<CT_SealData*> records = allRecords(tab);
        QVERIFY(!records.isEmpty());
        QCOMPARE(records.first()->docModified, modified);
        QCOMPARE(records.first()->unverifiable, unverifiable);
        QCOMPARE(tipsText(tab), text);
        // The signer's details came read with the records, from the check's worker.
        CT_SealData* record = records.first();
        // The serial read through the delegate is saved, signCert is cleared, and the serial is
        // read again. Getting the same answer shows the details were read earlier, together with
        // the records, rather than parsed again from the certificate.
        const RdPkiDelegate* delegate = tab->getPageDelegate(record->pageIndex);
        const QString serial = QString::fromStdString(delegate->signerDetails(*record).serialNumber);
        // Unverifiable rows may have no signer serial at all.
        QVERIFY(unverifiable || !serial.isEmpty());
        record->signCert.clear();
        QCOMPARE(QString::fromStdString(delegate->signerDetails(*record).serialNumber), serial);
    }

    void refusedDocuments()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTemporaryDir dir;
        QFile junk(dir.filePath("junk.pdf"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("%PDF-1.7\nthis is no PDF\n");
        junk.close();
        FakePrompt prompt;
        PassageMainWindow window;
        // Two certificate-encrypted files with no key available, a file that only starts like a
        // PDF, and a missing file with an upper-case extension. None may leave a tab, and each
        // gives one message.
        for (const QString& path : {kPdf + "minimal-pubkey-aes256.pdf", kPdf + "minimal-pubkey-rc4.pdf",
                                    junk.fileName(), dir.filePath("missing.PDF")})
            window.openFile(path);
        QVERIFY(window.centerWidgets().isEmpty());
        QCOMPARE(prompt.shown.size(), 4);
    }

    void certificateEncryptedOpensWithTheUsersKey()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        // Named like no certificate file: it is told by its content.
        const QString pfx = freshCertificateFolder() + "/recipient-key";
        QVERIFY(writeCorpusPkcs12(pfx, "pass"));
        FakePrompt prompt;
        // presetPin answers every passphrase request with "pass".
        prompt.presetPin = "pass";
        PassageMainWindow window;
        window.resize(900, 700);
        window.show();
        // The window must be exposed before pages can render.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const char* file : kPubSecFiles) {
            window.openFile(kPdf + file);
            RdCenterWidget* tab = window.curCenterWidget();
            QVERIFY2(tab && tab->documentPath() == kPdf + file, qPrintable(prompt.shown.join('\n')));
            // The page renderer opens the document again on its own thread.
            QSignalSpy rendered(tab->findChild<RdPdfRenderer*>(), &RdPdfRenderer::pageRendered);
            QCOMPARE(tab->pageCount(), 1);
            // These files carry no signature records.
            QCOMPARE(allRecords(tab).size(), 0);
            // The recipient certificate text names the subject and ends with its serial number.
            QVERIFY2(tab->recipientCertificate().contains("CN=Lord Testerino"), qPrintable(tab->recipientCertificate()));
            QVERIFY(tab->recipientCertificate().endsWith("serial number: CB:4B:15:90:C1:A0:4C:F3)"));
            // The spy is created after openFile, so a page may already have rendered; a signal
            // already recorded counts, and otherwise the test waits up to 10 s.
            QVERIFY(!rendered.isEmpty() || rendered.wait(10000));
        }
        QCOMPARE(window.centerWidgets().size(), 2);
        // One passphrase for both documents: a file is asked for once a run.
        QCOMPARE(prompt.pinLabels.size(), 1);
        QVERIFY(prompt.pinLabels.first().contains("recipient-key"));
        QVERIFY(prompt.shown.isEmpty());

        // Signing is refused; Save as writes the file's own bytes.
        window.curCenterWidget()->insertSeal();
        QCOMPARE(prompt.shown, QStringList{QStringLiteral("提示|A document encrypted for a certificate cannot be signed.")});
        QTemporaryDir dir;
        prompt.saveAnswer = dir.filePath("copy.pdf");
        window.saveFileAs();
        // The current tab holds kPubSecFiles[1], the last file opened, so the copy is compared
        // with that file.
        QFile original(kPdf + kPubSecFiles[1]);
        QFile saved(prompt.saveAnswer);
        QVERIFY(original.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), original.readAll());
        // Removes the key file and the held key so that later tests start without them.
        QFile::remove(pfx);
        RdRecipientKeys::instance().clear();
    }

    // A wrong passphrase is said so and asked for again; once the recipient's
    // key is held, no other file is asked about.
    void certificateEncryptedWrongPassphraseAskedAgain()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        const QString folder = freshCertificateFolder();
        QVERIFY(writeCorpusPkcs12(folder + "/a-key.p12", "pass"));
        QVERIFY(writeCorpusPkcs12(folder + "/b-key.p12", "pass"));
        FakePrompt prompt;
        // The first answer is wrong and the second is right, so exactly one retry happens.
        prompt.pinAnswers = QStringList{"wrong", "pass"};
        PassageMainWindow window;
        window.openFile(kPdf + kPubSecFiles[0]);
        QCOMPARE(window.centerWidgets().size(), 1);
        // The single message has the title and the text joined by '|'.
        QCOMPARE(prompt.shown, QStringList{RdRecipientKeys::tr("Certificate passphrase") + "|"
                                           + RdRecipientKeys::tr("Wrong passphrase")});
        QCOMPARE(prompt.pinLabels.size(), 2);
        // The retry is for the same file, a-key.p12. Once that key is held, b-key.p12 is never
        // asked about.
        QVERIFY(prompt.pinLabels.last().contains("a-key.p12"));
        QDir(folder).removeRecursively();
        RdRecipientKeys::instance().clear();
    }

    void certificateEncryptedWithoutTheKeyNamesTheRecipient()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        const QString pfx = freshCertificateFolder() + "/other.p12";
        // A key file whose passphrase the user does not give.
        QVERIFY(writeCorpusPkcs12(pfx, "pass"));
        FakePrompt prompt;
        PassageMainWindow window;
        window.openFile(kPdf + kPubSecFiles[0]);
        // With no passphrase answer preset, the key stays locked and the document does not open.
        QVERIFY(window.centerWidgets().isEmpty());
        QCOMPARE(prompt.pinLabels.size(), 1);
        QCOMPARE(prompt.shown.size(), 1);
        const QString text = prompt.shown.first();
        // The message must name the recipient certificate, with its serial, and not show the
        // lower-level wording.
        QVERIFY2(text.contains("This document is encrypted for a certificate whose private key is not available"), qPrintable(text));
        QVERIFY2(text.contains("serial number: "), qPrintable(text));
        QVERIFY2(!text.contains("not found useful recipient"), qPrintable(text));
        QFile::remove(pfx);
        RdRecipientKeys::instance().clear();
    }

    void passwordProtectedIsRefusedWithAClearMessage()
    {
        QTemporaryDir dir;
        const QByteArray path = dir.filePath("password.pdf").toUtf8();
        // A MuPDF context is needed only to write the fixture file; write_password_pdf returns 0
        // on success.
        fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
        QCOMPARE(write_password_pdf(ctx, path.constData(), "user"), 0);
        fz_drop_context(ctx);
        FakePrompt prompt;
        PassageMainWindow window;
        window.openFile(QString::fromUtf8(path));
        QVERIFY(window.centerWidgets().isEmpty());
        QCOMPARE(prompt.shown, QStringList{QStringLiteral("提示|This document is protected by a password")});
        // No passphrase is asked for, so a password-protected PDF is refused without going through
        // the certificate key prompt.
        QVERIFY(prompt.pinLabels.isEmpty());
    }

    // A time stamp that is not trusted is withheld (0): the record shows the
    // signer's own claim as such, or no time, never 1970.
    void withheldTimeStampTime_data()
    {
        QTest::addColumn<qint64>("claimed");
        QTest::addColumn<QString>("shown");
        // The expected text is built with the same format and the same local-time conversion, so
        // the row holds in any time zone.
        QTest::newRow("claim given") << qint64(1600000000)
                                     << QDateTime::fromSecsSinceEpoch(1600000000).toString("yyyy-MM-dd hh:mm:ss");
        QTest::newRow("no claim") << qint64(0) << QString();
    }
    void withheldTimeStampTime()
    {
        QFETCH(qint64, claimed);
        QFETCH(QString, shown);
        pdf_signature_record record = makeRecord(0, PDF_SIG_KIND_PKCS7, PDF_SIG_TIMESTAMP_INVALID);
        // The chain passes, the time-stamp time is 0 and the signer's claimed time varies by row.
        record.signer_chain_result = 0;
        record.ts_time = 0;
        record.sign_time = claimed;
        RdPkiDelegate delegate;
        const CT_SealData* seal = recordsOfPage(delegate, &record).value(0);
        QVERIFY(seal);
        // A claimed time appears formatted; a claim of 0 appears as an empty string rather than as
        // the epoch.
        QCOMPARE(seal->getSignTime(), shown);
        QVERIFY(!seal->hasTsa);
        QCOMPARE(seal->unverifiedReason, QString("the time stamp is not trusted"));
    }

    // The lists of one check share the signer details read: each
    // certificate text is split once, and every record gets its own
    // signer's details, as read without sharing.
    void signerDetailsReadOncePerCertificate()
    {
        QByteArray pems[2];
        const char* const names[2] = {"ec256-signer.pem", "rsa-signer.pem"};
        for (int i = 0; i < 2; ++i) {
            QFile file(kFixtures + "pki/" + names[i]);
            QVERIFY(file.open(QIODevice::ReadOnly));
            pems[i] = file.readAll();
        }
        // Page 0 uses certificates 0, 1, 0 and page 1 uses 1, 1, 0: six records but only two
        // distinct certificates.
        const int order[2][3] = {{0, 1, 0}, {1, 1, 0}};
        RdPkiDelegate pages[2];
        RdPkiDelegate::SignerDetailsRead read;
        for (int page = 0; page < 2; ++page) {
            for (int k : order[page]) {
                auto* record = new CT_SealData;
                record->docFormat = 1;
                record->signCert = pems[k];
                pages[page].addSealData(record);
            }
            // Both pages share one SignerDetailsRead, so a certificate already read on page 0 is
            // not read again for page 1.
            pages[page].readSignerDetails(&read);
        }
        // Two entries, one per distinct certificate, across both pages.
        QCOMPARE(read.size(), 2);
        for (int page = 0; page < 2; ++page) {
            for (int i = 0; i < 3; ++i) {
                CT_SealData* record = pages[page].getSealDataList().at(i);
                // A fresh delegate with nothing read gives the reference serial. Clearing signCert
                // then proves the page's delegate answers from what it read earlier.
                RdPkiDelegate alone;
                const std::string serial = alone.signerDetails(*record).serialNumber;
                QVERIFY(!serial.empty());
                record->signCert.clear();
                QCOMPARE(pages[page].signerDetails(*record).serialNumber, serial);
            }
        }
    }

    void recordsFromResults()
    {
        pdf_signature_record first = makeRecord(0, PDF_SIG_KIND_PKCS7, 3);
        pdf_signature_record gm = makeRecord(0, PDF_SIG_KIND_GM_0031, 0);
        pdf_signature_record uncovered = makeRecord(0, PDF_SIG_KIND_PKCS7, 0);
        pdf_signature_record otherPage = makeRecord(1, PDF_SIG_KIND_PKCS7, 0);
        pdf_signature_record invisible = makeRecord(-1, PDF_SIG_KIND_PKCS7, 0);
        // The expected sealX and sealY are the first two floats taken unchanged. The width and
        // height are the last two truncated to int, so 180.75 becomes 180 and 250.5 becomes 250,
        // not the differences between corners.
        const float rect[4] = {100.5f, 200.25f, 180.75f, 250.5f};
        std::memcpy(first.rect, rect, sizeof rect);
        std::strcpy(first.field_name, "Signature1");
        // The surrounding spaces must be trimmed from the algorithm name.
        std::strcpy(first.algorithm, "  SHA256withRSA ");
        char pem[] = "-----BEGIN CERTIFICATE-----";
        char gmPem[] = "gm chain";
        first.signer_chain_pem = pem;
        gm.gm_signer_chain_pem = gmPem;
        first.sign_time = 4102444800LL; // 2100-01-01, beyond 32 bits
        gm.ts_time = 1600000000;
        // Setting coverage_ok to 0 alone must mark the third record as modified, even though its
        // status is 0.
        uncovered.coverage_ok = 0;
        // Five records are chained; otherPage sits on page 1 and invisible has page -1.
        first.next = &gm;
        gm.next = &uncovered;
        uncovered.next = &otherPage;
        otherPage.next = &invisible;
        RdPkiDelegate delegate;
        const QList<CT_SealData*> records = recordsOfPage(delegate, &first);
        // Only four records are listed for page 0, so one of the two records off page 0 is left
        // out. The fourth record listed must report page index 0.
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[0]->sealX, 100.5);
        QCOMPARE(records[0]->sealY, 200.25);
        QCOMPARE(records[0]->sealPicWidth, 180);
        QCOMPARE(records[0]->sealPicHeigth, 250);
        QCOMPARE(records[0]->getSealName(), QString("Signature1"));
        QCOMPARE(records[0]->getSignAlgorithm(), QString("SHA256withRSA"));
        QVERIFY(records[0]->docModified);
        // The PKCS7 record takes signer_chain_result (11) and the GM_0031 record takes
        // gm_signer_chain_result (22).
        QCOMPARE(records[0]->certVerifyResult, 11);
        QCOMPARE(records[0]->getSignCert(), QByteArray(pem));
        QCOMPARE(records[0]->getSignTime(), QDateTime::fromSecsSinceEpoch(4102444800LL).toString("yyyy-MM-dd hh:mm:ss"));
        QVERIFY(!records[0]->hasTsa);

        QCOMPARE(records[1]->certVerifyResult, 22);
        // A GM seal whose signer chains but whose maker does not is an
        // invalid seal: its maker is not trusted, the signer's chain holds.
        gm.gm_signer_chain_result = 0;
        gm.gm_maker_chain_result = 33;
        RdPkiDelegate again;
        // gm still links to the later records, but value(0) is gm's own record.
        const CT_SealData* untrustedMaker = recordsOfPage(again, &gm).value(0);
        QCOMPARE(untrustedMaker->certVerifyResult, 0);
        QCOMPARE(untrustedMaker->reasonCode, int(SEAL_REASON_MAKER_UNTRUSTED));
        QCOMPARE(sealVerdict(*untrustedMaker), RdSealVerdict::SealInvalid);
        QCOMPARE(records[1]->getSignCert(), QByteArray(gmPem));
        // With ts_time set, the GM record reports a time stamp and shows the time-stamp time.
        QVERIFY(records[1]->hasTsa);
        QCOMPARE(records[1]->getSignTime(), QDateTime::fromSecsSinceEpoch(1600000000).toString("yyyy-MM-dd hh:mm:ss"));
        QVERIFY(!records[1]->docModified);

        QVERIFY(records[2]->docModified);
        QCOMPARE(records[3]->pageIndex, 0);
    }

    // Only a mismatch, a coverage fault or a change after signing is a change;
    // a rejected signer is a certificate failure; what could not be checked is
    // neither; an empty field is unsigned.
    void statusVerdicts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("coverage");
        QTest::addColumn<int>("chain");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("certResult");
        QTest::addColumn<bool>("unverifiable");
        QTest::addColumn<bool>("unsignedField");
        // The verifier's English reason the record carries.
        QTest::addColumn<QString>("reason");
        const QString notSupported = "the signature algorithm is not supported";
        const QString notInValidity = "the signer's certificate was not valid at the signing time";
        QTest::newRow("valid") << int(PDF_SIG_OK) << 1 << 0 << false << 0 << false << false << QString();
        QTest::newRow("uncovered tail") << int(PDF_SIG_OK) << 0 << 0 << true << 0 << false << false << QString();
        QTest::newRow("changed") << int(PDF_SIG_CHANGED) << 1 << 0 << true << 0 << false << false << QString();
        QTest::newRow("cannot verify") << int(PDF_SIG_UNKNOWN) << 1 << PDF_CHAIN_NOT_CHECKED << false
                                       << PDF_CHAIN_NOT_CHECKED << true << false << notSupported;
        QTest::newRow("cannot verify, ranges leave bytes out") << int(PDF_SIG_UNKNOWN) << 0 << PDF_CHAIN_NOT_CHECKED
                                                               << true << PDF_CHAIN_NOT_CHECKED << false << false
                                                               << QString();
        QTest::newRow("unsigned field") << int(PDF_SIG_NOT_SIGNED) << 0 << PDF_CHAIN_NOT_CHECKED << false
                                        << PDF_CHAIN_NOT_CHECKED << false << true << QString();
        QTest::newRow("signing time outside validity, chain fine")
            << int(PDF_SIG_TIME_NOT_IN_VALIDITY) << 1 << 0 << false << 28 << false << false << notInValidity;
        QTest::newRow("signing time outside validity, chain expired")
            << int(PDF_SIG_TIME_NOT_IN_VALIDITY) << 1 << 10 << false << 10 << false << false << notInValidity;
        QTest::newRow("revoked") << int(PDF_SIG_SIGNER_REVOKED) << 1 << 0 << false << 23 << false << false
                                 << "the signer's certificate is revoked";
        QTest::newRow("time stamp not trusted") << int(PDF_SIG_TIMESTAMP_INVALID) << 1 << 0 << false << 28 << false
                                                << false << "the time stamp is not trusted";
        QTest::newRow("seal invalid") << int(PDF_SIG_SEAL_INVALID) << 1 << 0 << false << 28 << false << false
                                      << "the seal is not valid";
        // A signer the seal does not name is the seal's fault: the chain's
        // result stays.
        QTest::newRow("signer not in seal") << int(PDF_SIG_SIGNER_NOT_IN_SEAL) << 1 << 0 << false << 0 << false
                                            << false << "the signer is not authorised by the seal";
        QTest::newRow("signer not in seal, uncovered tail")
            << int(PDF_SIG_SIGNER_NOT_IN_SEAL) << 0 << 0 << true << 0 << false << false << QString();
    }
    void statusVerdicts()
    {
        QFETCH(int, status);
        QFETCH(int, coverage);
        QFETCH(int, chain);
        QFETCH(bool, modified);
        QFETCH(int, certResult);
        QFETCH(bool, unverifiable);
        QFETCH(bool, unsignedField);
        QFETCH(QString, reason);
        pdf_signature_record record = makeRecord(0, PDF_SIG_KIND_PKCS7, status);
        record.coverage_ok = coverage;
        record.signer_chain_result = chain;
        // Only the unknown rows carry the algorithm reason code, which becomes the "not supported"
        // text.
        if (status == PDF_SIG_UNKNOWN)
            record.reason_code = SEAL_REASON_SIGNATURE_ALGORITHM;
        // Every row sets this later change, and it must be copied through unchanged.
        record.later_change = PDF_LATER_FORM;
        unsigned char contents[] = {0x30, 0x00};
        // Signed rows get two bytes of contents; the unsigned row has none, and must come out as
        // an unsigned field.
        if (status != PDF_SIG_NOT_SIGNED) {
            // Two worked rows. Unknown status with coverage 0 comes out modified, neither
            // unverifiable nor given a reason, because a coverage fault takes precedence. A
            // signing time outside validity turns a passing chain (0) into certVerifyResult 28,
            // but keeps a failing chain's own 10.
            record.contents = contents;
            record.contents_len = sizeof contents;
        }
        RdPkiDelegate delegate;
        const CT_SealData* seal = recordsOfPage(delegate, &record).value(0);
        QVERIFY(seal);
        QCOMPARE(seal->docModified, modified);
        QCOMPARE(seal->certVerifyResult, certResult);
        QCOMPARE(seal->unverifiable, unverifiable);
        QCOMPARE(seal->unverifiedReason, reason);
        QCOMPARE(seal->laterChange, int(PDF_LATER_FORM));
        QCOMPARE(seal->unsignedField, unsignedField);
    }

    // A seal whose maker's signature does not verify, used outside its
    // validity period, expired since its use or that does not conform to its
    // format is the seal's own fault, told by its reason as for an OFD seal:
    // no change of the document, the signer chain's result kept; any other
    // failure of the seal check rejects the signer.
    void sealCheckFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("certResult");
        QTest::addColumn<int>("shown");
        const int kCheckFailed = PDF_SIG_SEAL_CHECK_FAILED;
        QTest::newRow("maker's signature does not verify")
            << kCheckFailed << int(SEAL_REASON_SEAL_NOT_AUTHENTIC) << false << 0 << int(SEAL_REASON_SEAL_NOT_AUTHENTIC);
        QTest::newRow("seal check failed, no reason named")
            << kCheckFailed << int(SEAL_REASON_NONE) << false << 28 << int(SEAL_REASON_NONE);
        QTest::newRow("seal used outside its validity period")
            << kCheckFailed << int(SEAL_REASON_SEAL_NOT_IN_PERIOD) << false << 0 << int(SEAL_REASON_SEAL_NOT_IN_PERIOD);
        QTest::newRow("seal expired since its use")
            << kCheckFailed << int(SEAL_REASON_SEAL_EXPIRED) << false << 0 << int(SEAL_REASON_SEAL_EXPIRED);
        QTest::newRow("seal does not conform to its format")
            << int(PDF_SIG_SEAL_INVALID) << int(SEAL_REASON_SEAL_MALFORMED) << false << 0 << int(SEAL_REASON_SEAL_MALFORMED);
    }
    void sealCheckFailures()
    {
        QFETCH(int, status);
        QFETCH(int, reason);
        QFETCH(bool, modified);
        QFETCH(int, certResult);
        QFETCH(int, shown);
        // Every row is a GM seal whose signer chain passes. Only the row with no reason named
        // rejects the signer (certResult 28); the others keep 0 and carry their reason code.
        pdf_signature_record record = makeRecord(0, PDF_SIG_KIND_GM_SEAL, status);
        record.gm_signer_chain_result = 0;
        record.reason_code = reason;
        RdPkiDelegate delegate;
        const CT_SealData* seal = recordsOfPage(delegate, &record).value(0);
        QVERIFY(seal);
        QCOMPARE(seal->docModified, modified);
        QCOMPARE(seal->certVerifyResult, certResult);
        QCOMPARE(seal->reasonCode, shown);
        QVERIFY(!seal->unverifiable);
    }

    // Only a signature the tab wrote counts: a file that merely lies where
    // the signed copy goes is neither saved nor listed.
    void nothingSavedOrListedWithoutASignature()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTemporaryDir dir;
        const QString document = dir.filePath("doc.pdf");
        QVERIFY(QFile::copy(kPdf + "sig-no-signed-attrs.pdf", document));
        PassageMainWindow window;
        window.openFile(document);
        RdCenterWidget* tab = window.curCenterWidget();
        QVERIFY(tab);
        const int before = allRecords(tab).size();
        // The tab's working copy; the file planted beside it under the "temp" prefix is the signed
        // copy that did not come from this tab.
        const QString copy = tab->tempPath();
        QVERIFY(QFile::copy(kPdf + "minimal-signed-twice-both-created.pdf",
                            QFileInfo(copy).path() + "/temp" + QFileInfo(copy).fileName()));
        // The reload must ignore the planted file: the count of records stays the same, saving
        // returns false, and the document's bytes are unchanged.
        window.onReLoadDocSignInfo(QString());
        QCOMPARE(allRecords(tab).size(), before);
        QVERIFY(!tab->saveDocument());
        QFile saved(document);
        QFile original(kPdf + "sig-no-signed-attrs.pdf");
        QVERIFY(saved.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), original.readAll());
    }

    void saveAsCopiesThePdf()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        FakePrompt prompt;
        QTemporaryDir dir;
        PassageMainWindow window;
        window.openFile(kPdf + "sig-no-signed-attrs.pdf");
        QVERIFY(window.curCenterWidget());
        prompt.saveAnswer = dir.filePath("copy.pdf");
        // Save as must write a byte-for-byte copy of the opened PDF.
        window.saveFileAs();
        QFile original(kPdf + "sig-no-signed-attrs.pdf");
        QFile copy(prompt.saveAnswer);
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
    }
};

QTEST_MAIN(TestOpenPdf)
#include "tst_openpdf.moc"
