/*
 * Two POSIX file-system helpers: one adds execute permission to a file, and the other measures
 * free space in the working directory.
 */
#include "platform/Platform.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform
{

bool MakeExecutable(const std::string& path) noexcept
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return false;
    const mode_t read = info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    // Each read bit shifted right by two becomes the matching execute bit, so mode 0644 becomes
    // 0755.
    return ::chmod(path.c_str(), (info.st_mode & 07777) | (read >> 2)) == 0;
}

std::optional<uint64_t> FreeSpaceOfWorkingDirectory()
{
    struct statvfs fs;
    if (statvfs(".", &fs) != 0)
        return std::nullopt;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(fs.f_bavail), static_cast<uint64_t>(fs.f_frsize),
                               &bytes))
        return UINT64_MAX;
    return bytes;
}

} // namespace platform
