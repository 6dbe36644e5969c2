#include "FakePrompt.h"
#include "LoopbackServer.h"
#include "PassageMainWindow.h"
#include "PdfBuilder.h"
#include "PdfSigner.h"
#include "PkiFiles.h"
#include "RdCenterWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "RdSignTipsWidget.h"
#include "TabRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <cstdlib>

namespace {

const char* const kSilent = "/silent-issuer";
const char* const kPin = "pass";

QString tipsText(RdCenterWidget* tab)
{
    return tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text();
}

// True once an event posted now has been handled.
bool answersEvents(QObject* receiver)
{
    bool answered = false;
    QTimer::singleShot(0, receiver, [&answered] { answered = true; });
    return QTest::qWaitFor([&answered] { return answered; }, 10000);
}

} // namespace

// A PDF's signatures are checked off the GUI thread: its page and window
// come at once, and the records once the checks have ended.
class TestPdfCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("NIMBRA_NETWORK", "loopback");
        // Long enough that the checks still wait while the test looks.
        qputenv("NIMBRA_ONLINE_BUDGET_MS", "10000");
        QVERIFY(m_server.listening());
        m_server.setRoute(kSilent, {200, "", "", true});
        QVERIFY(m_dir.isValid());
        m_signed = signedDocument();
        QVERIFY(!m_signed.isEmpty());
    }

    // The signatures are checked off the GUI thread at open, and the one
    // just written after a signing in the tab: until their records are in,
    // the tab says they are being checked, answers events and refuses signing.
    void windowAnswersWhileOnlineChecksWait_data() { addCheckRows(); }
    void windowAnswersWhileOnlineChecksWait()
    {
        QFETCH(bool, afterSigning);
        FakePrompt prompt;
        PassageMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int before = m_server.hits(kSilent);
        RdCenterWidget* tab = checkingTab(window, prompt, afterSigning);
        QVERIFY2(tab, qPrintable(prompt.shown.join('\n')));
        QVERIFY(tab->isLoading());
        QCOMPARE(tipsText(tab), QString("Signatures are being checked"));
        QVERIFY(QTest::qWaitFor([&] { return m_server.hits(kSilent) > before; }, 30000));
        QVERIFY(tab->isLoading());
        QVERIFY(answersEvents(&window));
        QVERIFY(tab->isLoading());
        tab->insertSeal();
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY2(prompt.shown.first().contains("still being loaded and checked"), qPrintable(prompt.shown.first()));

        const QList<CT_SealData*> records = allRecords(tab);
        QVERIFY(!tab->isLoading());
        QCOMPARE(records.size(), 1);
        QVERIFY(records.first()->onlineSkipped);
        QVERIFY(records.first()->certVerifyResult != 0);
        QCOMPARE(tipsText(tab), QString("The signer's identity of at least one signature could not be verified"));
    }

    // The verifier still reads the private copy, or the signed copy next to
    // it: closing waits for it.
    void closingWhileChecking_data() { addCheckRows(); }
    void closingWhileChecking()
    {
        QFETCH(bool, afterSigning);
        FakePrompt prompt;
        prompt.answer = QMessageBox::Discard;
        PassageMainWindow window;
        const int before = m_server.hits(kSilent);
        RdCenterWidget* tab = checkingTab(window, prompt, afterSigning);
        QVERIFY(tab);
        const QString copy = tab->tempPath();
        QVERIFY(QTest::qWaitFor([&] { return m_server.hits(kSilent) > before; }, 30000));
        QVERIFY(tab->isLoading());
        tab->removeTempFiles();
        window.closePassageRequest(0);
        QVERIFY(window.centerWidgets().isEmpty());
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(answersEvents(&window));
        QVERIFY(prompt.shown.isEmpty());
    }

private:
    static void addCheckRows()
    {
        QTest::addColumn<bool>("afterSigning");
        QTest::newRow("opened") << false;
        QTest::newRow("after signing") << true;
    }

    // The tab of the signed document just opened, or of the unsigned one
    // just signed in it; its check waits on the silent responder.
    RdCenterWidget* checkingTab(PassageMainWindow& window, FakePrompt& prompt, bool afterSigning)
    {
        if (afterSigning)
            return signInTab(window, prompt);
        window.openFile(m_signed);
        return window.curCenterWidget();
    }

    // Opens the unsigned document and signs it in its tab with the signer
    // whose issuer is to be fetched from the silent responder; the tab once
    // the placement is done, null when it could not sign.
    RdCenterWidget* signInTab(PassageMainWindow& window, FakePrompt& prompt)
    {
        window.openFile(m_dir.filePath("unsigned.pdf"));
        RdCenterWidget* tab = window.curCenterWidget();
        if (!tab || !waitForCheck(tab))
            return nullptr;
        tab->setCertPath(m_dir.filePath("signer.p12"));
        tab->setSealPath(m_dir.filePath("seal.png"));
        prompt.presetPin = kPin;
        tab->insertSeal();
        auto* view = tab->findChild<RdDocView*>();
        QSignalSpy finished(view, &RdDocView::sigStampFinish);
        const QPoint point = view->mapFromScene(view->docScene()->pageItem(0)->mapToScene(QPointF(150, 200)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        if (!finished.wait(2000) || !tab->isModified())
            return nullptr;
        return tab;
    }

    // A one-page document signed by a leaf whose issuer is to be fetched
    // from the responder that never answers.
    QString signedDocument()
    {
        const std::string aia = "caIssuers;URI:" + m_server.url(kSilent);
        GmCrypto::Owned<X509> leaf = PkiFiles::issueLeaf("rsa-inter", "silent issuer", 7301, {{NID_info_access, aia}});
        GmCrypto::Owned<EVP_PKEY> key = PkiFiles::key("rsa-leaf");
        GmCrypto::Owned<PKCS12> p12(leaf && key ? PKCS12_create(kPin, "signer", key.get(), leaf.get(), nullptr, 0, 0, 0, 0, 0)
                                                : nullptr);
        const QString pfx = m_dir.filePath("signer.p12");
        GmCrypto::Owned<BIO> out(BIO_new_file(pfx.toLocal8Bit().constData(), "wb"));
        if (!p12 || !out || i2d_PKCS12_bio(out.get(), p12.get()) != 1)
            return QString();
        out.reset();
        const QString source = m_dir.filePath("unsigned.pdf");
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(PdfBuilder::document({{QSize(300, 400), "BT /F1 12 Tf 20 300 Td (page) Tj ET"}})) < 0)
            return QString();
        file.close();
        const QString picture = m_dir.filePath("seal.png");
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::red);
        if (!image.save(picture, "PNG"))
            return QString();
        const QString target = m_dir.filePath("signed.pdf");
        QString error;
        if (PdfSigner::sign(source, target, 0, QPointF(150, 200), pfx, kPin, picture, &error) != PdfSigner::Ok) {
            qWarning() << "TestPdfCheck::signedDocument" << error;
            return QString();
        }
        return target;
    }

    LoopbackServer m_server;
    QTemporaryDir m_dir;
    QString m_signed;
};

QTEST_MAIN(TestPdfCheck)
#include "tst_pdfcheck.moc"
