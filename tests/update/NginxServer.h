#pragma once

// nginx serving a directory on 127.0.0.1:<port>, over HTTP or HTTPS, started with a generated
// configuration and stopped with this object (or with the test process: it gets SIGTERM when its
// parent dies). For HTTPS, TestCertificates makes a throw-away authority and what it signed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

// A certificate and its private key, PEM files.
struct TlsIdentity
{
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// A certificate authority generated with openssl for this object's life, and two server
// certificates it signed: one for the address 127.0.0.1, one for another name only.
class TestCertificates
{
public:
    TestCertificates();
    ~TestCertificates();

    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    const std::filesystem::path& CaFile() const { return caFile; }
    const TlsIdentity& Loopback() const { return loopback; }
    const TlsIdentity& OtherName() const { return otherName; }

private:
    std::filesystem::path directory;
    std::filesystem::path caFile;
    TlsIdentity loopback;
    TlsIdentity otherName;
};

// One answered request as nginx logged it.
struct LoggedRequest
{
    unsigned long connection; // nginx's serial number of the connection that carried it
    int status;
    std::string uri; // as the client sent it, escapes included
    bool operator==(const LoggedRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LoggedRequest& request)
{
    return out << "{connection " << request.connection << ", " << request.status << ", " << request.uri
               << "}";
}

class NginxServer
{
public:
    enum class RequestLog
    {
        Off,
        On, // every request is logged (unbuffered) for WaitForLoggedRequests()
    };

    // Plain HTTP.
    NginxServer(const std::filesystem::path& root, uint16_t port, RequestLog log = RequestLog::Off);
    // HTTPS only, presenting `tls`.
    NginxServer(const std::filesystem::path& root, uint16_t port, const TlsIdentity& tls,
                RequestLog log = RequestLog::Off);
    ~NginxServer();

    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // The requests logged so far, in order, once there are `count` of them or `limit` has passed
    // (nginx logs a request after its answer went out, so a client can be done before the line is
    // written); empty unless the log is on.
    std::vector<LoggedRequest>
    WaitForLoggedRequests(std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    void Start(const std::filesystem::path& root, uint16_t port, const TlsIdentity* tls, RequestLog log);

    std::filesystem::path prefix;
    pid_t pid = -1;
};

// True when something accepts connections on 127.0.0.1:port.
bool IsListening(uint16_t port);
