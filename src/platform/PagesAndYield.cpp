/*
 * Thin wrappers over POSIX and the standard library: one releases whole read-only pages and one
 * yields the thread.
 */
#include "platform/Platform.h"

#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace platform
{

void ReleaseReadOnlyPages(const void* begin, std::size_t size) noexcept
{
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<uintptr_t>(begin);
    // Only pages that lie wholly inside the range are released. With 4096-byte pages, begin 100
    // and size 9000 give 4096 to 8192, which is one page.
    const uintptr_t first = (from + pageSize - 1) / pageSize * pageSize;
    const uintptr_t last = (from + size) / pageSize * pageSize;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void YieldProcessor() noexcept
{
    std::this_thread::yield();
}

} // namespace platform
