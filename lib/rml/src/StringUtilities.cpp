/*
 * Formats printf-style text into strings of bounded size and provides small character helpers:
 * whitespace trimming, splitting that respects quotes and parentheses, joining, ASCII case
 * changes, prefix tests and substring replacement. CreateString and FormatString both go through
 * FormatV, which sizes the buffer and truncates the output.
 */
#include "RmlUi/Core/StringUtilities.h"

#include <cstdarg>
#include <cstdio>

namespace Rml {

namespace {

// max_size counts the terminating null, so the output keeps at most max_size - 1 characters.
// vsnprintf returns the untruncated length, which is why the result is capped: with max_size 4 and
// "hello", length is 5 and the result is "hel". A formatting error gives an empty string.
String FormatV(size_t max_size, const char* format, va_list args) {
    if (max_size == 0) return String();
    String out(max_size, '\0');
    const int length = std::vsnprintf(out.data(), max_size, format, args);
    if (length < 0) return String();
    out.resize(std::min(size_t(length), max_size - 1));
    return out;
}

}  // namespace

String CreateString(size_t max_size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    String out = FormatV(max_size, format, args);
    va_end(args);
    return out;
}

int FormatString(String& out_string, size_t max_size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out_string = FormatV(max_size, format, args);
    va_end(args);
    // The return value is the length of the possibly truncated result, not the length vsnprintf
    // wanted.
    return int(out_string.size());
}

namespace StringUtilities {

// Only these five ASCII characters count as whitespace; the vertical tab does not.
bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

String StripWhitespace(const String& string) {
    size_t begin = 0, end = string.size();
    while (begin < end && IsWhitespace(string[begin])) ++begin;
    while (end > begin && IsWhitespace(string[end - 1])) --end;
    return string.substr(begin, end - begin);
}

// A delimiter inside quotes or parentheses does not split. Each piece is trimmed and empty pieces
// are dropped, so splitting "a(b,c), 'x,y',," on ',' gives "a(b,c)" and "'x,y'". A quote runs
// until the same quote character appears again, and an unmatched ')' never takes the depth below
// zero.
void ExpandString(StringList& string_list, const String& string, char delimiter) {
    String piece;
    char quote = 0;
    int depth = 0;
    for (char c : string) {
        if (quote) {
            if (c == quote) quote = 0;
            piece += c;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (c == delimiter && depth == 0) {
            piece = StripWhitespace(piece);
            if (!piece.empty()) string_list.push_back(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    piece = StripWhitespace(piece);
    if (!piece.empty()) string_list.push_back(piece);
}

void JoinString(String& string, const StringList& string_list, char delimiter) {
    string.clear();
    for (size_t i = 0; i < string_list.size(); ++i) {
        if (i) string += delimiter;
        string += string_list[i];
    }
}

String ToLower(const String& string) {
    String out = string;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

String ToUpper(const String& string) {
    String out = string;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// A string shorter than the prefix compares its whole self against the prefix, which differs, so
// the result is false.
bool StartsWith(const String& string, const String& start) { return string.compare(0, start.size(), start) == 0; }

// The search resumes after the inserted text, so a replacement that contains the search string is
// not rescanned: Replace("aa", "a", "aa") gives "aaaa". An empty search returns the subject
// unchanged.
String Replace(String subject, const String& search, const String& replace) {
    if (search.empty()) return subject;
    size_t pos = 0;
    while ((pos = subject.find(search, pos)) != String::npos) {
        subject.replace(pos, search.size(), replace);
        pos += replace.size();
    }
    return subject;
}

}  // namespace StringUtilities
}  // namespace Rml
