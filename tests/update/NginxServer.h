#pragma once

// nginx serving a directory on 127.0.0.1:<port>, started with a generated configuration and
// stopped with this object (or with the test process: it gets SIGTERM when its parent dies).

#include <cstdint>
#include <filesystem>

#include <sys/types.h>

class NginxServer
{
public:
    NginxServer(const std::filesystem::path& root, uint16_t port);
    ~NginxServer();

    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

private:
    std::filesystem::path prefix;
    pid_t pid = -1;
};

// True when something accepts connections on 127.0.0.1:port.
bool IsListening(uint16_t port);
