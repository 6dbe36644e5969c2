/*
 * Drives TLHttpDownLoad against HttpTestServer on the test's own event loop. The tests cover
 * requests refused before any transfer starts, how each kind of transfer ending shows on disk and
 * in signals, checksum-gated completion of bodies without a length, resuming from a ".temp" file
 * with Range, existing target files, stopping and destruction, size queries and the default
 * folder. init gives every test function and data row a fresh temporary folder. Signals are
 * watched through Relay, and the QTRY macros spin the event loop, which serves the server's
 * sockets as well.
 */
#include "HttpTestServer.h"
#include "RdAppPaths.h"
#include "TLHttpDownLoad.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Byte i is 'a' + i % 26, so a resume that starts at the wrong offset shows in the content. For
// example, byte 1000 is 'm' because 1000 % 26 is 12.
QByteArray bodyOf(int size)
{
    QByteArray body;
    for (int i = 0; i < size; ++i)
        body += char('a' + i % 26);
    return body;
}

// An unreadable file yields "<missing>", so it can never match an expected empty body.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A failed open is recorded as a test failure, but QVERIFY returns only from this helper, so the
// caller goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// The downloader reports from its worker thread; the relay lives on the
// test's thread, so the spies fill there (queued), as a receiver would see it.
class Relay : public QObject
{
    Q_OBJECT
public:
    explicit Relay(TLHttpDownLoad& loader)
    {
        connect(&loader, &TLHttpDownLoad::sigFinished, this, &Relay::finished);
        connect(&loader, &TLHttpDownLoad::sigError, this, &Relay::error);
        connect(&loader, &TLHttpDownLoad::sigDownLoadPercent, this, &Relay::percent);
        connect(&loader, &TLHttpDownLoad::sigUrlSize, this, &Relay::urlSize);
    }

signals:
    void finished(QString url, double percent, QString file);
    void error(QString url, int type);
    void percent(QString url, double percent, QString file);
    void urlSize(QString url, qlonglong size);
};

class TestDownloader : public QObject
{
    Q_OBJECT
private slots:
    // Clears any downloadtemp folder in the home folder, so the last check of
    // defaultFolderIsTheUpdateFolder sees only what this run made.
    void initTestCase()
    {
        QDir(QDir::homePath() + "/downloadtemp").removeRecursively();
    }

