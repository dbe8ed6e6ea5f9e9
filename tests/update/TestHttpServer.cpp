#include "TestHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Reason phrase for the status line; a status not listed gets the generic text.
const char* StatusText(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

TestHttpServer::TestHttpServer(uint16_t wantedPort)
{
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        throw std::runtime_error("socket failed");
    // SO_REUSEADDR lets a fixed wantedPort be bound again while an earlier connection on it is in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = Loopback(wantedPort);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 64) != 0)
    {
        ::close(listenFd);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(wantedPort));
    }
    // Reads back the port actually bound, which the system picks when wantedPort is 0.
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    // Started last, once listenFd and port are set, because AcceptLoop uses them.
    acceptor = std::thread([this]() { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    // The acceptor is joined first so no connection thread is added while the list is walked
    // without the lock.
    stopping.store(true);
    acceptor.join();
    for (std::thread& connection : connections)
        connection.join();
    ::close(listenFd);
}

void TestHttpServer::Route(const std::string& path, Reply reply)
{
    std::lock_guard lock(mutex);
    // A later call for the same path replaces the earlier reply; paths match the request target
    // exactly, query included.
    routes[path] = std::move(reply);
}

void TestHttpServer::Route(const std::string& path, int status, std::string body)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    Route(path, std::move(reply));
}

std::string TestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::vector<std::string> TestHttpServer::Requests() const
{
    std::lock_guard lock(mutex);
    return requests;
}

int TestHttpServer::RequestCount(const std::string& path) const
{
    std::lock_guard lock(mutex);
    // Counts exact matches of the recorded target, so a path with a query string counts
    // separately.
    return static_cast<int>(std::count(requests.begin(), requests.end(), path));
}

std::size_t TestHttpServer::BodyBytesSent(const std::string& path) const
{
    std::lock_guard lock(mutex);
    const auto it = bodyBytesSent.find(path);
    // Zero for a path that never had body bytes sent.
    return it == bodyBytesSent.end() ? 0 : it->second;
}

uint16_t TestHttpServer::UnusedPort()
{
    // Binding port 0 lets the system pick a free port; the socket is closed before returning, so
    // nothing holds the port afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void TestHttpServer::AcceptLoop()
{
    while (!stopping.load())
    {
        pollfd p{listenFd, POLLIN, 0};
        // The 20 ms timeout lets the loop see stopping without a connection arriving.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex);
        // Appended under the mutex; each thread closes its socket once Serve returns.
        connections.emplace_back(
            [this, fd]()
            {
                Serve(fd);
                ::close(fd);
            });
    }
}

bool TestHttpServer::SendAll(int fd, const char* data, std::size_t size)
{
    // Handles partial sends and waits for writability in 20 ms steps, so a client that stops
    // reading cannot block shutdown. MSG_NOSIGNAL turns a closed peer into an error return instead
    // of SIGPIPE.
    while (size > 0)
    {
        pollfd p{fd, POLLOUT, 0};
        if (stopping.load())
            return false;
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool TestHttpServer::SendBody(int fd, const std::string& path, const char* data, std::size_t size)
{
    if (!SendAll(fd, data, size))
        return false;
    std::lock_guard lock(mutex);
    // Only bytes SendAll fully delivered are counted; a failed call adds nothing.
    bodyBytesSent[path] += size;
    return true;
}

void TestHttpServer::WaitUntilClientLeaves(int fd)
{
    // Nothing more until the client gives up (or the server stops).
    char buffer[4096];
    // Reads and drops whatever the client sends until recv reports close or error.
    while (!stopping.load())
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

void TestHttpServer::Serve(int fd)
{
    // Read the request head (bounded) and take the path of its first line.
    std::string head;
    char buffer[4096];
    // Reads until the blank line ending the head or until 64 KiB, whichever comes first; anything
    // after the head is ignored.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536)
    {
        if (stopping.load())
            return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    // The path lies between the first two spaces: "GET /a.pak HTTP/1.1" gives "/a.pak". A head
    // without two spaces gets no answer at all.
    const std::size_t firstSpace = head.find(' ');
    const std::size_t secondSpace = head.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return;
    const std::string path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);

    Reply reply;
    {
        std::lock_guard lock(mutex);
        // Recorded before the route lookup, so unrouted requests are counted too.
        requests.push_back(path);
        auto it = routes.find(path);
        if (it != routes.end())
            reply = it->second;
        else
        {
            reply.status = 404;
            reply.body = "<html><body>404 Not Found</body></html>";
        }
    }

    // Sends nothing, not even a header.
    if (reply.fault == Fault::Silent)
    {
        WaitUntilClientLeaves(fd);
        return;
    }
    // repeat applies to Fault::None only; every fault sends the body at most once.
    const std::size_t repeat = reply.fault == Fault::None ? reply.repeat : 1;
    std::string header = "HTTP/1.1 " + std::to_string(reply.status) + " " + StatusText(reply.status) + "\r\n";
    // Content-Length is the announced value when set, else body size times repeat: a 4-byte body
    // repeated 3 times announces 12. An Endless reply with no announced length gets no
    // Content-Length, so only the closing connection ends it.
    if (reply.announcedLength || reply.fault != Fault::Endless)
        header +=
            "Content-Length: " + std::to_string(reply.announcedLength.value_or(reply.body.size() * repeat)) +
            "\r\n";
    header += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    if (!SendAll(fd, header.data(), header.size()))
        return;
    const std::string& body = reply.body;
    switch (reply.fault)
    {
    case Fault::None:
        for (std::size_t i = 0; i < repeat; ++i)
            if (!SendBody(fd, path, body.data(), body.size()))
                return;
        break;
    // Sends at most faultAfter bytes after a header announcing more, then closes normally through
    // the shutdown below.
    case Fault::CutShort:
        SendBody(fd, path, body.data(), std::min(reply.faultAfter, body.size()));
        break;
    // Sends the first faultAfter bytes, then holds the connection open with nothing more until the
    // client leaves.
    case Fault::Stall:
        if (!SendBody(fd, path, body.data(), std::min(reply.faultAfter, body.size())))
            return;
        WaitUntilClientLeaves(fd);
        return;
    case Fault::Silent:
        break;
    case Fault::Reset:
    {
        // These bytes go through SendAll, so they are not added to the body byte count.
        if (!SendAll(fd, body.data(), std::min(reply.faultAfter, body.size())))
            return;
        // A zero linger time makes the close that follows send RST instead of FIN.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        // Returns without shutdown; the close after Serve then resets the connection.
        return;
    }
    case Fault::Endless:
        // Repeats the body until a send fails or the server stops; an empty body sends no body
        // bytes.
        while (!body.empty() && SendBody(fd, path, body.data(), body.size()))
        {
        }
        return;
    case Fault::Drip:
        // Sends dripChunk bytes, then pauses dripMillis: a 10-byte body with dripChunk 4 goes out
        // as 4, 4 and 2 bytes.
        for (std::size_t at = 0; at < body.size() && !stopping.load(); at += reply.dripChunk)
        {
            if (!SendBody(fd, path, body.data() + at, std::min(reply.dripChunk, body.size() - at)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripMillis));
        }
        break;
    }
    // Let the client read everything before the connection closes.
    ::shutdown(fd, SHUT_WR);
}

// Builds a reply with a fault; repeat, announcedLength and the drip settings keep their defaults.
TestHttpServer::Reply Reply(int status, std::string body, TestHttpServer::Fault fault, std::size_t faultAfter)
{
    TestHttpServer::Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.fault = fault;
    reply.faultAfter = faultAfter;
    return reply;
}

UnansweredPort::UnansweredPort()
{
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 0) != 0)
    {
        if (listenFd >= 0)
            ::close(listenFd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    // A backlog of 0 still queues one connection; a few more attempts make sure the queue is full.
    for (int i = 0; i < 3; ++i)
    {
        // Nonblocking, so connect returns at once instead of waiting for a connection never
        // accepted; the sockets stay open in fillers to keep the queue full.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

UnansweredPort::~UnansweredPort()
{
    // The fillers are closed before the listener whose queue they occupy.
    for (int fd : fillers)
        ::close(fd);
    ::close(listenFd);
}

std::string UnansweredPort::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}
