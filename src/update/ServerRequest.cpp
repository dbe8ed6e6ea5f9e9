#include "update/ServerRequest.h"

#include "core/Running.h"

#include <curl/curl.h>

namespace
{
// libcurl calls this at least about once a second, also while connecting or while nothing
// arrives, so a stopping launcher never waits for a silent server.
int AbortWhenStopped(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return isRunning.load() == 0 ? 1 : 0;
}
} // namespace

std::mutex RequestSettingsHook::mutex;
RequestSettings RequestSettingsHook::settings;

RequestSettings RequestSettingsHook::Current()
{
    std::lock_guard lock(mutex);
    return settings;
}

void EnsureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t WriteToString(char* data, std::size_t size, std::size_t nmemb, void* answer)
{
    const std::size_t n = size * nmemb;
    ListAnswer& to = *static_cast<ListAnswer*>(answer);
    // Anything but n ends the transfer with a write error.
    if (n > to.limit - to.body.size())
        return 0;
    to.body.append(data, n);
    return n;
}

void ApplyTransferLimits(void* curlHandle)
{
    CURL* handle = static_cast<CURL*>(curlHandle);
    const RequestSettings settings = RequestSettingsHook::Current();
    // The launcher runs what it downloads: nothing but HTTP(S) may carry it.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A server that drops packets fails the request instead of holding it for libcurl's 300 s.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings.connectSeconds);
    // A transfer under 1 byte/s for the stall time fails instead of waiting forever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopped);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (!settings.caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, settings.caFile.c_str()); // libcurl keeps a copy
}

bool PerformListRequest(const std::string& url, std::string& body, std::size_t limit)
{
    body.clear();
    ListAnswer answer{body, limit};
    EnsureCurlInitialised();
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
        return false;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToString);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    ApplyTransferLimits(handle);
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    // An error page is no answer.
    return result == CURLE_OK && status < 400;
}
