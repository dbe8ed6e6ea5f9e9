#pragma once

#include <cstdint>
#include <string>

// One line of the patch list: a game file relative to the working directory.
struct PatchEntry
{
    std::string name;           // exactly as the line gives it; "/" and "\\" both separate
    uint32_t size = 0;          // bytes
    uint64_t hash = 0;          // XXH64, seed 0, of the whole content
    bool needsDownload = false; // set by the file check
};
