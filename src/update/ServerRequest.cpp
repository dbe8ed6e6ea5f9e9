#include "update/ServerRequest.h"

#include "core/Running.h"
#include "core/StderrLine.h"
#include "update/CurlLibrary.h"

#include <curl/curl.h>
#include <system_error>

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

std::size_t WriteToString(char* data, std::size_t size, std::size_t nmemb, void* answer)
{
    const std::size_t n = size * nmemb;
    ListAnswer& to = *static_cast<ListAnswer*>(answer);
    // Anything but n ends the transfer with a write error.
    if (n > to.limit - to.body.size())
    {
        to.longerThanLimit = true;
        return 0;
    }
    to.body.append(data, n);
    return n;
}

void ApplyTransferLimits(const CurlLibrary& curl, void* curlHandle)
{
    CURL* handle = static_cast<CURL*>(curlHandle);
    const RequestSettings settings = RequestSettingsHook::Current();
    // The launcher runs what it downloads: nothing but HTTP(S) may carry it.
    curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A server that drops packets fails the request instead of holding it for libcurl's 300 s.
    curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings.connectSeconds);
    // A transfer under 1 byte/s for the stall time fails instead of waiting forever.
    curl.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
    curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopped);
    curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (!settings.caFile.empty())
        curl.easy_setopt(handle, CURLOPT_CAINFO, settings.caFile.c_str()); // libcurl keeps a copy
}

bool PerformListRequest(const std::string& url, std::string& body, std::size_t limit)
{
    body.clear();
    ListAnswer answer{body, limit};
    const CurlLibrary* const loaded = SharedCurlLibrary();
    if (loaded == nullptr)
    {
        ReportFailedRequest(url, "libcurl is not loaded");
        return false;
    }
    const CurlLibrary& curl = *loaded;
    CURL* handle = curl.easy_init();
    if (handle == nullptr)
    {
        ReportFailedRequest(url, "libcurl made no handle");
        return false;
    }
    curl.easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToString);
    curl.easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    ApplyTransferLimits(curl, handle);
    const CURLcode result = curl.easy_perform(handle);
    long status = 0;
    curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    std::string why;
    // An error page is no answer. A request ended by the stop failed no one: nothing to report.
    if (status >= 400)
        why = "HTTP status " + std::to_string(status);
    else if (answer.longerThanLimit)
        why = "the answer is longer than " + std::to_string(limit) + " bytes";
    else if (result != CURLE_OK && isRunning.load() != 0)
        why = TransferErrorText(curl, handle, result);
    curl.easy_cleanup(handle);
    if (!why.empty())
        ReportFailedRequest(url, why);
    return result == CURLE_OK && status < 400;
}

std::string_view RequestPathOf(std::string_view url) noexcept
{
    const std::size_t scheme = url.find("://");
    const std::size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t path = url.find_first_of("/?#", authority);
    if (path == std::string_view::npos || url[path] != '/')
        return "/";
    return url.substr(path, url.find('#', path) - path);
}

void ReportFailedRequest(std::string_view url, std::string_view why)
{
    std::string line = "GET ";
    line += RequestPathOf(url);
    line += " failed: ";
    line += why;
    WriteLineToStderr(std::move(line));
}

std::string TransferErrorText(const CurlLibrary& curl, void* curlHandle, int result)
{
    std::string text = curl.easy_strerror(static_cast<CURLcode>(result));
    long systemError = 0;
    if (curl.easy_getinfo(static_cast<CURL*>(curlHandle), CURLINFO_OS_ERRNO, &systemError) == CURLE_OK &&
        systemError != 0)
    {
        text += " (";
        text += std::generic_category().message(static_cast<int>(systemError));
        text += ')';
    }
    return text;
}
