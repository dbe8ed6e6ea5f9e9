#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for fault cases: every route answers with a status, a
// body and optionally a fault (cut short, stall, drip). Runs in this process, stops with its object.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer
{
public:
    enum class Fault
    {
        None,
        CutShort, // announce the whole body, send `faultAfter` bytes, close
        Stall,    // announce the whole body, send `faultAfter` bytes, then nothing until the client leaves
        Drip,     // send the body in `dripChunk`-byte pieces, `dripMillis` apart
        Silent,   // read the request, then send nothing at all until the client leaves
        Reset,    // announce the whole body, send `faultAfter` bytes, reset the connection (RST)
        Endless,  // announce no length (unless `announcedLength`), send `body` over and over until the
                  // client leaves
    };

    struct Reply
    {
        int status = 200;
        std::string body;
        Fault fault = Fault::None;
        std::size_t faultAfter = 0;
        std::size_t dripChunk = 1024;
        int dripMillis = 10;
        std::size_t repeat = 1; // without a fault: `body` this many times over, never held whole
        std::optional<uint64_t> announcedLength =
            std::nullopt; // sent as Content-Length instead of the true one
    };

    // Port 0 takes a free port.
    explicit TestHttpServer(uint16_t port = 0);
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Unrouted paths answer 404.
    void Route(const std::string& path, Reply reply);
    void Route(const std::string& path, int status, std::string body);

    uint16_t Port() const { return port; }
    std::string Url(const std::string& path) const;

    // Request paths in arrival order.
    std::vector<std::string> Requests() const;
    int RequestCount(const std::string& path) const;
    // Body bytes the client took of the answers to `path` (those the system accepted for sending).
    std::size_t BodyBytesSent(const std::string& path) const;

    // A port on 127.0.0.1 on which nothing listens (taken and released at once).
    static uint16_t UnusedPort();

private:
    void AcceptLoop();
    void Serve(int fd);
    bool SendAll(int fd, const char* data, std::size_t size);
    bool SendBody(int fd, const std::string& path, const char* data, std::size_t size);
    void WaitUntilClientLeaves(int fd);

    int listenFd = -1;
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::map<std::string, Reply> routes;
    std::vector<std::string> requests;
    std::map<std::string, std::size_t> bodyBytesSent;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

// A reply of `status` with `body`, optionally with a fault after `faultAfter` bytes.
TestHttpServer::Reply Reply(int status, std::string body,
                            TestHttpServer::Fault fault = TestHttpServer::Fault::None,
                            std::size_t faultAfter = 0);

// A port on 127.0.0.1 that never answers a connection attempt, like a server behind a firewall
// that drops packets: a listener whose accept queue is kept full, so the kernel drops new SYNs.
class UnansweredPort
{
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    uint16_t Port() const { return port; }
    std::string Url(const std::string& path) const;

private:
    int listenFd = -1;
    std::vector<int> fillers;
    uint16_t port = 0;
};
