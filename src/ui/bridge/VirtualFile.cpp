/*
 * Reads and seeks over a file's bytes held in memory, keeping the position between zero and the
 * byte count.
 */
#include "ui/bridge/VirtualFile.h"

#include <algorithm>
#include <cstring>

std::size_t VirtualFile::Read(void* buffer, std::size_t size) noexcept
{
    // Cannot wrap, since the position stays within the size.
    const uint64_t left = bytes.size() - position;
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(size, left));
    // A read at the end copies nothing and returns 0.
    if (n > 0)
        std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    return n;
}

bool VirtualFile::Seek(int32_t offset, int32_t origin) noexcept
{
    const int64_t size = static_cast<int64_t>(bytes.size());
    int64_t candidate = static_cast<int64_t>(position);
    switch (origin)
    {
    case 0:
        candidate = offset;
        break;
    case 1:
        candidate = static_cast<int64_t>(position) + offset;
        break;
    case 2:
        candidate = size + offset;
        break;
    default:
        break;
    }
    // The end itself is a valid target. With 10 bytes, Seek(-3, 2) lands at 7, Seek(0, 2) at 10,
    // and Seek(11, 0) fails.
    if (candidate < 0 || candidate > size)
        return false;
    position = static_cast<uint64_t>(candidate);
    return true;
}
