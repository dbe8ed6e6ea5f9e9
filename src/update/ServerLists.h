#pragma once

// Readers of the download server's answers: the version text, the patch list and the delete list.
// Each reader first drops a UTF-8 byte-order mark that starts its answer, as editors save texts.

#include "update/PatchEntry.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Optional white space, an optional sign, then decimal digits up to the first other character.
// Empty when no digit starts the number or the value leaves the signed 32-bit range.
std::optional<int32_t> ReadVersionText(std::string_view text);

// Unsigned decimal digits from the first character up to the first other one. Empty when no digit
// was seen or the value exceeds `maximum`.
std::optional<uint64_t> ReadNumberField(std::string_view field, uint64_t maximum);

// True for a relative name that stays below the working directory: no leading separator, no drive
// ("C:"), no ".." component ("/" and "\\" both separate) and no NUL byte.
bool IsSafeRelativeName(std::string_view name);

// Why a patch-list line is no entry.
enum class SkippedLineReason
{
    FieldCount, // not three fields
    NoFile,     // the name is empty or names the working directory itself (".", "./")
    UnsafeName, // the name leads out of the working directory
    SizeUnread, // the size field does not read as a 32-bit number
    HashUnread, // the hash field does not read as a 64-bit number
};

struct SkippedLine
{
    std::size_t number; // 1 for the answer's first line; empty lines count
    SkippedLineReason reason;
    std::string_view name; // the name field when the line has three fields, else empty
};

// Appends every well-formed "name;size;hash" line of `body` to `out`, in order: three fields, a
// safe relative name of a file, and a size and a hash that both read as numbers. Every other line
// but an empty one (or a lone CR) goes to `skipped`, when given, as it is met.
void ParsePatchList(std::string_view body, std::vector<PatchEntry>& out,
                    const std::function<void(const SkippedLine&)>& skipped = {});

// Appends every non-empty line of `body` to `out`, byte for byte but for a CR that ends it.
void ParseDeleteList(std::string_view body, std::vector<std::string>& out);

// A patch-list name as a relative file path: "\\" becomes "/".
std::filesystem::path NameToPath(std::string_view name);
