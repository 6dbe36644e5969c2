/*
 * Drives signing of unpacked OFD packages through the document delegate and checks each result by
 * reloading the package with the loader's seal check. The fixture creates a fresh work folder
 * holding a seal and an unpacked package, and points the delegate at them. It also collects each
 * record the delegate reports through its signing-finished signal, together with the page. The
 * tests stamp pages and compare folder snapshots to prove that failed or refused stampings write
 * nothing. They also alter files to show modification, and cover other producers' packages,
 * 2018-form seals, expired material, PDF copies, seal login and load-time seal checks.
 */
#include "CorpusGuard.h"
#include "DocDataDelegate.h"
#include "DocPageDelegate.h"
#include "GmSealData.h"
#include "OfdBuilder.h"
#include "PdfSigner.h"
#include "RdParseOfd.h"
#include "RdPkiDelegate.h"
#include "RdSealCollector.h"
#include "SigningFixtures.h"
#include "StampelFixtures.h"
#include "TrustStore.h"
#include "UnitTool.h"

#include "CT_SealData.h"
#include "Lexifold.h"
#include "Stampel.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QMap>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace StampelFixtures;
using namespace SigningFixtures;

namespace {

// The centre handed to every stamping; reloaded positions are checked relative to it.
const QPointF kCentre(200.0, 300.0);

// Every file below the folder with a digest of its bytes.
QMap<QString, QString> snapshot(const QString& folder)
{
    QMap<QString, QString> files;
    // Folders and hidden files are listed too, recursively, so any file or folder that is added,
    // removed or changed shows up as a difference.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Folders map to an empty string and files to the SHA-256 hex of their bytes.
        files[file] = it.fileInfo().isDir() ? QString()
                                              : QString::fromLatin1(QCryptographicHash::hash(read(file), QCryptographicHash::Sha256).toHex());
    }
    return files;
}

void appendTo(const QString& file, const QByteArray& bytes)
{
    write(file, read(file) + bytes);
}

class OfdSigning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Order matters here. The work folder must exist before the seal and the unpacked package
        // are written into it. The delegate then works in that package folder with the default
        // certificate, seal and PIN.
        work = newFolder();
        seal = writeSeal(work);
        folder = writeUnpackedOfd(work);
        delegate.setTempPath(folder);
        useMaterial(path("signer-default.pfx"), seal, kPin);
        // The delegate emits a record pointer. The fixture takes ownership of it in records, so
        // each record is deleted with the fixture, and pages keeps the reported pages in order.
        QObject::connect(&delegate, &DocDataDelegate::signals_SignOFDFinsh,
                         [this](CT_SealData* record, int page) {
                             records.emplace_back(record);
                             pages.append(page);
                         });
    }

    void useMaterial(const QString& cert, const QString& sealPath, const QString& pin)
    {
        delegate.setCerDataPath(cert);
        delegate.setSealDataPath(sealPath);
        stampPin = pin;
    }

    // Each stamping is given the PIN: it is wiped when the stamping ends.
    long stamp(int page)
    {
        QPointF centre = kCentre;
        // The PIN is set again before each stamping, because the delegate must not hold it
        // afterwards, as the check after the call shows.
        delegate.setStampPin(stampPin);
        const long result = delegate.stampFile(page, centre);
        EXPECT_FALSE(delegate.holdsPin());
        return result;
    }

    // The records the loader's seal check makes of the package in the folder, page by page.
    QList<QList<CT_SealData>> reload()
    {
        // Parses the folder's OFD.xml afresh, so each call sees what is on disk now. A parse
        // failure is reported as a test failure and gives an empty list.
        OFDParser parser(folder + "/OFD.xml");
        const std::unique_ptr<OFD> ofd = parser.takeData();
        EXPECT_TRUE(ofd) << parser.getError().toStdString();
        QList<QList<CT_SealData>> result;
        if (!ofd)
            return result;
        const Document* document = ofd->getDocuments().first();
        // Checks all signatures of the first document once, then hands out the records page by
        // page. Each record is copied out before that page's delegate goes out of scope.
        RdSealCollector collector(document, document->getSignatures());
        collector.checkAll();
        for (int page = 0; page < document->getPages().size(); ++page) {
            RdPkiDelegate pageSeals;
            collector.takeRecords(page, &pageSeals);
            QList<CT_SealData> list;
            for (const CT_SealData* record : pageSeals.getSealDataList())
                list.append(*record);
            result.append(list);
        }
        return result;
    }

    struct Material
    {
        const char* name;
        QString cert;
        QString seal;
        QString pin;
        QStringList reasons;
    };

    // Each material is refused with all its reasons, and nothing is written.
    void expectRefused(std::initializer_list<Material> kTests)
    {
        // One snapshot serves all rows, so each refusal must leave the folder exactly as it was
        // before the first row.
        const QMap<QString, QString> before = snapshot(folder);
        for (const auto& t : kTests) {
            SCOPED_TRACE(t.name);
            useMaterial(t.cert, t.seal, t.pin);
            EXPECT_EQ(stamp(0), DocDataDelegate::kMaterialNotValid);
            // Every listed reason must appear in the error text, so material that fails two checks
            // must report both reasons.
            for (const QString& reason : t.reasons)
                EXPECT_TRUE(delegate.errorText().contains(reason)) << delegate.errorText().toStdString();
            EXPECT_EQ(snapshot(folder), before);
        }
        EXPECT_TRUE(records.empty());
    }

    // Declared before delegate, so it is constructed first and destroyed last.
    TrustedTestRoot root;
    QString work;
    QString seal;
    QString stampPin;
    QString folder;
    DocDataDelegate delegate;
    std::vector<std::unique_ptr<CT_SealData>> records;
    QList<int> pages;
};

} // namespace

