#pragma once

// libcurl, opened on the first request instead of at program start. The launcher links no libcurl:
// the dynamic loader would otherwise map and relocate libcurl's whole tree of TLS, Kerberos and
// LDAP libraries before `main`, which nothing needs until the update engine's first request.
// The types and constants still come from libcurl's header.

#include <curl/curl.h>
#include <optional>
#include <string>

// The libcurl functions the update engine calls, with libcurl's own signatures (the option and
// information calls are variadic, as in the header).
struct CurlLibrary
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
};

// What opening a library for the table gave: the table with every entry set, or no table and why.
struct CurlLoadResult
{
    std::optional<CurlLibrary> library;
    std::string error; // names the library and, for a missing function, the function
};

// Opens `soname` (RTLD_NOW, RTLD_LOCAL) and resolves every function of the table. An opened
// library is never closed: the functions stay valid for the process's life. Initialises nothing.
CurlLoadResult LoadCurlLibrary(const char* soname);

// The process's libcurl: loaded and globally initialised by the first call, from any thread. Null
// when it cannot be loaded or initialised; the first call then writes one line saying why, and
// every request fails as a failed request.
const CurlLibrary* SharedCurlLibrary();
