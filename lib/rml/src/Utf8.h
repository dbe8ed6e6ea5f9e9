/*
 * Append writes a code point as one to four bytes, with the count chosen by its range. Next
 * validates and decodes one sequence at a time, and Decode repeats Next over a whole string. Next
 * always advances at least one byte, so Decode ends.
 */
#pragma once
// UTF-8 encoding and decoding.

#include "RmlUi/Core/Types.h"

namespace Rml::Utf8 {

inline void Append(String& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Decodes the code point at pos and moves pos past it; a malformed sequence gives U+FFFD and
// moves past one byte.
inline char32_t Next(const String& s, size_t& pos) {
    const unsigned char c = static_cast<unsigned char>(s[pos]);
    // The lead byte fixes the length; a stray continuation byte or a byte from F8 up gives 0,
    // which is handled as malformed below.
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || pos + size_t(length) > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < length; ++i) {
        const unsigned char d = static_cast<unsigned char>(s[pos + size_t(i)]);
        if ((d >> 6) != 0x2) {
            ++pos;
            return 0xFFFD;
        }
        code = (code << 6) | (d & 0x3F);
    }
    // Indexed by length, these reject overlong forms: C0 80 decodes to 0, which is below 0x80, and
    // so yields U+FFFD.
    static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += size_t(length);
    return code;
}

inline std::u32string Decode(const String& s) {
    std::u32string out;
    // Each code point takes at least one byte, so the input size bounds the output.
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) out += Next(s, pos);
    return out;
}

}  // namespace Rml::Utf8
