/*
 * Drives RdHttpManager against a local HttpTestServer and checks both sides of one post: what
 * sigPostFinish carried, and what the server recorded. Rows whose path starts with a slash are
 * turned into an address on the test server. Other rows are used as the full address and never
 * reach it.
 */
#include "HttpTestServer.h"
#include "RdHttpManager.h"

#include <QSignalSpy>
#include <QTest>

class TestHttpManager : public QObject
{
    Q_OBJECT
private slots:
    // Every post answers once; only a 2xx answer of acceptable size hands its body on.
    void post_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<HttpTestServer::Route>("route");
        QTest::addColumn<int>("wantRequests");
        QTest::addColumn<QByteArray>("want");
        QTest::newRow("accepted") << "/receiveLog" << HttpTestServer::Route{200, "{\"code\":0}"} << 1
                                  << QByteArray("{\"code\":0}");
        QTest::newRow("server error") << "/receiveLog" << HttpTestServer::Route{500, "{\"code\":0}"} << 1
                                      << QByteArray();
        // One byte over kMaxReplyBytes is refused even though the status is 200.
        QTest::newRow("answer too large")
            << "/receiveLog" << HttpTestServer::Route{200, QByteArray(RdHttpManager::kMaxReplyBytes + 1, 'x')} << 1
            << QByteArray();
        // An empty address and a file: address make no request, yet still finish once with an
        // empty body.
        QTest::newRow("no address") << "" << HttpTestServer::Route{} << 0 << QByteArray();
        QTest::newRow("local file") << "file:///etc/passwd" << HttpTestServer::Route{} << 0 << QByteArray();
    }
    void post()
    {
        QFETCH(QString, path);
        QFETCH(HttpTestServer::Route, route);
        QFETCH(int, wantRequests);
        QFETCH(QByteArray, want);
        HttpTestServer server;
        server.setRoute("/receiveLog", route);
        RdHttpManager poster;
        QSignalSpy finished(&poster, &RdHttpManager::sigPostFinish);
        // A leading slash marks a route on the local server; anything else is passed to setUrl as
        // it stands.
        poster.setUrl(path.startsWith('/') ? server.url(path) : path);
        poster.doPost("{\"a\":1}");
        // wait returns on the first emission; the count check that follows then rules out a second
        // one.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toByteArray(), want);
        QCOMPARE(server.requests().size(), wantRequests);
        // Method, body and content type are checked only for rows that reached the server.
        if (wantRequests) {
            QCOMPARE(server.requests()[0].method, QByteArray("POST"));
            QCOMPARE(server.requests()[0].body, QByteArray("{\"a\":1}"));
            QCOMPARE(server.requests()[0].headers.value("content-type"), QByteArray("application/json"));
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpManager)
#include "tst_httpmanager.moc"
