#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QMetaType>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 served by the test's own event loop, over
// TLS when it is given a certificate and key. Each
// path answers with a fixed body; it can honour Range requests, leave out the
// length, send the body in chunks, keep the connection for the next request,
// or close the connection after part of the body. Requests are recorded with
// their headers, bodies and the connection they came on.
class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        bool honourRange = false;
        bool sendLength = true;
        // When >= 0, only this many bytes of the body are sent before closing.
        int cutAfter = -1;
        // Never answers; the connection stays open until the client leaves.
        bool silent = false;
        // Chunked transfer coding, without a length; cutAfter counts coded bytes.
        bool chunked = false;
        // The connection stays open for further requests unless the body is cut.
        bool keepAlive = false;
    };
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
        // Connections are numbered from 0 in the order they were accepted.
        int connection = -1;
    };

    HttpTestServer();
    HttpTestServer(const QSslCertificate& certificate, const QSslKey& key);

    QString url(const QString& path) const;
    QString base() const;
    void setRoute(const QByteArray& path, const Route& route);
    QList<Request> requests() const { return m_requests; }

private:
    HttpTestServer(std::unique_ptr<QTcpServer> server, const char* scheme);
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QMap<QByteArray, Route> m_routes;
    QMap<QTcpSocket*, QByteArray> m_pending;
    QMap<QTcpSocket*, int> m_connections;
    int m_accepted = 0;
    QList<Request> m_requests;
    const char* m_scheme = "http";
    // Last, so its sockets go before the tables they update.
    std::unique_ptr<QTcpServer> m_server;
};

Q_DECLARE_METATYPE(HttpTestServer::Route)
