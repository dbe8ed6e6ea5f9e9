#pragma once

// One libcurl easy handle kept for a run of file requests. libcurl keeps a handle's connection
// (and its TLS session) open after a transfer and takes it again for the next request to the same
// server, so every file after the first costs no TCP or TLS handshake.

#include "update/CurlLibrary.h"

// Not thread-safe, like the handle it holds: one request at a time.
class FileConnection
{
public:
    FileConnection() = default;
    ~FileConnection();
    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;

    // The handle for the next request; made on first use with the transfer limits, which hold for
    // every request on it. Each request sets all the options of its own (address, output, size
    // limit, buffer size) every time, so nothing of the last request carries over. Null when
    // libcurl cannot be loaded or cannot make one.
    CURL* Prepare();

    // The libcurl the handle was made with; valid once `Prepare` gave a handle.
    const CurlLibrary& Curl() const { return *curl; }

private:
    const CurlLibrary* curl = nullptr;
    CURL* handle = nullptr;
};
