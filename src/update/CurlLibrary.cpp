/*
 * Opens libcurl at run time with dlopen and fills a table of its function pointers.
 * LoadCurlLibrary returns the table only when every function resolves; otherwise it returns an
 * error naming the library and the missing function. SharedCurlLibrary builds one table, globally
 * initialised, inside a function-local static, so the load and the init run once, and the later
 * calls (or a failed first one) reuse that result without trying again.
 */
#include "update/CurlLibrary.h"

#include "core/StderrLine.h"

#include <dlfcn.h>

namespace
{
// libcurl's ABI soname: every libcurl 7.x and 8.x keeps these functions under it.
constexpr const char* kCurlSoname = "libcurl.so.4";

template <typename Function>
bool Resolve(void* library, const char* soname, const char* name, Function& to, std::string& error)
{
    // Clears any earlier error, so the message read after a failed dlsym belongs to this lookup.
    dlerror();
    void* const address = dlsym(library, name);
    if (address == nullptr)
    {
        const char* const why = dlerror();
        // For example: "libcurl.so.4 has no curl_easy_init: " followed by the loader's reason.
        error = std::string(soname) + " has no " + name + (why != nullptr ? std::string(": ") + why : "");
        return false;
    }
    to = reinterpret_cast<Function>(address);
    return true;
}
} // namespace

CurlLoadResult LoadCurlLibrary(const char* soname)
{
    CurlLoadResult result;
    void* const library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* const why = dlerror();
        result.error = std::string("cannot load ") + soname + ": " + (why != nullptr ? why : "unknown error");
        return result;
    }
    CurlLibrary table;
    std::string& error = result.error;
    // The && chain stops at the first missing function, so error names that one. The table is
    // copied into the result only when all seven resolve.
    if (Resolve(library, soname, "curl_global_init", table.global_init, error) &&
        Resolve(library, soname, "curl_easy_init", table.easy_init, error) &&
        Resolve(library, soname, "curl_easy_setopt", table.easy_setopt, error) &&
        Resolve(library, soname, "curl_easy_perform", table.easy_perform, error) &&
        Resolve(library, soname, "curl_easy_getinfo", table.easy_getinfo, error) &&
        Resolve(library, soname, "curl_easy_cleanup", table.easy_cleanup, error) &&
        Resolve(library, soname, "curl_easy_strerror", table.easy_strerror, error))
        result.library = table;
    return result;
}

const CurlLibrary* SharedCurlLibrary()
{
    // Thread-safe first use; the stage threads that come later only read the table.
    static const std::optional<CurlLibrary> shared = []() -> std::optional<CurlLibrary>
    {
        CurlLoadResult loaded = LoadCurlLibrary(kCurlSoname);
        if (!loaded.library)
        {
            WriteLineToStderr("update: " + loaded.error);
            return std::nullopt;
        }
        // The global init runs once, here; if it fails, every later call returns null.
        if (const CURLcode result = loaded.library->global_init(CURL_GLOBAL_DEFAULT); result != CURLE_OK)
        {
            WriteLineToStderr(std::string("update: cannot initialise ") + kCurlSoname + ": " +
                              loaded.library->easy_strerror(result));
            return std::nullopt;
        }
        return loaded.library;
    }();
    // The pointer refers into the static optional, so it stays valid for the process's life.
    return shared ? &*shared : nullptr;
}