TEST_F(OfdSigning, SignedPackageReopensIntactAndTrusted)
{
    // Page 1 is stamped before page 0, so the first record reported belongs to page 1.
    ASSERT_EQ(stamp(1), 0);
    ASSERT_EQ(stamp(0), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(pages, (QList<int>{1, 0}));
    const CT_SealData& reported = *records.front();
    EXPECT_EQ(reported.certVerifyResult, 0);
    EXPECT_FALSE(reported.docModified);
    EXPECT_EQ(reported.pageIndex, 1);
    ASSERT_NE(reported.getSignedInfo(), nullptr);
    EXPECT_EQ(reported.getSignedInfo()->getStampAnnot()->pageRef, 1001);
    EXPECT_EQ(delegate.getSignatures()->entries.size(), 2);

    const QString repacked = work + "/signed.ofd";
    // Zipping and then extracting into a new folder proves the signed package survives repacking.
    // reload then reads the extracted copy.
    ASSERT_TRUE(ZipTool::compressDir(repacked, folder, false));
    folder = work + "/reopened";
    ASSERT_TRUE(ZipTool::extractDir(repacked, folder).ok());
    const QList<QList<CT_SealData>> loaded = reload();
    ASSERT_EQ(loaded.size(), 2);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(loaded.at(page).size(), 1);
        const CT_SealData& record = loaded.at(page).first();
        EXPECT_EQ(record.certVerifyResult, 0);
        EXPECT_FALSE(record.docModified);
        EXPECT_EQ(record.getSealName(), QStringLiteral("测试印章"));
        EXPECT_EQ(record.signCert, reported.signCert);
        // Reloaded positions lie 20 mm left of and 15 mm above the centre given to stamp,
        // converted to pixels, within 0.01.
        EXPECT_NEAR(record.sealX, kCentre.x() - UnitTool::mmToPixelF(20), 0.01);
        EXPECT_NEAR(record.sealY, kCentre.y() - UnitTool::mmToPixelF(15), 0.01);
    }
}

namespace {

int g_storeBuilds = 0;

// Counts log messages that begin with "TrustStore::shared". The test below expects one such
// message per build of the store.
void countStoreBuilds(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_storeBuilds += message.startsWith(QLatin1String("TrustStore::shared"));
}

} // namespace

