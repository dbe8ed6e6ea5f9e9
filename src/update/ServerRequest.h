#pragma once

// Requests to the download server through libcurl's easy interface, one handle per request.

#include <cstddef>
#include <string>

// libcurl write callback of the list requests: appends the block to the std::string `body`.
std::size_t WriteToString(char* data, std::size_t size, std::size_t nmemb, void* body);

// GET `url` into `body`. False when the transfer failed, was ended because the launcher is
// stopping, or the server answered 400 or above.
bool PerformListRequest(const std::string& url, std::string& body);

// Settings every request shares: HTTP and HTTPS only (redirects are not followed), no signals,
// a bounded connect time, the stall limit, and an end within about a second once `isRunning`
// is 0, also while nothing arrives.
void ApplyTransferLimits(void* curlHandle);

// Makes sure libcurl's process-wide state is set up once, before the first handle.
void EnsureCurlInitialised();

// What only the tests change, reached through their access class.
class RequestTestSettings
{
    friend struct RequestTestSettingsAccess;

    // A PEM file of the certificate authorities that requests trust instead of the system's
    // store; empty, the default, keeps the system's store. Certificates are verified either way.
    static void SetTrustedCaFile(const std::string& path);
};

namespace update_testing
{
// Seconds below 1 byte/s after which a transfer fails (60 by default).
void SetStallSeconds(long seconds);
// Seconds a connection may take to be made, TLS included (30 by default).
void SetConnectSeconds(long seconds);
} // namespace update_testing
