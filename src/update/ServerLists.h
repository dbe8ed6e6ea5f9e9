#pragma once

// Readers of the download server's answers: the version text, the patch list and the delete list.

#include "update/PatchEntry.h"

#include <cstdint>
#include <filesystem>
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

// Appends every well-formed "name;size;hash" line of `body` to `out`, in order: three fields, a
// safe relative name, and a size and a hash that both read as numbers.
void ParsePatchList(const std::string& body, std::vector<PatchEntry>& out);

// Appends every non-empty line of `body` to `out`, byte for byte but for a CR that ends it.
void ParseDeleteList(const std::string& body, std::vector<std::string>& out);

// A patch-list name as a relative file path: "\\" becomes "/".
std::filesystem::path NameToPath(std::string_view name);
