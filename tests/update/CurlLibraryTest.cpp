// Opening libcurl at run time: a library that is missing or lacks a function gives no table and
// says which; the real one gives every function, and calls through the table reach libcurl with
// their variadic arguments intact.

#include "update/CurlLibrary.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

TEST(CurlLibrary, UnusableLibraryGivesNoTableAndSaysWhy)
{
    struct Case
    {
        const char* soname;
        const char* named; // what the error must name
    };
    const Case cases[] = {
        {.soname = "libcurl-runeva-absent.so.4", .named = "libcurl-runeva-absent.so.4"},
        // A real library without libcurl's functions: the first one looked up is missing.
        {.soname = "libm.so.6", .named = "curl_global_init"},
    };
    for (const Case& c : cases)
    {
        const CurlLoadResult loaded = LoadCurlLibrary(c.soname);
        EXPECT_FALSE(loaded.library.has_value()) << c.soname;
        EXPECT_NE(loaded.error.find(c.named), std::string::npos) << c.soname << ": " << loaded.error;
        EXPECT_NE(loaded.error.find(c.soname), std::string::npos) << loaded.error;
    }
}

TEST(CurlLibrary, RealLibrarySetsEveryEntry)
{
    const CurlLoadResult loaded = LoadCurlLibrary("libcurl.so.4");
    ASSERT_TRUE(loaded.library.has_value()) << loaded.error;
    const CurlLibrary& curl = *loaded.library;
    EXPECT_NE(curl.global_init, nullptr);
    EXPECT_NE(curl.easy_init, nullptr);
    EXPECT_NE(curl.easy_setopt, nullptr);
    EXPECT_NE(curl.easy_perform, nullptr);
    EXPECT_NE(curl.easy_getinfo, nullptr);
    EXPECT_NE(curl.easy_cleanup, nullptr);
    EXPECT_NE(curl.easy_strerror, nullptr);
}

TEST(CurlLibrary, SharedLibraryCallsReachLibcurl)
{
    const CurlLibrary* const shared = SharedCurlLibrary();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(SharedCurlLibrary(), shared); // loaded once
    const CurlLibrary& curl = *shared;
    EXPECT_STRNE(curl.easy_strerror(CURLE_OK), curl.easy_strerror(CURLE_COULDNT_CONNECT));

    CURL* handle = curl.easy_init();
    ASSERT_NE(handle, nullptr);
    // libcurl judges the variadic value: a known protocol list is taken, an unknown one refused.
    EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"), CURLE_OK);
    EXPECT_NE(curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "no-such-protocol"), CURLE_OK);
    EXPECT_EQ(curl.easy_setopt(handle, static_cast<CURLoption>(9999), 1L), CURLE_UNKNOWN_OPTION);
    long status = -1;
    EXPECT_EQ(curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
    EXPECT_EQ(status, 0); // nothing was asked yet
    curl.easy_cleanup(handle);
}

} // namespace