// The seal check of a document reads the trust anchors once, not per seal,
// and again only after the folder of trusted roots changed.
TEST_F(OfdSigning, FiveSealsAreCheckedWithOneTrustStore)
{
    // seal % 2 alternates between pages 0 and 1, giving three seals on page 0 and two on page 1.
    for (int seal = 0; seal < 5; ++seal)
        ASSERT_EQ(stamp(seal % 2), 0);
    // A non-certificate file in the user roots folder changes that folder. The first reload must
    // then build the store once and the second must reuse it, giving exactly one counted message
    // over both reloads.
    write(TCommon::TrustStore::userRootsFolder() + "/notes.pem", "not a certificate");
    g_storeBuilds = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countStoreBuilds);
    const QList<QList<CT_SealData>> loaded = reload();
    const QList<QList<CT_SealData>> again = reload();
    // The handler is restored and the file removed before any ASSERT below can end the test early.
    qInstallMessageHandler(previous);
    QFile::remove(TCommon::TrustStore::userRootsFolder() + "/notes.pem");
    EXPECT_EQ(g_storeBuilds, 1);
    ASSERT_EQ(loaded.size(), 2);
    ASSERT_EQ(loaded.at(0).size() + loaded.at(1).size(), 5);
    for (const QList<CT_SealData>& page : loaded) {
        for (const CT_SealData& record : page)
            EXPECT_EQ(record.certVerifyResult, 0);
    }
    EXPECT_EQ(again.at(0).size() + again.at(1).size(), 5);
}

// Packages of other producers: existing seals keep their results and the new
// one is listed after them on its page.
TEST_F(OfdSigning, SignsPackagesOfOtherProducers)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const struct
    {
        const char* name;
        const char* file;
    } kTests[] = {
        {"one seal, PageRef by page ID", "ofd/999.ofd"},
        {"Chinese folder names, no signatures", "ofd/chineseDir.ofd"},
        {"two seals", "ofd/h.ofd"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Each row works in a fresh folder extracted from its corpus package.
        folder = newFolder();
        ASSERT_TRUE(ZipTool::extractDir(corpusPath(t.file), folder).ok());
        delegate.setTempPath(folder);
        delegate.addSignatures(nullptr);
        // value(0) gives an empty list when page 0 has no seals, so packages without signatures
        // work too.
        const QList<CT_SealData> before = reload().value(0);
        ASSERT_EQ(stamp(0), 0);
        const QList<CT_SealData> after = reload().value(0);
        ASSERT_EQ(after.size(), before.size() + 1);
        // Existing seals keep their place and their results, and the new seal follows them as the
        // last entry.
        for (int k = 0; k < before.size(); ++k) {
            EXPECT_EQ(after.at(k).docModified, before.at(k).docModified);
            EXPECT_EQ(after.at(k).certVerifyResult, before.at(k).certVerifyResult);
        }
        EXPECT_EQ(after.last().certVerifyResult, 0);
        EXPECT_FALSE(after.last().docModified);
    }
}

TEST_F(OfdSigning, ChangesAfterSigningShowAsModified)
{
    ASSERT_EQ(stamp(0), 0);
    const QString sign = folder + "/Doc_0/Signs/Sign_1";
    const struct
    {
        const char* name;
        QString file;
        QByteArray appended;
    } kTests[] = {
        {"page content", folder + "/Doc_0/Pages/Page_1/Content.xml", "<!-- -->"},
        {"document", folder + "/Doc_0/Document.xml", " "},
        {"signature description", sign + "/Signature.xml", " "},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const QByteArray original = read(t.file);
        // Each change is undone by writing the original bytes back. The next reload must then
        // report the package unmodified again, so the rows do not affect each other.
        appendTo(t.file, t.appended);
        const QList<QList<CT_SealData>> loaded = reload();
        ASSERT_EQ(loaded.value(0).size(), 1);
        EXPECT_TRUE(loaded.at(0).first().docModified);
        write(t.file, original);
        EXPECT_FALSE(reload().at(0).first().docModified);
    }
    QByteArray value = read(sign + "/SignedValue.dat");
    // Toggles the lowest bit of the fifth byte from the end of the signed value file. The check
    // must also report this as a modification.
    value[value.size() - 5] = char(value[value.size() - 5] ^ 0x01);
    write(sign + "/SignedValue.dat", value);
    EXPECT_TRUE(reload().at(0).first().docModified);
}

