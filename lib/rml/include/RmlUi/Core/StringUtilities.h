#pragma once
// String helpers.

#include "RmlUi/Core/Types.h"

namespace Rml {

// printf-style formatting into a string of at most max_size - 1 characters.
String CreateString(size_t max_size, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, written into out_string; returns the length written.
int FormatString(String& out_string, size_t max_size, const char* format, ...) __attribute__((format(printf, 3, 4)));

namespace StringUtilities {
// Splits on the delimiter outside quotes, trimming each piece; empty pieces are dropped.
void ExpandString(StringList& string_list, const String& string, char delimiter = ',');
void JoinString(String& string, const StringList& string_list, char delimiter = ',');
String ToLower(const String& string);
String ToUpper(const String& string);
String StripWhitespace(const String& string);
bool StartsWith(const String& string, const String& start);
String Replace(String subject, const String& search, const String& replace);
bool IsWhitespace(char c);
}  // namespace StringUtilities

}  // namespace Rml