    // Replacing the pointer deletes the previous test's folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void refusedRequests_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<int>("want");
        // The expected return codes are 1 for a folder that does not exist and 3 for a refused URL
        // or name. A port-1 URL is never contacted. An empty dir column means the test's own
        // folder is used.
        QTest::newRow("missing folder") << "http://127.0.0.1:1/a.bin" << "" << "/nonexistent/folder" << 1;
        QTest::newRow("local file") << "file:///etc/passwd" << "" << "" << 3;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.bin" << "" << "" << 3;
        QTest::newRow("empty url") << "" << "a.bin" << "" << 3;
        QTest::newRow("no host") << "http:///a.bin" << "" << "" << 3;
        QTest::newRow("url ends in a folder") << "http://127.0.0.1:1/files/" << "" << "" << 3;
        QTest::newRow("name climbs out") << "http://127.0.0.1:1/a.bin" << ".." << "" << 3;
        QTest::newRow("name with a folder") << "http://127.0.0.1:1/a.bin" << "x/../../a" << "" << 3;
    }
    // A refused request must return its code at once, emit no sigToDownLoad and leave no file, not
    // even a ".temp", in the folder.
    void refusedRequests()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(QString, dir);
        QFETCH(int, want);
        TLHttpDownLoad loader;
        QSignalSpy started(&loader, qOverload<QString, QString, QString, QByteArray>(&TLHttpDownLoad::sigToDownLoad));
        QCOMPARE(loader.downLoad(url, name, dir.isEmpty() ? m_dir->path() : dir, false), want);
        QCOMPARE(started.count(), 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Every way a transfer ends: what lies on disk and what was reported.
    void transferEndings_data()
    {
        QTest::addColumn<HttpTestServer::Route>("route");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QByteArray>("tempLeft");
        QTest::addColumn<int>("error");
        // With a length sent, the percent is the received share. A cut after 2000 of 5000 bytes
        // gives 0.4, and -1.0 marks a transfer that got no body.
        const QByteArray body = bodyOf(5000);
        QTest::newRow("complete") << HttpTestServer::Route{200, body} << body << 1.0 << true << QByteArray() << 0;
        // Without a length or a checksum nothing tells a whole body from a cut one.
        QTest::newRow("no length") << HttpTestServer::Route{200, body, false, false} << QByteArray() << 0.0 << false
                                   << body << 0;
        // The route fields are status, body, honourRange, sendLength and cutAfter. Here the length
        // is sent and the connection closes after 2000 bytes, which stay in the ".temp" file.
        QTest::newRow("cut off") << HttpTestServer::Route{200, body, false, true, 2000} << QByteArray() << 0.4
                                 << false << body.left(2000) << 0;
        // For these rows the error type reported is the HTTP status itself.
        QTest::newRow("not found") << HttpTestServer::Route{404, "gone"} << QByteArray() << -1.0 << false
                                   << QByteArray() << 404;
        QTest::newRow("redirect without a target") << HttpTestServer::Route{302, "moved"} << QByteArray() << -1.0
                                               << false << QByteArray() << 302;
    }
    void transferEndings()
    {
        QFETCH(HttpTestServer::Route, route);
        QFETCH(QByteArray, onDisk);
        QFETCH(double, percent);
        QFETCH(bool, complete);
        QFETCH(QByteArray, tempLeft);
        QFETCH(int, error);
        HttpTestServer server;
        // The route key includes the query, while the expected target name, setup.bin, comes from
        // the URL path alone.
        server.setRoute("/files/setup.bin?v=2", route);
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);
        QSignalSpy errors(&relay, &Relay::error);
        QSignalSpy percents(&relay, &Relay::percent);
        const QString url = server.url("/files/setup.bin?v=2");
        const QString target = m_dir->path() + "/setup.bin";

        QCOMPARE(loader.downLoad(url, QString(), m_dir->path(), false), int(TLHttpDownLoad::Started));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished[0][0].toString(), url);
        QVERIFY(qAbs(finished[0][1].toDouble() - percent) < 1e-9);
        // A complete transfer reports the target. Otherwise it reports the ".temp" file when
        // partial data remains, or an empty string.
        const QString wantFile = complete ? target : tempLeft.isEmpty() ? QString() : target + ".temp";
        QCOMPARE(finished[0][2].toString(), wantFile);
        QCOMPARE(QFile::exists(target), complete);
        if (complete)
            QCOMPARE(readAll(target), onDisk);
        QCOMPARE(QFile::exists(target + ".temp"), !tempLeft.isEmpty());
        if (!tempLeft.isEmpty())
            QCOMPARE(readAll(target + ".temp"), tempLeft);
        // QTRY is used because the error signal may arrive after the finished one.
        QTRY_COMPARE(errors.count(), error ? 1 : 0);
        // Percent signals are expected only when the server sent a length.
        if (!route.sendLength)
            QVERIFY(percents.isEmpty());
        if (complete && route.sendLength)
            QVERIFY(!percents.isEmpty());
        if (error)
            QCOMPARE(errors[0][1].toInt(), error);
    }

    // A body without a length, cut or whole, on a connection that served an
    // earlier request: complete only with the checksum it was asked with.
    void bodyWithoutLength_data()
    {
        // cutAfter counts coded bytes. 2500 of the 5040 coded bytes is two whole chunks (2014
        // bytes) plus part of the third. The capitals row shows the checksum compared without
        // regard to case.
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QByteArray>("sha256");
        QTest::addColumn<bool>("complete");
        const QByteArray whole = sha256Hex(bodyOf(5000));
        QTest::newRow("cut, no checksum") << 2500 << QByteArray() << false;
        QTest::newRow("cut, checksum of the whole") << 2500 << whole << false;
        QTest::newRow("whole, no checksum") << -1 << QByteArray() << false;
        QTest::newRow("whole, wrong checksum") << -1 << sha256Hex("other") << false;
        QTest::newRow("whole, its checksum") << -1 << whole << true;
        QTest::newRow("whole, its checksum in capitals") << -1 << whole.toUpper() << true;
    }
    void bodyWithoutLength()
    {
        QFETCH(int, cutAfter);
        QFETCH(QByteArray, sha256);
        QFETCH(bool, complete);
        const QByteArray body = bodyOf(5000);
        HttpTestServer server;
        // keepAlive leaves this connection open, so the next download can reuse it; the connection
        // numbers are compared afterwards.
        HttpTestServer::Route first{200, "earlier"};
        first.keepAlive = true;
        server.setRoute("/info.xml", first);
        HttpTestServer::Route chunked{200, body};
        chunked.chunked = true;
        chunked.keepAlive = true;
        chunked.cutAfter = cutAfter;
        server.setRoute("/setup.exe", chunked);
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);
        loader.downLoad(server.url("/info.xml"), QString(), m_dir->path(), true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // The earlier body had a length, so it completes at 1.0.
        QCOMPARE(finished[0][1].toDouble(), 1.0);

        const QString target = m_dir->path() + "/setup.exe";
        QCOMPARE(loader.downLoad(server.url("/setup.exe"), QString(), m_dir->path(), true, sha256),
                 int(TLHttpDownLoad::Started));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 2, 10000);
        QVERIFY(server.requests().size() >= 2);
        // Both requests must carry the same connection number, proving the second download reused
        // the first connection.
        QCOMPARE(server.requests()[1].connection, server.requests()[0].connection);
        QCOMPARE(QFile::exists(target), complete);
        // An incomplete body reports 0.0 and leaves its data in the ".temp" file.
        QCOMPARE(finished[1][1].toDouble(), complete ? 1.0 : 0.0);
        QCOMPARE(finished[1][2].toString(), complete ? target : target + ".temp");
        if (complete)
            QCOMPARE(readAll(target), body);
    }

    void resume_data()
    {
        QTest::addColumn<bool>("honourRange");
        QTest::newRow("server sends the rest") << true;
        QTest::newRow("server ignores the range") << false;
    }
    void resume()
    {
        QFETCH(bool, honourRange);
        const QByteArray body = bodyOf(4000);
        HttpTestServer server;
        server.setRoute("/a.bin", HttpTestServer::Route{200, body, honourRange});
        const QString target = m_dir->path() + "/a.bin";
        // 1000 bytes already on disk must lead to a request for "bytes=1000-".
        writeFile(target + ".temp", body.left(1000));

        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);
        QSignalSpy percents(&relay, &Relay::percent);
        // When the range is ignored, the server sends all 4000 bytes with status 200. The result
        // must still equal the body exactly, so the whole body may not be appended to the 1000
        // bytes already saved.
        QCOMPARE(loader.downLoad(server.url("/a.bin"), QString(), m_dir->path(), true), int(TLHttpDownLoad::Started));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(server.requests().value(0).headers.value("range"), QByteArray("bytes=1000-"));
        QCOMPARE(finished[0][1].toDouble(), 1.0);
        QCOMPARE(readAll(target), body);
        QVERIFY(!QFile::exists(target + ".temp"));
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last()[1].toDouble(), 1.0);
    }

    void cutTransferResumesNextTime()
    {
        const QByteArray body = bodyOf(3000);
        HttpTestServer server;
        // The length is sent and the connection closes after 1200 of 3000 bytes, so the first run
        // ends below 1.0 with a ".temp" file left.
        server.setRoute("/a.bin", HttpTestServer::Route{200, body, true, true, 1200});
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);
        loader.downLoad(server.url("/a.bin"), QString(), m_dir->path(), true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(finished[0][1].toDouble() < 1.0);

        // The route is replaced, so the second run gets the rest of the body as a 206 from byte
        // 1200.
        server.setRoute("/a.bin", HttpTestServer::Route{200, body, true});
        QCOMPARE(loader.downLoad(server.url("/a.bin"), QString(), m_dir->path(), true), int(TLHttpDownLoad::Started));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
        QCOMPARE(server.requests().value(1).headers.value("range"), QByteArray("bytes=1200-"));
        QCOMPARE(readAll(m_dir->path() + "/a.bin"), body);
    }

    void refusedConnectionKeepsPartialData()
    {
        quint16 port = 0;
        {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            port = closed.serverPort();
        }
        const QString url = QString("http://127.0.0.1:%1/a.bin").arg(port);
        writeFile(m_dir->path() + "/a.bin.temp", "partial");
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);
        QSignalSpy errors(&relay, &Relay::error);
        loader.downLoad(url, QString(), m_dir->path(), true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished[0][1].toDouble(), -1.0);
        QCOMPARE(finished[0][2].toString(), QString());
        QTRY_COMPARE(errors.count(), 1);
        // A refused connection reports percent -1.0, no file and error type -1, and the partial
        // data stays as it was.
        QCOMPARE(errors[0][1].toInt(), -1);
        QCOMPARE(readAll(m_dir->path() + "/a.bin.temp"), QByteArray("partial"));
    }

    void existingFiles()
    {
        HttpTestServer server;
        server.setRoute("/setup.exe", HttpTestServer::Route{200, "new"});
        const QString target = m_dir->path() + "/setup.exe";
        writeFile(target, "old");
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);

        // Kept: reported complete at once, before downLoad returns, nothing sent.
        QCOMPARE(loader.downLoad(server.url("/setup.exe"), QString(), m_dir->path(), true),
                 int(TLHttpDownLoad::AlreadyFinished));
        // The count is checked without QTRY: the completion signal must already have arrived when
        // downLoad returns.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][1].toDouble(), 1.0);
        QCOMPARE(finished[0][2].toString(), target);

        // Not kept: the new download goes under a free name beside the old file.
        QCOMPARE(loader.downLoad(server.url("/setup.exe"), QString(), m_dir->path(), false),
                 int(TLHttpDownLoad::Started));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
        const QString other = finished[1][2].toString();
        // The new file must be setup followed by one digit and ".exe", beside the old one.
        QVERIFY2(QRegularExpression(".*/setup[0-9]\\.exe$").match(other).hasMatch(), qPrintable(other));
        QCOMPARE(readAll(other), QByteArray("new"));
        QCOMPARE(readAll(target), QByteArray("old"));
        // One request in all shows the kept case contacted no server.
        QCOMPARE(server.requests().size(), 1);
    }

    void runningUrlIsRefusedAndStoppedOnDestruction()
    {
        HttpTestServer server;
        // The silent route never answers, so the transfer stays running.
        server.setRoute("/slow.bin", HttpTestServer::Route{200, "", false, true, -1, true});
        const QString url = server.url("/slow.bin");
        auto loader = std::make_unique<TLHttpDownLoad>();
        QCOMPARE(loader->downLoad(url, QString(), m_dir->path(), false), int(TLHttpDownLoad::Started));
        QTRY_COMPARE(server.requests().size(), 1);
        // A URL already being fetched is refused whatever the fourth argument is.
        QCOMPARE(loader->downLoad(url, QString(), m_dir->path(), false), int(TLHttpDownLoad::UrlDownloading));
        QCOMPARE(loader->downLoad(url, QString(), m_dir->path(), true), int(TLHttpDownLoad::UrlDownloading));
        QVERIFY(QFile::exists(m_dir->path() + "/slow.bin.temp"));
        // Destroying the loader while the transfer runs must not produce the target file.
        loader.reset();
        QVERIFY(!QFile::exists(m_dir->path() + "/slow.bin"));
    }

    void stopRunningTransfer()
    {
        HttpTestServer server;
        server.setRoute("/slow.bin", HttpTestServer::Route{200, "", false, true, -1, true});
        const QString url = server.url("/slow.bin");
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);
        QSignalSpy errors(&relay, &Relay::error);
        // The silent route sends nothing, so after the stop the ".temp" file must still hold only
        // what was written before.
        writeFile(m_dir->path() + "/slow.bin.temp", "kept");
        loader.downLoad(url, QString(), m_dir->path(), true);
        QTRY_COMPARE(server.requests().size(), 1);
        // The stop request is made by emitting the loader's own signal from the test.
        emit loader.sigToStopDownLoad(url);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished[0][1].toDouble(), -1.0);
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors[0][1].toInt(), -1);
        QCOMPARE(readAll(m_dir->path() + "/slow.bin.temp"), QByteArray("kept"));
    }

    void urlSize_data()
    {
        QTest::addColumn<bool>("sendLength");
        QTest::addColumn<int>("wantSignals");
        QTest::newRow("with length") << true << 1;
        QTest::newRow("without length") << false << 0;
    }
    void urlSize()
    {
        QFETCH(bool, sendLength);
        QFETCH(int, wantSignals);
        HttpTestServer server;
        server.setRoute("/big.bin", HttpTestServer::Route{200, bodyOf(3000), false, sendLength});
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy sizes(&relay, &Relay::urlSize);
        emit loader.sigToGetUrlSize(server.url("/big.bin"));
        QTRY_COMPARE(server.requests().size(), 1);
        // The wait lets a late size signal arrive, so that its absence without a length really
        // means none was sent.
        QTest::qWait(300);
        QCOMPARE(sizes.count(), wantSignals);
        if (wantSignals)
            QCOMPARE(sizes[0][1].toLongLong(), 3000LL);
    }

    // Without a folder a file goes to the private update folder; nothing is
    // created in the home folder.
    void defaultFolderIsTheUpdateFolder()
    {
        HttpTestServer server;
        server.setRoute("/d.txt", HttpTestServer::Route{200, "data"});
        TLHttpDownLoad loader;
        Relay relay(loader);
        QSignalSpy finished(&relay, &Relay::finished);
        const QString folder = RdAppPaths::instance()->updateFolder();
        // The file is removed before and after, so the result does not depend on other runs.
        QFile::remove(folder + "/d.txt");
        QCOMPARE(loader.downLoad(server.url("/d.txt"), QString(), QString(), false), int(TLHttpDownLoad::Started));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished[0][2].toString(), folder + "/d.txt");
        QFile::remove(folder + "/d.txt");
        QVERIFY(!QFileInfo::exists(QDir::homePath() + "/downloadtemp"));
    }

private:
    // Set anew by init before each test function and data row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
