// The sample generator writes only the file it is given and refuses
// anything else on its command line.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the MAKE_SAMPLE tool once per row in a fresh temporary directory and checks its exit code
// and every file it leaves there.
class TestMakeSample : public QObject
{
    Q_OBJECT
private slots:
    // A rejected command line must exit with 2 and write nothing; after --, a name beginning with
    // a dash is taken as the output file.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("wantExit");
        QTest::addColumn<QStringList>("wantFiles");
        QTest::newRow("output file") << QStringList{"out.ofd"} << 0 << QStringList{"out.ofd"};
        QTest::newRow("help") << QStringList{"--help"} << 0 << QStringList();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QStringList();
        QTest::newRow("unknown short option") << QStringList{"-x", "out.ofd"} << 2 << QStringList();
        QTest::newRow("no output") << QStringList() << 2 << QStringList();
        QTest::newRow("two outputs") << QStringList{"a.ofd", "b.ofd"} << 2 << QStringList();
        QTest::newRow("name after --") << QStringList{"--", "-dash.ofd"} << 0 << QStringList{"-dash.ofd"};
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, wantExit);
        QFETCH(QStringList, wantFiles);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess tool;
        // Relative output names land in the empty temporary directory, so the file list shows
        // exactly what the tool wrote.
        tool.setWorkingDirectory(dir.path());
        tool.start(MAKE_SAMPLE, args);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), wantExit);
        // Hidden files are listed too, so any extra file, even a dot file, fails the row.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), wantFiles);
    }
};

QTEST_GUILESS_MAIN(TestMakeSample)
#include "tst_makesample.moc"
