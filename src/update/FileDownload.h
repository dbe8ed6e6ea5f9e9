#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <xxhash.h>

// The working directory as a download stage began, which its messages name. The calls name each
// file relative to it: the kernel then looks up the file's own path only, not the whole one.
struct StageDirectory
{
    std::filesystem::path path; // empty when it could not be read
    int error = 0;              // errno of that

    static StageDirectory Current();
};

// What the write callback of one download attempt works with; lives for that attempt.
struct DownloadContext
{
    XXH64_state_t* hash;                 // running XXH64 of the received bytes, seed 0
    std::FILE* file;                     // the attempt's output
    std::atomic<uint64_t>& downloaded;   // bytes of attempts that have not failed
    std::atomic<uint64_t>& speedCounter; // bytes since the last speed sample
    uint64_t listedSize;                 // the most the answer may bring
    uint64_t attemptBytes = 0;           // bytes this attempt received and wrote
    bool longerThanListed = false;       // the answer brought more than `listedSize`
    int writeError = 0;                  // errno of a write that failed
};

// libcurl write callback of a file request. Returns less than the block (ending the transfer)
// when the block would take the file past its listed size, cannot be written, or the launcher is
// stopping. A block that is refused is neither written nor counted.
std::size_t DownloadWriteCallback(char* data, std::size_t size, std::size_t nmemb, void* context);

// A patch-list name as it goes into a file address: every byte but A-Z, a-z, 0-9, "-", ".", "_",
// "~" and the "/" separator written as %XX. A backslash is a byte of the name like any other
// ("%5C"): the address keeps the name as given, only the file path reads it as a separator.
std::string PercentEncodeName(std::string_view name);
