#pragma once

// Writes what the download server answers for a directory of game files: the version text, the
// patch list (name;size;XXH64 per file) and the delete list.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ServerLayout
{
    std::string versionPath; // relative to the server root, as the launcher requests it
    std::string patchlistPath;
    std::string deleteListPath;
    std::string filesPath; // the game files live below <root>/<filesPath>/
};

struct ListedFile
{
    std::string name; // relative, "/" separators
    uint64_t size;
    uint64_t hash;
};

// A file that is not listed because the launcher could not install it under its name.
struct LeftOutFile
{
    std::string name;
    std::string reason;
};

// Why the launcher cannot install a file of this relative name ("/" separators), or empty when it
// can. The launcher skips a line whose name begins with a drive ("C:") and splits names at a
// backslash; every other byte reaches the server percent-encoded, as it stands in the name. A name
// ending in the suffix of the launcher's unfinished downloads is refused too: the launcher fetches
// every file into its name with that suffix, and removes such files that no line names.
std::string WhyTheLauncherCannotTake(const std::string& name);

// Every regular file below `filesRoot`, sorted by name, without those the launcher cannot take,
// which go to `leftOut` in name order. Throws std::runtime_error for a name the patch list cannot
// carry (";", a line break, a NUL) or a file larger than 4294967295 bytes.
std::vector<ListedFile> ListGameFiles(const std::filesystem::path& filesRoot,
                                      std::vector<LeftOutFile>& leftOut);

// "name;size;hash\n" per file.
std::string FormatPatchList(const std::vector<ListedFile>& files);

// What WriteServerLists wrote.
struct WrittenLists
{
    std::size_t listedFiles = 0;
    uint64_t listedBytes = 0;
    std::vector<LeftOutFile> leftOut; // the files left out of the patch list, in name order
};

// Writes the three answers below `root`, each replaced in one rename so that a running server
// never hands out half a list. Delete-list lines must read "./relative/path".
WrittenLists WriteServerLists(const std::filesystem::path& root, const ServerLayout& layout, int32_t version,
                              const std::vector<std::string>& deleteLines);

// `name` with every byte outside printable ASCII written as \xNN, for messages.
std::string Printable(const std::string& name);
