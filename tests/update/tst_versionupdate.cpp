#include "HttpTestServer.h"
#include "RdAppPaths.h"
#include "RdVersionUpdate.h"
#include "RdVersionUpdateDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {

const QByteArray kInfoPath = "/kelvor/NimbraTool.update.xml";
const QByteArray kSetupPath = "/kelvor/NimbraSetup.exe";

QByteArray info(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + inner;
}

QString updateFolder()
{
    return RdAppPaths::instance()->path(3) + "/app";
}

void setDownloadServer(const QString& base)
{
    QSettings settings(QCoreApplication::applicationDirPath() + "/setting.ini", QSettings::IniFormat);
    settings.setValue("Server/download", base);
}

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
        QTest::addColumn<QByteArray>("stale");
        QTest::addColumn<bool>("wantInstaller");
        const QByteArray newer = info("<config><file name=\"NimbraTool\"><version num=\"1.0.0.2\">"
                                      "<desp-cn>修复若干问题 <b>1</b></desp-cn></version></file></config>");
        QTest::newRow("newer") << newer << QByteArray() << true;
        QTest::newRow("not newer") << info("<config><file><version num=\"1.1\"><desp-cn>x</desp-cn></version>"
                                           "</file></config>")
                                   << QByteArray() << false;
        QTest::newRow("root in other case") << info("<Config><file><version num=\"1.0.0.2\"><desp-cn>x</desp-cn>"
                                                    "</version></file></Config>")
                                            << QByteArray() << false;
        QTest::newRow("comment first") << info("<config><!-- c --><file><version num=\"1.0.0.2\"><desp-cn>x"
                                               "</desp-cn></version></file></config>")
                                       << QByteArray() << false;
        QTest::newRow("no notes") << info("<config><file><version num=\"1.0.0.2\"><desp>x</desp></version>"
                                          "</file></config>")
                                  << QByteArray() << false;
        QTest::newRow("document type") << info("<!DOCTYPE config [<!ENTITY a \"b\">]><config><file><version "
                                               "num=\"1.0.0.2\"><desp-cn>&a;</desp-cn></version></file></config>")
                                       << QByteArray() << false;
        QTest::newRow("not xml") << QByteArray("\x00\x01garbage", 9) << QByteArray() << false;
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
        if (!stale.isEmpty()) {
            QDir().mkpath(updateFolder());
            QFile file(updateFolder() + "/NimbraTool.update.xml");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stale);
        }

        RdVersionUpdateDialog dialog;
        QSignalSpy checked(dialog.versionUpdate(), &RdVersionUpdate::sigCheckedFinish);
        dialog.versionUpdate()->checkVersion();
        QTRY_COMPARE(hitsOf(server, kInfoPath), 1);
        if (wantInstaller) {
            QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 10000);
            QCOMPARE(checked[0][0].toString(), QString("1.0.0.2"));
            QCOMPARE(checked[0][1].toString(), QString("修复若干问题 1"));
            const QString installer = updateFolder() + "/NimbraSetup.exe";
            QCOMPARE(checked[0][2].toString(), installer);
            QVERIFY(dialog.hasNewVersion());
            QVERIFY(dialog.findChild<QTextEdit*>()->toPlainText().contains(installer));
            return;
        }
        QTest::qWait(300);
        QCOMPARE(hitsOf(server, kSetupPath), 0);
        QCOMPARE(checked.count(), 0);
        QVERIFY(!dialog.hasNewVersion());
    }

    void noServerFetchesNothing()
    {
        RdVersionUpdateDialog dialog;
        dialog.versionUpdate()->checkVersion();
        QVERIFY(!QFileInfo::exists(updateFolder()));
        QVERIFY(!dialog.hasNewVersion());
    }

    void closeButtonClosesWithoutUpdate()
    {
        RdVersionUpdateDialog dialog;
        dialog.resize(456, 478);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* button = dialog.findChild<QPushButton*>();
        QCOMPARE(button->geometry(), QRect(102, 421, 253, 37));
        QCOMPARE(dialog.findChild<QTextEdit*>()->geometry(), QRect(26, 125, 405, 215));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TestVersionUpdate)
#include "tst_versionupdate.moc"