// A seal of the 2018 form signs a signature of that form: the delegate's
// record, the loader's seal check and the program's seal module all accept it.
TEST_F(OfdSigning, SealOfThe2018FormSigns)
{
    const QString v4 = work + "/v4.esl";
    makeSealV4(v4, work);
    useMaterial(path("signer-default.pfx"), v4, kPin);
    ASSERT_EQ(stamp(0), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front()->certVerifyResult, 0);
    EXPECT_FALSE(records.front()->docModified);

    const QList<QList<CT_SealData>> loaded = reload();
    ASSERT_EQ(loaded.value(0).size(), 1);
    EXPECT_EQ(loaded.at(0).first().certVerifyResult, 0);
    EXPECT_FALSE(loaded.at(0).first().docModified);
    EXPECT_NEAR(loaded.at(0).first().sealPicWidth, UnitTool::mmToPixel(40), 1);

    const Signatures::Entry& entry = delegate.getSignatures()->entries.last();
    const QByteArray value = read(entry.signatures.value(0)->getSignedValue().getPath());
    unsigned char sm3[32];
    size_t length = 0;
    const QByteArray xml = read(entry.baseLoc.getPath());
    // EVP_Q_digest computes the SM3 digest of the signature description file in one call. It
    // returns 1 on success and sets length to 32.
    ASSERT_EQ(EVP_Q_digest(nullptr, "SM3", nullptr, xml.constData(), static_cast<size_t>(xml.size()), sm3, &length), 1);
    // The program's own verifier must accept the signed value against that digest, so the
    // signature covers exactly those file bytes.
    EXPECT_EQ(VerifyGMSignature(value.constData(), value.size(), sm3, static_cast<int>(length)), GMSEAL_OK);
}

// Expired signing material is refused with its reason before anything is written.
TEST_F(OfdSigning, ExpiredMaterialIsRefusedWithItsReason)
{
    const QString expiredSeal = work + "/expired.esl";
    SealV4 expired;
    expired.validEnd = "20210101000000Z";
    makeSealV4(expiredSeal, work, expired);
    expectRefused({
        {"expired seal", path("signer-default.pfx"), expiredSeal, kPin, {"The seal expired on 2021-01-01"}},
        {"expired certificate", path("expired.pfx"), seal, kPin, {"The signing certificate expired on 2021-01-01"}},
    });
}

TEST_F(OfdSigning, ExpiredCorpusMaterialIsRefusedWithItsReason)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    // Reasons are matched as substrings, so the shared prefix of each expected reason is enough.
    // Both reasons must appear for this single row.
    expectRefused({
        {"corpus seal and certificate of the 2018 form", corpusPath("seal/USER.p12"), corpusPath("seal/UserV4.esl"),
         "777777", {"The seal expired on 2022-04-2", "The signing certificate expired on 2022-04-2"}},
    });
}

TEST_F(OfdSigning, FailedSigningLeavesThePackageAsItWas)
{
    const QString notASeal = work + "/picture.esl";
    write(notASeal, "not a seal");
    const struct
    {
        const char* name;
        QString cert;
        QString seal;
        QString pin;
        int page;
        long want;
    } kTests[] = {
        {"wrong PIN", path("signer-default.pfx"), seal, "000000", 0, -5},
        {"no seal", path("signer-default.pfx"), notASeal, kPin, 0, -1},
        {"missing seal", path("signer-default.pfx"), work + "/missing.esl", kPin, 0, -1},
        {"page past the end", path("signer-default.pfx"), seal, kPin, 2, 2},
        {"negative page", path("signer-default.pfx"), seal, kPin, -1, 2},
    };
    const QMap<QString, QString> before = snapshot(folder);
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        useMaterial(t.cert, t.seal, t.pin);
        // Codes differ per fault: -5 for the wrong PIN, -1 for an unusable seal file, and 2 for a
        // page outside the package. Every fault must leave the folder as it was.
        EXPECT_EQ(stamp(t.page), t.want);
        EXPECT_EQ(snapshot(folder), before);
    }
    EXPECT_TRUE(records.empty());
    // The delegate must hold no signature list after these failures.
    EXPECT_EQ(delegate.getSignatures(), nullptr);
}

