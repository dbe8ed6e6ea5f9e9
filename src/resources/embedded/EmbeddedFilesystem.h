#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The read-only tree of files compiled into the program. The records point into program data;
// file bytes are never copied until a caller reads them.

struct EmbeddedDirectory;

// One file: the bytes from begin up to (not including) end.
struct EmbeddedFile
{
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;

    size_t size() const { return static_cast<size_t>(end - begin); }
};

// What a name stands for: a file or a directory.
struct EmbeddedEntry
{
    const void* node = nullptr;
    bool isFile = false;

    const EmbeddedFile* file() const { return isFile ? static_cast<const EmbeddedFile*>(node) : nullptr; }
    const EmbeddedDirectory* directory() const
    {
        return isFile ? nullptr : static_cast<const EmbeddedDirectory*>(node);
    }
};

// One directory. The lists are linked lists so that entries may point at their elements.
struct EmbeddedDirectory
{
    std::list<EmbeddedFile> files;
    std::list<EmbeddedDirectory> subdirectories;
    std::map<std::string, EmbeddedEntry> children;

    // Appends a file record and its entry under name; returns the entry.
    EmbeddedEntry* AddFile(const std::string& name, const uint8_t* begin, const uint8_t* end);
    // Appends an empty subdirectory and its entry under name; returns both.
    std::pair<EmbeddedDirectory*, EmbeddedEntry*> AddSubdirectory(const std::string& name);
};

// Normalised full path ("" for the root, "assets/css", "assets/css/rml.rcss") to its entry.
using EmbeddedIndex = std::map<std::string, const EmbeddedEntry*>;

struct EmbeddedFilesystem
{
    const EmbeddedIndex* index = nullptr;

    // The entry of the normalised path, or null.
    const EmbeddedEntry* Find(std::string path) const;
};

// Strips leading and trailing "/" and collapses repeated "/"; nothing else is changed.
std::string NormalizePath(std::string path);

// Builds the tree once (thread-safe) and returns a handle on its index.
EmbeddedFilesystem GetEmbeddedFilesystem();

// Builds the whole tree and returns its index. Called once, by GetEmbeddedFilesystem.
const EmbeddedIndex* BuildEmbeddedIndex();

// The process-wide handle, set before main runs.
extern EmbeddedFilesystem g_embeddedFilesystem;

// Appends the bytes of the file at path to out and returns true; returns false (out unchanged)
// when nothing is found. Throws std::system_error (ENOENT, with the path as passed) when the
// path names a directory.
bool ReadEmbeddedFile(const std::string& path, std::vector<uint8_t>& out);
