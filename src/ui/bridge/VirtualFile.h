#pragma once

// One open file of the embedded tree: its bytes, read once at opening, and a read position.

#include <cstddef>
#include <cstdint>
#include <vector>

struct VirtualFile
{
    std::vector<uint8_t> bytes;
    uint64_t position = 0; // never beyond bytes.size()

    // Copies up to `size` bytes from the position on; returns how many.
    std::size_t Read(void* buffer, std::size_t size) noexcept;

    // The standard seek origins: 0 from the start, 1 from the position, 2 from the end (offset
    // added to the size); any other origin keeps the position. A target below 0 or beyond the size
    // is refused and the position stays.
    bool Seek(int32_t offset, int32_t origin) noexcept;
};
