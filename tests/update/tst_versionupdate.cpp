#include "HttpTestServer.h"
#include "RdAppPaths.h"
#include "RdVersionUpdate.h"
#include "RdVersionUpdateDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTextEdit>

#include <memory>

namespace {

// Both routes sit in one folder on the server. The info file's name is also the name of the local
// copy that the stale row writes into the update folder.
const QByteArray kInfoPath = "/kelvor/NimbraTool.update.xml";
const QByteArray kSetupPath = "/kelvor/NimbraSetup.exe";

QByteArray info(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + inner;
}

QString updateFolder()
{
    // The update folder is the app subfolder of RdAppPaths' path(3); cleanup deletes it
    // recursively.
    return RdAppPaths::instance()->path(3) + "/app";
}

void setDownloadServer(const QString& base)
{
    QSettings settings(QCoreApplication::applicationDirPath() + "/setting.ini", QSettings::IniFormat);
    settings.setValue("Server/download", base);
}

// A shell script, so running it leaves a file named installer-ran, which the tests look for in the
// update folder.
const QByteArray kInstaller = "#!/bin/sh\necho started > installer-ran\n";

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// An announcement of 1.0.0.2 with an optional checksum element for the installer.
QByteArray announcement(const QByteArray& checksum)
{
    // A null checksum adds no sha256 element at all. Any other value is inserted as it stands, so
    // a malformed one reaches the parser unchanged.
    const QByteArray sha = checksum.isNull() ? QByteArray() : "<sha256>" + checksum + "</sha256>";
    return info("<config><file name=\"NimbraTool\"><version num=\"1.0.0.2\"><desp-cn>notes</desp-cn></version>"
                + sha + "</file></config>");
}

class ClosingWindow : public QWidget
{
public:
    // When false, closeEvent rejects the close and the window stays open.
    bool allowClose = true;

protected:
    void closeEvent(QCloseEvent* event) override { event->setAccepted(allowClose); }
};

// Counts how many recorded requests hit the given path.
int hitsOf(const HttpTestServer& server, const QByteArray& path)
{
    int hits = 0;
    for (const HttpTestServer::Request& request : server.requests())
        hits += request.path == path ? 1 : 0;
    return hits;
}

} // namespace

class TestVersionUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HOME", qgetenv("NIMBRA_TEST_HOME"));
        // A server certificate for 127.0.0.1 that only this process trusts.
        QVERIFY(m_tlsDir.isValid());
        const QString key = m_tlsDir.filePath("key.pem");
        const QString cert = m_tlsDir.filePath("cert.pem");
        QCOMPARE(QProcess::execute("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                               "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                                               cert, "-days", "3650", "-subj", "/CN=127.0.0.1", "-addext",
                                               "subjectAltName=IP:127.0.0.1"}),
                 0);
        QFile certFile(cert);
        QFile keyFile(key);
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        m_certificate = QSslCertificate(&certFile);
        m_key = QSslKey(&keyFile, QSsl::Ec);
        QVERIFY(!m_certificate.isNull() && !m_key.isNull());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(m_certificate);
        // Changing the default affects every later TLS connection in this process, so the update
        // code trusts the TLS test server without any setup of its own.
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void cleanup()
    {
        QDir(updateFolder()).removeRecursively();
        QFile::remove(QCoreApplication::applicationDirPath() + "/setting.ini");
    }

    void versionRule_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<bool>("want");
        QTest::newRow("next build") << "1.0.0.2" << true;
        QTest::newRow("same") << "1.0.0.1" << false;
        QTest::newRow("two-digit part") << "1.0.0.10" << true;
        QTest::newRow("shorter is smaller") << "1.1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a number") << "1.0.x" << false;
        QTest::newRow("does not fit an int") << "99999999999" << false;
    }
    void versionRule()
    {
        QFETCH(QString, announced);
        QFETCH(bool, want);
        QCOMPARE(RdVersionUpdate::isNewer(announced, "1.0.0.1"), want);
    }

    // Only a well-formed announcement of a newer version with notes fetches the installer.
    void check_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // stale is a newer announcement that already lies in the update folder before the check
        // runs.
        QTest::addColumn<QByteArray>("stale");
        QTest::addColumn<bool>("wantInstaller");
        const QByteArray newer = info("<config><file name=\"NimbraTool\"><version num=\"1.0.0.2\">"
                                      "<desp-cn>修复若干问题 <b>1</b></desp-cn></version></file></config>");
        QTest::newRow("newer") << newer << QByteArray() << true;
        QTest::newRow("not newer") << info("<config><file><version num=\"1.1\"><desp-cn>x</desp-cn></version>"
                                           "</file></config>")
                                   << QByteArray() << false;
        // The root must be exactly config in lower case. A comment before file refuses the
        // announcement, and so do notes outside desp-cn.
        QTest::newRow("root in other case") << info("<Config><file><version num=\"1.0.0.2\"><desp-cn>x</desp-cn>"
                                                    "</version></file></Config>")
                                            << QByteArray() << false;
        QTest::newRow("comment first") << info("<config><!-- c --><file><version num=\"1.0.0.2\"><desp-cn>x"
                                               "</desp-cn></version></file></config>")
                                       << QByteArray() << false;
        QTest::newRow("no notes") << info("<config><file><version num=\"1.0.0.2\"><desp>x</desp></version>"
                                          "</file></config>")
                                  << QByteArray() << false;
        // Any DOCTYPE refuses the announcement, with or without entities and in UTF-16 as well as
        // UTF-8; bytes that are not XML are refused too.
        QTest::newRow("document type") << info("<!DOCTYPE config [<!ENTITY a \"b\">]><config><file><version "
                                               "num=\"1.0.0.2\"><desp-cn>&a;</desp-cn></version></file></config>")
                                       << QByteArray() << false;
        const QString utf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<!DOCTYPE config [<!ENTITY a \"INJECTED\">]>"
                              "<config><file><version num=\"1.0.0.2\"><desp-cn>&a;</desp-cn></version></file></config>";
        QTest::newRow("document type in UTF-16") << QTextCodec::codecForName("UTF-16")->fromUnicode(utf16) << QByteArray()
                                                 << false;
        QTest::newRow("document type without entities")
            << info("<!DOCTYPE config><config><file><version num=\"1.0.0.2\"><desp-cn>x</desp-cn></version>"
                    "</file></config>")
            << QByteArray() << false;
        QTest::newRow("not xml") << QByteArray("\x00\x01garbage", 9) << QByteArray() << false;
        // The server now announces 1.0.0.1. The newer local copy must not be used in its place:
        // the fresh download decides, and nothing is installed.
        QTest::newRow("stale file is fetched again") << info("<config><file><version num=\"1.0.0.1\"/></file></config>")
                                                     << newer << false;
    }
    void check()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QByteArray, stale);
        QFETCH(bool, wantInstaller);
        HttpTestServer server;
        server.setRoute(kInfoPath, HttpTestServer::Route{200, xml});
        server.setRoute(kSetupPath, HttpTestServer::Route{200, "installer"});
        setDownloadServer(server.base());
        // Only the stale row writes a local copy before the check, into a folder that cleanup
        // emptied after the previous test.
        if (!stale.isEmpty()) {
            QDir().mkpath(updateFolder());
            QFile file(updateFolder() + "/NimbraTool.update.xml");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stale);
        }

        RdVersionUpdateDialog dialog;
        QSignalSpy checked(dialog.versionUpdate(), &RdVersionUpdate::sigCheckedFinish);
        dialog.versionUpdate()->checkVersion();
        // In every row the info file is fetched exactly once, the stale row included.
        QTRY_COMPARE(hitsOf(server, kInfoPath), 1);
        if (wantInstaller) {
            QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 10000);
            QCOMPARE(checked[0][0].toString(), QString("1.0.0.2"));
            // The notes arrive as plain text: the b tags of the announcement are dropped and their
            // content kept.
            QCOMPARE(checked[0][1].toString(), QString("修复若干问题 1"));
            const QString installer = updateFolder() + "/NimbraSetup.exe";
            QCOMPARE(checked[0][2].toString(), installer);
            QVERIFY(dialog.hasNewVersion());
            // The dialog's text names the path of the downloaded installer.
            QVERIFY(dialog.findChild<QTextEdit*>()->toPlainText().contains(installer));
            return;
        }
        // The short wait lets any unwanted installer download happen before the test checks that
        // there was none.
        QTest::qWait(300);
        QCOMPARE(hitsOf(server, kSetupPath), 0);
        QCOMPARE(checked.count(), 0);
        QVERIFY(!dialog.hasNewVersion());
    }

    void noServerFetchesNothing()
    {
        RdVersionUpdateDialog dialog;
        dialog.versionUpdate()->checkVersion();
        // With no setting.ini, the update folder is not even created.
        QVERIFY(!QFileInfo::exists(updateFolder()));
        QVERIFY(!dialog.hasNewVersion());
    }

    // The installer is offered only when both files came over verified https
    // and, when the update information names a checksum, the file matches it.
    void installOffered_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<QString>("wantReason");
        // The checksum is compared as hex regardless of case. A wrong or malformed checksum, or a
        // plain http server even with a matching checksum, turns the button into Close and names
        // the reason in the notes.
        QTest::newRow("https, no checksum") << true << QByteArray() << QString();
        QTest::newRow("https, matching checksum") << true << sha256Hex(kInstaller) << QString();
        QTest::newRow("https, checksum in capitals") << true << sha256Hex(kInstaller).toUpper() << QString();
        QTest::newRow("https, wrong checksum") << true << sha256Hex("other") << QString("does not match the checksum");
        QTest::newRow("https, malformed checksum") << true << QByteArray("xyz") << QString("does not match the checksum");
        QTest::newRow("http, matching checksum") << false << sha256Hex(kInstaller) << QString("verified HTTPS");
    }
    void installOffered()
    {
        QFETCH(bool, tls);
        QFETCH(QByteArray, checksum);
        QFETCH(QString, wantReason);
        std::unique_ptr<HttpTestServer> server = serveUpdate(tls, checksum);
        RdVersionUpdateDialog dialog;
        const QString installer = runCheck(dialog);
        // runCheck returns an empty path on timeout, which fails here before any widget is
        // inspected.
        QVERIFY(!installer.isEmpty());
        auto* button = dialog.findChild<QPushButton*>();
        const QString notes = dialog.findChild<QTextEdit*>()->toPlainText();
        if (wantReason.isEmpty()) {
            QCOMPARE(button->text(), QString("Update"));
            QCOMPARE(notes, QString("notes"));
            return;
        }
        QCOMPARE(button->text(), QString("Close"));
        QVERIFY2(notes.contains(wantReason) && notes.contains(installer), qPrintable(notes));
        // Clicking Close must not start the installer; the wait gives a wrongly started script
        // time to leave its marker file.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(updateFolder() + "/installer-ran"));
    }

    // An installer changed after the check, or a window whose closing steps
    // keep it open, starts nothing.
    void updateRefused()
    {
        std::unique_ptr<HttpTestServer> server = serveUpdate(true, sha256Hex(kInstaller));
        ClosingWindow window;
        window.allowClose = false;
        window.show();
        RdVersionUpdateDialog dialog(&window);
        const QString installer = runCheck(dialog);
        QVERIFY(!installer.isEmpty());
        auto* button = dialog.findChild<QPushButton*>();
        QCOMPARE(button->text(), QString("Update"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.isVisible());

        // Appending to the file changes its hash. The window now allows closing, yet it stays
        // visible, which shows that the checksum is checked again, and refused, before the window
        // is closed.
        QFile file(installer);
        QVERIFY(file.open(QIODevice::Append));
        file.write("echo more\n");
        file.close();
        window.allowClose = true;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.isVisible());
        QCOMPARE(button->text(), QString("Close"));
        QVERIFY(dialog.findChild<QTextEdit*>()->toPlainText().contains("does not match the checksum"));
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(updateFolder() + "/installer-ran"));
    }

    void closeButtonClosesWithoutUpdate()
    {
        RdVersionUpdateDialog dialog;
        dialog.resize(456, 478);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* button = dialog.findChild<QPushButton*>();
        // The geometry checks fix the layout at this dialog size.
        QCOMPARE(button->geometry(), QRect(102, 421, 253, 37));
        QCOMPARE(dialog.findChild<QTextEdit*>()->geometry(), QRect(26, 125, 405, 215));
        QTest::mouseClick(button, Qt::LeftButton);
        // With no check run, the button only closes the dialog.
        QVERIFY(!dialog.isVisible());
    }

    // Last: quitting ends every event loop the later tests would need.
    void updateClosesWindowStartsInstallerAndQuits()
    {
        std::unique_ptr<HttpTestServer> server = serveUpdate(true, sha256Hex(kInstaller));
        ClosingWindow window;
        window.show();
        RdVersionUpdateDialog dialog(&window);
        const QString installer = runCheck(dialog);
        QVERIFY(!installer.isEmpty());
        QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        // Before the installer starts, it is made readable, writable and executable through the
        // owner and user bits only.
        QCOMPARE(QFile::permissions(installer),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ExeUser);
        // The script runs on its own; its marker file in the update folder shows that it started.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(updateFolder() + "/installer-ran"), 10000);
    }

