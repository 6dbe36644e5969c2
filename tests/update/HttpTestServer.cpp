#include "HttpTestServer.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Hands out connections only after the TLS handshake has started.
class TlsServer : public QTcpServer
{
public:
    TlsServer(const QSslCertificate& certificate, const QSslKey& key)
        : m_certificate(certificate)
        , m_key(key)
    {
    }

protected:
    // Calling addPendingConnection ourselves is what makes nextPendingConnection return this
    // QSslSocket rather than a plain socket. Later reads on it yield decrypted data.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        // If the descriptor cannot be adopted, the connection is dropped and nothing is queued.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Cuts the body into 1000-byte chunks, each prefixed by its size in hex. A 5000-byte body gives
// five chunks of "3e8\r\n" plus data plus "\r\n" (1007 bytes each), then "0\r\n\r\n", for 5040
// coded bytes. An empty body gives only the terminator.
QByteArray chunkedCoding(const QByteArray& body)
{
    const int kChunk = 1000;
    QByteArray coded;
    for (int at = 0; at < body.size(); at += kChunk) {
        const QByteArray chunk = body.mid(at, kChunk);
        coded += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return coded + "0\r\n\r\n";
}

} // namespace

HttpTestServer::HttpTestServer()
    : HttpTestServer(std::make_unique<QTcpServer>(), "http")
{
}

HttpTestServer::HttpTestServer(const QSslCertificate& certificate, const QSslKey& key)
    : HttpTestServer(std::make_unique<TlsServer>(certificate, key), "https")
{
}

HttpTestServer::HttpTestServer(std::unique_ptr<QTcpServer> server, const char* scheme)
    : m_scheme(scheme)
    , m_server(std::move(server))
{
    // No port is given, so a free one is chosen; base() reads it back from serverPort.
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server.get(), &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

QString HttpTestServer::base() const
{
    return QString("%1://127.0.0.1:%2").arg(QLatin1String(m_scheme)).arg(m_server->serverPort());
}

QString HttpTestServer::url(const QString& path) const
{
    return base() + path;
}

void HttpTestServer::setRoute(const QByteArray& path, const Route& route)
{
    // A path that is already present has its route replaced, so a test can change the answer
    // between requests.
    m_routes.insert(path, route);
}

void HttpTestServer::onNewConnection()
{
    // One newConnection signal may stand for several connections, so every pending one is taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] {
            m_pending.remove(socket);
            m_connections.remove(socket);
        });
        m_connections.insert(socket, m_accepted++);
    }
}

void HttpTestServer::onReadyRead(QTcpSocket* socket)
{
    // The buffer is created on the first read and kept across calls until a whole request is in
    // it.
    QByteArray& data = m_pending[socket];
    data += socket->readAll();
    const int headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    // Splitting on '\n' leaves a trailing '\r' on each line, which trimmed() removes. For "GET
    // /a.bin?v=2 HTTP/1.1", the method is "GET" and the path is "/a.bin?v=2".
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    // Header names are lower-cased, so lookups use "range" and "content-length". Lines with no
    // colon, or a colon in first place, are skipped. A repeated name keeps its last value.
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or non-numeric length counts as 0, so a GET is complete as soon as its head is.
    const int length = request.headers.value("content-length").toInt();
    if (data.size() < headerEnd + 4 + length)
        return;
    request.body = data.mid(headerEnd + 4, length);
    request.connection = m_connections.value(socket, -1);
    // Only the consumed bytes are removed; any bytes of a following request stay in the buffer.
    data.remove(0, headerEnd + 4 + length);
    m_requests << request;
    answer(socket, request);
}

void HttpTestServer::answer(QTcpSocket* socket, const Request& request)
{
    // A path with no route gets a 404 whose body is "missing".
    const Route route = m_routes.value(request.path, Route{404, "missing"});
    // The request is already recorded; no reply is ever written for it.
    if (route.silent)
        return;
    int status = route.status;
    QByteArray body = route.body;
    const QByteArray range = request.headers.value("range");
    // Only the start of the range is used. For "bytes=1000-", the '-' is at index 11, so mid(6, 5)
    // gives "1000", and the reply is 206 with the body from byte 1000 on.
    if (route.honourRange && range.startsWith("bytes=")) {
        const int from = range.mid(6, range.indexOf('-') - 6).toInt();
        status = 206;
        body = body.mid(from);
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    if (!route.keepAlive)
        head += "Connection: close\r\n";
    // Chunked coding wins over sendLength. With neither, only closing the connection marks the
    // body's end.
    if (route.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (route.sendLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    const QByteArray payload = route.chunked ? chunkedCoding(body) : body;
    socket->write(head + "\r\n");
    socket->write(route.cutAfter >= 0 ? payload.left(route.cutAfter) : payload);
    // Closing after a cut is what tells the client the body has ended early.
    if (!route.keepAlive || route.cutAfter >= 0)
        socket->disconnectFromHost();
}
