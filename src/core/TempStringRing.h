#pragma once

// A process-wide ring of 128 text buffers of 4097 bytes for short-lived results. A buffer stays
// untouched until 128 further claims have been made by any thread. Every returned view is
// followed by a NUL in its buffer.

#include <cstddef>
#include <string_view>

namespace TempStringRing
{
inline constexpr std::size_t kBufferCount = 128;
inline constexpr std::size_t kBufferSize = 4097; // 4096 characters and a NUL
} // namespace TempStringRing

char* tempBuffer() noexcept;
std::string_view tempFormat(std::string_view format, ...) noexcept;
std::string_view tempReplaceAll(std::string_view text, std::string_view pattern,
                                std::string_view replacement) noexcept;
std::string_view tempToLower(std::string_view text) noexcept;
std::string_view tempToUpper(std::string_view text) noexcept;
