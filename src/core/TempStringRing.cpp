/*
 * Hands out buffers from a fixed static ring and fills them with formatted text, pattern
 * replacements or ASCII case mappings. Each function claims one buffer, cuts its result to
 * kMaxChars characters and terminates it, so a returned view stays valid only until the ring comes
 * round again. Claims from all threads share one atomic counter.
 */
#include "core/TempStringRing.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// One byte of each buffer is kept for the terminating NUL.
constexpr std::size_t kMaxChars = TempStringRing::kBufferSize - 1;

char g_buffers[TempStringRing::kBufferCount][TempStringRing::kBufferSize];
std::atomic<uint64_t> g_claims{0};

// Lock-free: one addition; a compare-exchange only when the counter has passed the last buffer.
char* Claim() noexcept
{
    for (;;)
    {
        // While below kBufferCount, each caller gets its own index from the addition.
        const uint64_t old = g_claims.fetch_add(1);
        if (old < TempStringRing::kBufferCount)
            return g_buffers[old];
        // For example, when old is 128 the counter now holds 129; the exchange resets it to 1 and
        // this caller takes buffer 0, and if another thread added in between, the exchange fails
        // and the loop retries.
        uint64_t expected = old + 1;
        if (g_claims.compare_exchange_strong(expected, 1))
            return g_buffers[0];
    }
}

// Appends up to what still fits below kMaxChars; returns the new write position.
std::size_t Append(char* buffer, std::size_t written, const char* data, std::size_t length) noexcept
{
    // written never exceeds kMaxChars, so the subtraction cannot wrap; bytes beyond it are
    // dropped.
    const std::size_t n = std::min(length, kMaxChars - written);
    if (n != 0)
        std::memcpy(buffer + written, data, n);
    return written + n;
}

template <typename Map> std::string_view MapBytes(std::string_view text, Map map) noexcept
{
    char* buffer = Claim();
    // Input longer than kMaxChars is cut to its first kMaxChars bytes.
    const std::size_t n = std::min(text.size(), kMaxChars);
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = map(text[i]);
    buffer[n] = '\0';
    return {buffer, n};
}

} // namespace

char* tempBuffer() noexcept
{
    return Claim();
}

std::string_view tempFormat(std::string_view format, ...) noexcept
{
    char* buffer = Claim();
    // The buffer is empty before any early return.
    buffer[0] = '\0';

    // The format is the view's characters up to its first NUL; vsnprintf needs it terminated.
    const std::size_t end = std::min(format.find('\0'), format.size());
    char shortFormat[TempStringRing::kBufferSize];
    std::string longFormat;
    const char* terminated = shortFormat;
    // A format of up to 4096 characters is copied to the stack; a longer one goes into a string,
    // and if that allocation throws an empty view is returned.
    if (end < sizeof shortFormat)
    {
        if (end != 0)
            std::memcpy(shortFormat, format.data(), end);
        shortFormat[end] = '\0';
    }
    else
    {
        try
        {
            longFormat.assign(format.data(), end);
        }
        catch (...)
        {
            return {buffer, 0};
        }
        terminated = longFormat.c_str();
    }

    va_list args;
    va_start(args, format);
    const int result = std::vsnprintf(buffer, TempStringRing::kBufferSize, terminated, args);
    va_end(args);
    if (result < 0)
    {
        buffer[0] = '\0';
        return {buffer, 0};
    }
    // vsnprintf returns the length it wanted to write, so a 5000-character result gives a
    // 4096-character view.
    return {buffer, std::min(static_cast<std::size_t>(result), kMaxChars)};
}

std::string_view tempReplaceAll(std::string_view text, std::string_view pattern,
                                std::string_view replacement) noexcept
{
    char* buffer = Claim();
    std::size_t w = 0;
    // An empty pattern copies the text as is, cut to kMaxChars.
    if (pattern.empty())
    {
        w = Append(buffer, w, text.data(), text.size());
    }
    else
    {
        std::size_t p = 0;
        // Stops once the buffer is full.
        while (p < text.size() && w < kMaxChars)
        {
            // Finds the pattern's first byte, then compares the whole pattern there; on a mismatch
            // only that byte is copied and the scan resumes after it, so "aaa" with pattern "aa"
            // replaces at 0 and continues at 2.
            const std::size_t q = text.find(pattern.front(), p);
            if (q == std::string_view::npos)
            {
                w = Append(buffer, w, text.data() + p, text.size() - p);
                break;
            }
            w = Append(buffer, w, text.data() + p, q - p);
            // The length test comes first so the compare cannot reach past the text.
            if (pattern.size() <= text.size() - q && text.compare(q, pattern.size(), pattern) == 0)
            {
                w = Append(buffer, w, replacement.data(), replacement.size());
                p = q + pattern.size();
            }
            else
            {
                w = Append(buffer, w, text.data() + q, 1);
                p = q + 1;
            }
        }
    }
    buffer[w] = '\0';
    return {buffer, w};
}

std::string_view tempToLower(std::string_view text) noexcept
{
    // Only ASCII letters change; every other byte, UTF-8 included, passes through.
    return MapBytes(text,
                    [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
}

std::string_view tempToUpper(std::string_view text) noexcept
{
    return MapBytes(text,
                    [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
}
