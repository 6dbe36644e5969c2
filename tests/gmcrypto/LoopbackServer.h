#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for download and OCSP tests. Each route
// answers with a status, a body and an optional Location, or stays silent
// until the client gives up. Connections are served one at a time.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class LoopbackServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string location;
        bool silent = false;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool listening() const { return m_listener >= 0; }
    void setRoute(const std::string& path, const Reply& reply);
    std::string url(const std::string& path) const;
    int hits(const std::string& path) const;

private:
    void run();
    void serve(int client);
    std::string readRequestPath(int client) const;
    void drainBody(int client, const std::string& request) const;
    void waitForClose(int client) const;

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_routes;
    std::map<std::string, int> m_hits;
    std::thread m_thread;
};
