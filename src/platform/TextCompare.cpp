/*
 * Compares bytes after folding only A to Z to lowercase and returns the first nonzero difference.
 * Otherwise the shorter string sorts first: "ab" against "AB" gives 0, and "a" against "ab" gives
 * -1.
 */
#include "platform/Platform.h"

#include <algorithm>

namespace platform
{

int CompareIgnoreAsciiCase(const std::string& a, const std::string& b) noexcept
{
    const auto lower = [](char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : static_cast<int>(u);
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const int d = lower(a[i]) - lower(b[i]);
        if (d != 0)
            return d;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace platform
