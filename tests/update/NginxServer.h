#pragma once

// nginx serving a directory on 127.0.0.1:<port>, over HTTP or HTTPS, started with a generated
// configuration and stopped with this object (or with the test process: it gets SIGTERM when its
// parent dies). For HTTPS, TestCertificates makes a throw-away authority and what it signed.

#include <cstdint>
#include <filesystem>
#include <sys/types.h>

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

class NginxServer
{
public:
    // Plain HTTP.
    NginxServer(const std::filesystem::path& root, uint16_t port);
    // HTTPS only, presenting `tls`.
    NginxServer(const std::filesystem::path& root, uint16_t port, const TlsIdentity& tls);
    ~NginxServer();

    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

private:
    void Start(const std::filesystem::path& root, uint16_t port, const TlsIdentity* tls);

    std::filesystem::path prefix;
    pid_t pid = -1;
};

// True when something accepts connections on 127.0.0.1:port.
bool IsListening(uint16_t port);
