/*
 * Tests the main window's two posts, a usage log and user feedback, and its software update and
 * feedback commands. Each test that needs a server points setting.ini, beside the test binary, at
 * a local HttpTestServer before the window is built. The helpers in the anonymous namespace write
 * that file and read the Info/buserStat flag back. userBlock and kProductBlock rebuild the JSON
 * fragments the window should produce, so the body test compares whole strings. cleanup deletes
 * the file after every test, so neither a server address nor a flag leaks into the next row.
 */
#include "FakePrompt.h"
#include "HttpTestServer.h"
#include "PassageMainWindow.h"
#include "RdFeedBackDialog.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

QString settingsFile()
{
    return QCoreApplication::applicationDirPath() + "/setting.ini";
}

// Starts from no file. An empty monitor writes no Server/monitor key, and a null flag writes no
// Info/buserStat key; an empty but non-null flag would still be written.
void writeSettings(const QString& monitor, const QString& flag)
{
    QFile::remove(settingsFile());
    QSettings settings(settingsFile(), QSettings::IniFormat);
    if (!monitor.isEmpty())
        settings.setValue("Server/monitor", monitor);
    if (!flag.isNull())
        settings.setValue("Info/buserStat", flag);
}

// A missing key reads back as an empty string, which is what the no flag row expects.
QString flagOnDisk()
{
    return QSettings(settingsFile(), QSettings::IniFormat).value("Info/buserStat").toString();
}

// The userInfo keys are in alphabetical order. The device id, name and platform come from
// PassageMainWindow's own static helpers and from host calls, so the expected text matches on any
// machine.
QString userBlock(const QString& contact)
{
    return QString("\"userInfo\":{\"contact\":\"%1\",\"country\":\"CN\",\"deviceId\":\"%2\",\"deviceName\":\"%3\","
                   "\"platform\":\"%4\"}")
        .arg(contact, PassageMainWindow::getMacAddress(), QHostInfo::localHostName(),
             PassageMainWindow::platformName(QSysInfo::productVersion()));
}

const QString kProductBlock = QStringLiteral("\"productInfo\":{\"product\":\"岚签助手\",\"version\":\"1.0.1.5\"}");


} // namespace

