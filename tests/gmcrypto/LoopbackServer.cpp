#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// This 50 ms poll slice bounds how long the accept loop and waitForClose take to notice m_stop.
const int kPollMs = 50;
const int kRequestWaitMs = 2000;

bool readable(int fd, int timeoutMs)
{
    pollfd p = {fd, POLLIN, 0};
    // Returns true only when data or a connection arrives within the timeout; a timeout and an
    // error both return false.
    return poll(&p, 1, timeoutMs) > 0;
}

void sendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE. An error or a
        // zero-byte send gives up on the rest of the data.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

LoopbackServer::LoopbackServer()
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the zero-filled address is 0, so the kernel picks a free port, which getsockname
    // then reads back.
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listener, 8) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listener >= 0)
            close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&LoopbackServer::run, this);
}

LoopbackServer::~LoopbackServer()
{
    // run checks the flag after each poll slice, so join waits about one 50 ms slice plus any
    // client being served.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
}

void LoopbackServer::setRoute(const std::string& path, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = reply;
}

std::string LoopbackServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int LoopbackServer::hits(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

void LoopbackServer::run()
{
    while (!m_stop) {
        if (!readable(m_listener, kPollMs))
            continue;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        serve(client);
        close(client);
    }
}

std::string LoopbackServer::readRequestPath(int client) const
{
    std::string request;
    char buffer[1024];
    // The blank line ends the headers, and the 16384-byte cap stops endless headers from growing
    // the buffer. A timeout or a closed peer gives an empty path, which serve still counts and
    // routes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        if (!readable(client, kRequestWaitMs))
            return std::string();
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::string();
        request.append(buffer, static_cast<size_t>(n));
    }
    drainBody(client, request);
    // "GET /path HTTP/1.1"
    const size_t start = request.find(' ');
    // For "GET /a HTTP/1.1", start is 3 and end is 6, so substr(4, 2) returns "/a".
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    return end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
}

// Reads a POST body to its Content-Length, so closing never resets the
// connection before the client has read the answer.
void LoopbackServer::drainBody(int client, const std::string& request) const
{
    const size_t headerEnd = request.find("\r\n\r\n");
    const size_t field = request.find("Content-Length:");
    if (headerEnd == std::string::npos || field == std::string::npos || field > headerEnd)
        return;
    // 15 is the length of "Content-Length:", and the header name is matched case-sensitively. Body
    // bytes that arrived together with the headers already count as received.
    const size_t length = std::strtoul(request.c_str() + field + 15, nullptr, 10);
    size_t received = request.size() - headerEnd - 4;
    char buffer[1024];
    // A body of 65536 bytes or more is not drained.
    while (received < length && length < 65536 && readable(client, kRequestWaitMs)) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received += static_cast<size_t>(n);
    }
}

void LoopbackServer::waitForClose(int client) const
{
    char buffer[256];
    while (!m_stop) {
        // A poll timeout only loops back to recheck m_stop; the wait ends once recv reports a
        // close or an error.
        if (readable(client, kPollMs) && recv(client, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

void LoopbackServer::serve(int client)
{
    const std::string path = readRequestPath(client);
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_hits[path];
        const auto it = m_routes.find(path);
        // A path with no route gets a 404.
        reply = it == m_routes.end() ? Reply{404, "not found", std::string(), false} : it->second;
    }
    if (reply.silent) {
        waitForClose(client);
        return;
    }
    // Content-Length tells the client where the body ends, and Connection: close matches the close
    // that follows each reply.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nContent-Length: "
        + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
    if (!reply.location.empty())
        head += "Location: " + reply.location + "\r\n";
    sendAll(client, head + "\r\n" + reply.body);
}
