// The program removes its private temporary folder when it is told to end by
// a signal, as at a normal exit, and creates nothing in the home folder.
#include "OfdBuilder.h"
#include "TestPictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

namespace {

// Starts the program with its temporary and home folders in tmp.
void start(QProcess& program, const QTemporaryDir& tmp, const QStringList& arguments,
           const QStringList& variables = QStringList())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : variables)
        env.insert(variable, "1");
    env.insert("TMPDIR", tmp.path());
    env.insert("HOME", tmp.path() + "/home");
    env.remove("NIMBRA_PRIVATE_TMP");
    QDir().mkpath(tmp.path() + "/home");
    program.setProcessEnvironment(env);
    program.start(NIMBRA_BINARY_DIR "/bin/NimbraTool", arguments);
}

// Reads the program's log until it says text; false when it ended first.
bool waitForLog(QProcess& program, const QByteArray& text)
{
    QByteArray log;
    while (!log.contains(text) && program.waitForReadyRead(60000))
        log += program.readAllStandardError();
    return log.contains(text);
}

// Sends the signal: the program ends with 128 + the signal and leaves no
// private folder behind.
void endWith(QProcess& program, const QTemporaryDir& tmp, int signal)
{
    ::kill(static_cast<pid_t>(program.processId()), signal);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signal);
    QVERIFY2(QDir(tmp.path()).entryList({"NimbraTool-*"}, QDir::Dirs).isEmpty(),
             qPrintable(QDir(tmp.path()).entryList().join(' ')));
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
        QProcess program;
        start(program, tmp, QStringList());
        QVERIFY(program.waitForStarted());

        const QString name = QString("NimbraTool-%1-*").arg(program.processId());
        QStringList folders;
        QTRY_VERIFY_WITH_TIMEOUT(!(folders = QDir(tmp.path()).entryList({name}, QDir::Dirs)).isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath(folders.first() + "/.lock")), 10000);
        // The window is up once the event loop runs; the signal may come at any time.
        endWith(program, tmp, signal);
        QCOMPARE(QDir(tmp.path() + "/home").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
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
        const QString broken = tmp.filePath("broken.pdf");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a PDF at all");
        file.close();
        QProcess program;
        program.setReadChannel(QProcess::StandardError);
        start(program, tmp, QStringList{broken});
        QVERIFY(program.waitForStarted());

        // The failure is logged just before its box is shown.
        QVERIFY(waitForLog(program, "RdPdfRoad::open"));
        endWith(program, tmp, signal);
    }

    // A signal while a page's picture is being decoded, and the decoder
    // does not come back (a test hook holds it), still ends the program and
    // removes its folder: what waits for the decoder is cut short.
    void signalWhileADecoderIsStuck_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalWhileADecoderIsStuck()
    {
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        OfdBuilder builder;
        builder.addDocument({OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"900\"><ofd:ImageObject ID=\"11\""
                                                     " ResourceID=\"3\" Boundary=\"20 20 32 16\" CTM=\"32 0 0 16 0 0\"/>"
                                                     "</ofd:Layer></ofd:Content>")},
                            "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
        builder.add("Doc_0/PublicRes.xml",
                    OfdBuilder::xml("Res",
                                    "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\" Format=\"GBIG2\">"
                                    "<ofd:MediaFile>qr.jb2</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                    "BaseLoc=\"Res\""));
        builder.add("Doc_0/Res/qr.jb2", TestPictures::jbig2(32, 16));
        const QString document = tmp.filePath("held.ofd");
        QVERIFY(builder.write(document));
        QProcess program;
        program.setReadChannel(QProcess::StandardError);
        start(program, tmp, QStringList{document}, QStringList{"NIMBRA_TEST_HOLD_DECODER"});
        QVERIFY(program.waitForStarted());
        QVERIFY(waitForLog(program, "held for a test"));
        endWith(program, tmp, signal);
    }

    // What a killed run left (a folder of 3,000 files, its lock free) is
    // not deleted before the window shows: while the box that says the
    // document did not open holds the start, it lies renamed aside, whole.
    // Ended there, the program leaves it to the next start, which finds it
    // again and deletes it once its window shows; a signal then ends the
    // program at once.
    void leftoversGoAfterTheWindowShows()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString leftover = tmp.filePath("NimbraTool-999999999-killed");
        QVERIFY(QDir().mkpath(leftover + "/ofd-1"));
        chmod(QFile::encodeName(leftover).constData(), 0700);
        const int files = 3000;
        for (int i = 0; i < files; ++i) {
            QFile file(leftover + QString("/ofd-1/%1.xml").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFile lock(leftover + "/.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        const QString broken = tmp.filePath("broken.pdf");
        QFile pdf(broken);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("not a PDF at all");
        pdf.close();

        QProcess held;
        held.setReadChannel(QProcess::StandardError);
        start(held, tmp, QStringList{broken});
        QVERIFY(held.waitForStarted());
        QVERIFY(waitForLog(held, "RdPdfRoad::open"));
        const QString aside = QString("NimbraTool-%1-leftover-*").arg(held.processId());
        const QStringList found = QDir(tmp.path()).entryList({aside}, QDir::Dirs);
        QCOMPARE(found.size(), 1);
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(QDir(tmp.filePath(found.first() + "/ofd-1")).entryList(QDir::Files).size(), files);
        ::kill(static_cast<pid_t>(held.processId()), SIGTERM);
        QVERIFY(held.waitForFinished(60000));
        QCOMPARE(held.exitCode(), 128 + SIGTERM);
        QCOMPARE(QDir(tmp.path()).entryList({"NimbraTool-*"}, QDir::Dirs), found);

        QProcess next;
        next.setReadChannel(QProcess::StandardError);
        start(next, tmp, QStringList());
        QVERIFY(next.waitForStarted());
        QVERIFY(waitForLog(next, "FolderRemover::removeUnwaited"));
        QTRY_VERIFY_WITH_TIMEOUT(QDir(tmp.path()).entryList({"NimbraTool-*-leftover-*"}, QDir::Dirs).isEmpty(), 60000);
        endWith(next, tmp, SIGTERM);
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
