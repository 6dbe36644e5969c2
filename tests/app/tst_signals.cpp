// The program removes its private temporary folder when it is told to end by
// a signal, as at a normal exit, and creates nothing in the home folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// An environment whose temporary and home folders lie in tmp.
QProcessEnvironment environmentIn(const QTemporaryDir& tmp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    env.insert("HOME", tmp.path() + "/home");
    env.remove("NIMBRA_PRIVATE_TMP");
    return env;
}

} // namespace

class TestSignals : public QObject
{
    Q_OBJECT
private slots:
    void folderRemovedOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void folderRemovedOnSignal()
    {
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString home = tmp.path() + "/home";
        QVERIFY(QDir().mkpath(home));
        QProcess program;
        program.setProcessEnvironment(environmentIn(tmp));
        program.start(NIMBRA_BINARY_DIR "/bin/NimbraTool", QStringList());
        QVERIFY(program.waitForStarted());

        const QString name = QString("NimbraTool-%1-*").arg(program.processId());
        QStringList folders;
        QTRY_VERIFY_WITH_TIMEOUT(!(folders = QDir(tmp.path()).entryList({name}, QDir::Dirs)).isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath(folders.first() + "/.lock")), 10000);
        // The window is up once the event loop runs; the signal may come at any time.
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal);
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QVERIFY2(QDir(tmp.path()).entryList({"NimbraTool-*"}, QDir::Dirs).isEmpty(),
                 qPrintable(QDir(tmp.path()).entryList().join(' ')));
    }

    // A signal while the box that says a document on the command line did
    // not open is up (before the event loop) ends the program there: the
    // window is never shown and the folder goes.
    void signalBeforeTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalBeforeTheEventLoop()
    {
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(QDir().mkpath(tmp.path() + "/home"));
        const QString broken = tmp.filePath("broken.pdf");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a PDF at all");
        file.close();
        QProcess program;
        program.setProcessEnvironment(environmentIn(tmp));
        program.setReadChannel(QProcess::StandardError);
        program.start(NIMBRA_BINARY_DIR "/bin/NimbraTool", QStringList{broken});
        QVERIFY(program.waitForStarted());

        // The failure is logged just before its box is shown.
        QByteArray log;
        while (!log.contains("RdPdfRoad::open") && program.waitForReadyRead(60000))
            log += program.readAllStandardError();
        QVERIFY2(log.contains("RdPdfRoad::open"), log.constData());
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal);
        QVERIFY2(QDir(tmp.path()).entryList({"NimbraTool-*"}, QDir::Dirs).isEmpty(),
                 qPrintable(QDir(tmp.path()).entryList().join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