private:
    std::unique_ptr<HttpTestServer> serveUpdate(bool tls, const QByteArray& checksum)
    {
        // A TLS server presents the certificate and key made in initTestCase; a plain server uses
        // neither.
        auto server = tls ? std::make_unique<HttpTestServer>(m_certificate, m_key) : std::make_unique<HttpTestServer>();
        server->setRoute(kInfoPath, HttpTestServer::Route{200, announcement(checksum)});
        server->setRoute(kSetupPath, HttpTestServer::Route{200, kInstaller});
        // The returned pointer keeps the server serving for as long as the test holds it.
        setDownloadServer(server->base());
        return server;
    }

    // Runs the check to its report; the installer's path.
    static QString runCheck(RdVersionUpdateDialog& dialog)
    {
        QSignalSpy checked(dialog.versionUpdate(), &RdVersionUpdate::sigCheckedFinish);
        dialog.versionUpdate()->checkVersion();
        if (!checked.wait(10000))
            return QString();
        // The third argument of sigCheckedFinish is the installer's path.
        return checked[0][2].toString();
    }

    // The temporary folder holds the generated key and certificate for the whole run.
    QTemporaryDir m_tlsDir;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

QTEST_MAIN(TestVersionUpdate)
#include "tst_versionupdate.moc"