class TestMainWindowPosts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every window built later in this process sees HOME set to the value of NIMBRA_TEST_HOME.
        qputenv("HOME", qgetenv("NIMBRA_TEST_HOME"));
    }

    void cleanup()
    {
        QFile::remove(settingsFile());
    }

    void bodies()
    {
        const QDateTime time(QDate(2026, 3, 1), QTime(9, 5, 7));
        QCOMPARE(QString::fromUtf8(PassageMainWindow::buildUsageLogJson(time)),
                 "{\"bizType\":\"userStat\",\"desc\":\"\",\"level\":\"info\"," + kProductBlock
                     + ",\"time\":\"2026-03-01 09:05::07\",\"type\":\"logReq\"," + userBlock("") + "}");
        // Inner quotes in the description come back escaped with a backslash, and the top-level
        // keys of both bodies appear in alphabetical order.
        QCOMPARE(QString::fromUtf8(PassageMainWindow::buildFeedbackJson("a@b.cn", "页面 \"空白\"", "bug")),
                 "{\"desc\":\"页面 \\\"空白\\\"\",\"msgType\":\"bug\"," + kProductBlock
                     + ",\"type\":\"feedbackReq\"," + userBlock("a@b.cn") + "}");
    }

    void platformNames_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("want");
        // Only 10, 8.1 and a version starting with 7 gain a Windows name; a bare 8 and any other
        // value are returned unchanged.
        QTest::newRow("10") << "10" << "Windows 10";
        QTest::newRow("8.1") << "8.1" << "Windows 8";
        QTest::newRow("7 sp 1, other case") << "7 sp 1" << "Windows 7";
        QTest::newRow("8 unchanged") << "8" << "8";
        QTest::newRow("debian") << "12" << "12";
    }
    void platformNames()
    {
        QFETCH(QString, version);
        QFETCH(QString, want);
        QCOMPARE(PassageMainWindow::platformName(version), want);
    }

    void usageRecord_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("wantPost");
        QTest::addColumn<QString>("wantFlag");
        // A post happens only when the flag reads exactly 0 and a monitor server is set. A reply
        // with a non-zero code leaves the flag at 0, so a later start posts again, while a reply
        // that is not JSON still sets it to 1.
        QTest::newRow("accepted") << "0" << true << QByteArray("{\"code\":0,\"msg\":\"ok\"}") << true << "1";
        QTest::newRow("refused") << "0" << true << QByteArray("{\"code\":5}") << true << "0";
        QTest::newRow("answer not json") << "0" << true << QByteArray("fine") << true << "1";
        QTest::newRow("flag 00") << "00" << true << QByteArray() << false << "00";
        QTest::newRow("flag false") << "false" << true << QByteArray() << false << "false";
        QTest::newRow("no flag") << QString() << true << QByteArray() << false << "";
        QTest::newRow("no server") << "0" << false << QByteArray() << false << "0";
    }
    void usageRecord()
    {
        QFETCH(QString, flag);
        QFETCH(bool, withServer);
        QFETCH(QByteArray, reply);
        QFETCH(bool, wantPost);
        QFETCH(QString, wantFlag);
        HttpTestServer server;
        server.setRoute("/receiveLog", HttpTestServer::Route{200, reply});
        writeSettings(withServer ? server.base() : QString(), flag);

        PassageMainWindow window;
        if (wantPost) {
            // QTRY_COMPARE keeps the event loop running until the single post has arrived.
            QTRY_COMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests()[0].path, QByteArray("/receiveLog"));
            QVERIFY(server.requests()[0].body.contains("\"type\":\"logReq\""));
        }
        // The fixed wait gives a second post, or an unwanted one in the no-post rows, time to show
        // up before the count and the flag on disk are checked.
        QTest::qWait(300);
        QCOMPARE(server.requests().size(), wantPost ? 1 : 0);
        QCOMPARE(flagOnDisk(), wantFlag);
    }

    void feedback_data()
    {
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("wantSuccess");
        QTest::addColumn<QString>("wantStatus");
        const QString sent = PassageMainWindow::tr("Sent successfully");
        const QString failed = PassageMainWindow::tr("Network error, sending failed");
        // A refused reply and a missing server each get their own status text, and both leave the
        // form filled with commit enabled.
        QTest::newRow("accepted") << true << QByteArray("{\"code\":0}") << true << sent;
        QTest::newRow("refused") << true << QByteArray("{\"code\":5,\"msg\":\"busy\"}") << false << failed;
        QTest::newRow("no server") << false << QByteArray() << false
                                   << PassageMainWindow::tr("No feedback server is set, so the feedback cannot be sent.");
    }
    void feedback()
    {
        QFETCH(bool, withServer);
        QFETCH(QByteArray, reply);
        QFETCH(bool, wantSuccess);
        QFETCH(QString, wantStatus);
        HttpTestServer server;
        server.setRoute("/receiveFeedback", HttpTestServer::Route{200, reply});
        // The feedback also goes to the monitor server. A null flag writes no Info/buserStat, so,
        // as in the no flag usage row, no usage post is added to the requests counted here.
        writeSettings(withServer ? server.base() : QString(), QString());
        PassageMainWindow window;
        auto* dialog = window.findChild<RdFeedBackDialog*>();
        dialog->show();
        dialog->findChild<QTextEdit*>()->setPlainText("the seal is missing");
        auto* commit = dialog->findChild<QPushButton*>();
        commit->click();

        QTRY_COMPARE(dialog->findChild<QLabel*>("status")->text(), wantStatus);
        QCOMPARE(server.requests().size(), withServer ? 1 : 0);
        if (withServer)
            QVERIFY(server.requests()[0].body.contains("\"desc\":\"the seal is missing\""));
        if (wantSuccess) {
            // On success the dialog is still visible when the status appears and hides later;
            // after that, its description and status are empty.
            QVERIFY(dialog->isVisible());
            QTRY_VERIFY(!dialog->isVisible());
            QCOMPARE(dialog->description(), QString());
            QCOMPARE(dialog->findChild<QLabel*>("status")->text(), QString());
        } else {
            QVERIFY(commit->isEnabled());
            QCOMPARE(dialog->description(), QString("the seal is missing"));
        }
    }

    // Without a download server nothing was checked, and the user is told so.
    void softwareUpdateWithoutNewVersion_data()
    {
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<QString>("text");
        QTest::newRow("no server") << false << "No update server is set";
        QTest::newRow("server set") << true << "No new version detected";
    }
    void softwareUpdateWithoutNewVersion()
    {
        QFETCH(bool, withServer);
        QFETCH(QString, text);
        HttpTestServer server;
        // Earlier settings are wiped, and the download key is then written on its own, or not at
        // all.
        writeSettings(QString(), QString());
        if (withServer)
            QSettings(settingsFile(), QSettings::IniFormat).setValue("Server/download", server.base());
        FakePrompt prompt;
        PassageMainWindow window;
        window.onActionType(ActionSoftwareUpdate);
        // prompt.shown must hold exactly one entry, the title and the text joined by a bar.
        QCOMPARE(prompt.shown, QStringList{PassageMainWindow::tr("Version update") + "|" + PassageMainWindow::tr(qPrintable(text))});
        QFile::remove(settingsFile());
    }

    void feedbackCommandClearsTheForm()
    {
        PassageMainWindow window;
        auto* dialog = window.findChild<RdFeedBackDialog*>();
        dialog->findChild<QTextEdit*>()->setPlainText("old text");
        QString seen;
        // The single-shot timer fires while the feedback command is running its dialog. It records
        // the description the dialog starts with, then rejects the dialog so that onActionType can
        // return.
        QTimer::singleShot(0, dialog, [&] {
            seen = dialog->description();
            dialog->reject();
        });
        window.onActionType(ActionFeedback);
        QCOMPARE(seen, QString());
    }
};

QTEST_MAIN(TestMainWindowPosts)
#include "tst_mainwindow_posts.moc"