// The list is written anew with each signature: one holding more entries
// than are read is not signed, and stays as it was.
TEST_F(OfdSigning, ListLongerThanReadIsNotSigned)
{
    QByteArray list = "<ofd:MaxSignId>1</ofd:MaxSignId>";
    // The loop runs kMaxEntries + 1 times, writing one entry more than the list reader takes.
    for (int i = 0; i <= Signatures::kMaxEntries; ++i)
        list += "<ofd:Signature ID=\"" + QByteArray::number(i) + "\" BaseLoc=\"Sign_" + QByteArray::number(i)
                + "/Signature.xml\"/>";
    QDir().mkpath(folder + "/Doc_0/Signs");
    write(folder + "/Doc_0/Signs/Signatures.xml", OfdBuilder::xml("Signatures", list));
    // References the new list from the document body of OFD.xml, so that the loader and the
    // delegate find it.
    write(folder + "/OFD.xml", read(folder + "/OFD.xml")
                                   .replace("</ofd:DocBody>", "<ofd:Signatures>Doc_0/Signs/Signatures.xml"
                                                              "</ofd:Signatures></ofd:DocBody>"));
    const QMap<QString, QString> before = snapshot(folder);
    // Signing returns 2 and changes no file.
    EXPECT_EQ(stamp(0), 2);
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_TRUE(records.empty());
}

TEST_F(OfdSigning, PdfCopyIsSignedBesideItWithTheSealPicture)
{
    write(work + "/page.txt", "%%MediaBox 0 0 595 842\n");
    const QString pdf = work + "/copy.pdf";
    // run() creates a one-page PDF from the page description file written above.
    ASSERT_EQ(run("mutool", {"create", "-o", pdf, work + "/page.txt"}), 0);
    // With a PDF as the temp path, stamping returns PdfSigner codes.
    delegate.setTempPath(pdf);
    const struct
    {
        const char* name;
        QString pin;
        long want;
    } kTests[] = {
        {"wrong PIN", "000000", DocDataDelegate::kWrongPin},
        {"right PIN", kPin, PdfSigner::Ok},
    };
    const QString signedCopy = work + "/tempcopy.pdf";
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // The wrong-PIN row runs first, so tempcopy.pdf cannot be left over from a successful row.
        stampPin = t.pin;
        EXPECT_EQ(stamp(0), t.want);
        EXPECT_EQ(QFile::exists(signedCopy), t.want == PdfSigner::Ok);
        EXPECT_EQ(delegate.signedCopy(), t.want == PdfSigner::Ok ? signedCopy : QString());
        // Only success moves the delegate's current path to the signed copy, which is written
        // beside the original as tempcopy.pdf.
        EXPECT_EQ(delegate.currentPath(), t.want == PdfSigner::Ok ? signedCopy : pdf);
    }
    // PDF signing reports no seal records.
    EXPECT_TRUE(records.empty());
}

