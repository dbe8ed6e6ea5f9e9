#pragma once

// Requests to the download server through libcurl's easy interface: a handle of its own for each list
// request (the download stage keeps one for all its files, see FileConnection.h).

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

struct CurlLibrary;

// The limits and trust of every request.
struct RequestSettings
{
    long connectSeconds = 30; // to make a connection, TLS included
    long stallSeconds = 60;   // below 1 byte/s for this long fails a transfer
    std::string caFile;       // PEM authorities trusted instead of the system's store; empty: the store
    // Longest answers taken; a longer one fails its request.
    std::size_t versionAnswerLimit = 4 * 1024;
    std::size_t listAnswerLimit = std::size_t{256} * 1024 * 1024; // the patch list and the delete list
};

// What a list request collects: the answer, never more than `limit` bytes of it.
struct ListAnswer
{
    std::string& body;
    std::size_t limit;
    bool longerThanLimit = false; // the transfer was ended for a longer answer
};

// libcurl write callback of the list requests: appends the block to the `ListAnswer`'s body, or
// ends the transfer when the body would grow past its limit.
std::size_t WriteToString(char* data, std::size_t size, std::size_t nmemb, void* answer);

// GET `url` into `body`. False when the transfer failed, was ended because the launcher is
// stopping, the answer is longer than `limit`, or the server answered 400 or above; every such
// failure but the stop writes one line naming it (ReportFailedRequest).
bool PerformListRequest(const std::string& url, std::string& body,
                        std::size_t limit = RequestSettings{}.listAnswerLimit);

// The part of `url` that names a request in messages: its path (and query) below the server's
// address, "/" when it has none. Scheme, host and port stay out of every line: the base address is
// compiled in enciphered so that it is not read from the program so easily.
std::string_view RequestPathOf(std::string_view url) noexcept;

// One line for a failed request or attempt: "GET <request path> failed: <why>".
void ReportFailedRequest(std::string_view url, std::string_view why);

// Why a transfer failed as a text: libcurl's words for `result`, with the system's error when it
// gave one (refused connections, resets). Names no address.
std::string TransferErrorText(const CurlLibrary& curl, void* curlHandle, int result);

// Settings every request shares: HTTP and HTTPS only (redirects are not followed), no signals,
// a bounded connect time, the stall limit, and an end within about a second once `isRunning`
// is 0, also while nothing arrives.
void ApplyTransferLimits(const CurlLibrary& curl, void* curlHandle);

// Holds the settings requests are made with: the defaults above in the launcher. `Set` is defined
// only by the tests' support library, the one place that declares the access struct, so nothing
// the launcher links can change them.
class RequestSettingsHook
{
public:
    static RequestSettings Current();

private:
    friend struct RequestSettingsAccess;
    static void Set(RequestSettings next);

    static std::mutex mutex;
    static RequestSettings settings;
};