TEST_F(OfdSigning, SealLoginAndPicture)
{
    const QString picture = work + "/picture.png";
    QImage(10, 10, QImage::Format_RGB32).save(picture);
    const struct
    {
        const char* name;
        QString pin;
        QString seal;
        QString cert;
        bool wantFailed;
    } kTests[] = {
        {"right PIN and seal", kPin, seal, path("signer-default.pfx"), false},
        {"picture seal", kPin, picture, path("signer-default.pfx"), false},
        {"wrong PIN", "000000", seal, path("signer-default.pfx"), true},
        {"missing certificate", kPin, seal, work + "/missing.pfx", true},
        {"unreadable seal", kPin, work + "/missing.esl", path("signer-default.pfx"), true},
    };
    for (auto t : kTests) {
        SCOPED_TRACE(t.name);
        // sealLogin returns true when login fails. A plain PNG picture is accepted as a seal.
        EXPECT_EQ(DocPageDelegate::sealLogin(t.pin, t.seal, t.cert), t.wantFailed);
    }
    const QString png = work + "/seal.png";
    // With a seal file, the seal's picture is written to the given path and that path is returned.
    // A plain picture seal yields an empty string.
    EXPECT_EQ(DocPageDelegate::getSealImagePath(png, seal), png);
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(DocPageDelegate::getSealImagePath(work + "/none.png", picture), QString());
}

// Seal checks at load time: the seal's validity period (now, as no trusted
// time stamp dates a seal signature) and its maker. Each row signs the
// package's signature again with a seal of its own.
TEST_F(OfdSigning, SealPeriodAndMakerAreChecked)
{
    ASSERT_EQ(stamp(0), 0);
    // Each row below signs over this signed value file path again.
    const Signature* signature = delegate.getSignatures()->entries.last().signatures.value(0);
    const QString signedValue = signature->getSignedValue().getPath();
    // Writes a 2018-form seal with the given options into the work folder and returns its path.
    const auto v4 = [this](const char* name, SealV4 options) {
        const QString sealPath = work + "/" + name + ".esl";
        makeSealV4(sealPath, work, options);
        return sealPath;
    };
    SealV4 expired;
    expired.validEnd = "20210101000000Z";
    SealV4 notYetValid;
    notYetValid.validStart = "20900101000000Z";
    notYetValid.validEnd = "20991231000000Z";
    SealV4 stranger;
    stranger.makerPfx = QStringLiteral("stranger.pfx");
    SealV4 broken;
    broken.brokenSignature = true;
    const QString notInPeriod = QStringLiteral("the seal was not valid at the signing time");
    const struct
    {
        const char* name;
        QString seal;
        bool modified;
        int certResult;
        QString reason;
    } kTests[] = {
        {"2018 form, valid", v4("valid", SealV4()), false, 0, QString()},
        {"2018 form, expired", v4("expired", expired), false, 0, notInPeriod},
        {"2018 form, not yet valid", v4("future", notYetValid), false, 0, notInPeriod},
        {"2018 form, maker outside the trust store", v4("stranger", stranger), false, 0,
         QStringLiteral("the seal's maker is not trusted")},
        {"2018 form, maker's signature broken", v4("broken", broken), false, 0,
         QStringLiteral("the seal is not authentic: its maker's signature does not verify")},
        {"library form, valid", writeSeal(newFolder()), false, 0, QString()},
        {"library form, expired", writeSeal(newFolder(), "2020-09-03 07:03:20", "2021-01-01 00:00:00"), false,
         0, notInPeriod},
        {"library form, not yet valid", writeSeal(newFolder(), "2049-06-01 00:00:00", "2049-12-31 00:00:00"), false,
         0, notInPeriod},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Stampel signer;
        signer.setSealPathFile(t.seal);
        signer.setSignCertPathFile(path("signer-default.pfx"));
        signer.setPin(kPin);
        CT_SealData signedRecord;
        // SignDatas returns 0 on success and fills a record that the test does not inspect.
        ASSERT_EQ(signer.SignDatas(signedValue, &signedRecord), 0);
        const QList<CT_SealData> loaded = reload().value(0);
        ASSERT_EQ(loaded.size(), 1);
        EXPECT_EQ(loaded.first().docModified, t.modified);
        EXPECT_EQ(loaded.first().certVerifyResult, t.certResult);
        // Period and maker faults show only as the unverified reason. The package stays
        // unmodified, the certificate result stays 0 and the seal is not marked unverifiable.
        EXPECT_EQ(loaded.first().unverifiedReason, t.reason);
        EXPECT_FALSE(loaded.first().unverifiable);
    }
}
