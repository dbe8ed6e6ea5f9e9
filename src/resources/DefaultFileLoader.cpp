#include "resources/DefaultFileLoader.h"

#include "platform/Platform.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace
{

// The tree's bytes, copied once into a malloc'd buffer. found tells whether the tree has an entry
// under the path; a directory entry is found but gives no bytes (and no disk fallback).
bool ReadFromTree(const std::string& path, void*& data, uint64_t& size, bool& found)
{
    const EmbeddedEntry* entry = GetEmbeddedFilesystem().Find(path);
    found = entry != nullptr;
    const EmbeddedFile* file = entry ? entry->file() : nullptr;
    if (file == nullptr)
        return false;
    const std::size_t count = file->size();
    // malloc(0) may give null; keep a real one-byte block so a zero-byte file still "succeeds".
    void* buffer = std::malloc(count == 0 ? 1 : count);
    if (buffer == nullptr)
        return false;
    if (count != 0)
        std::memcpy(buffer, file->begin, count);
    // The bytes are read once per resource: once copied, the program's own pages of the file need
    // not stay resident.
    platform::ReleaseReadOnlyPages(file->begin, count);
    data = buffer;
    size = count;
    return true;
}

bool ReadFromDisk(const std::string& path, void*& data, uint64_t& size)
{
    // Only regular files: a directory opens as a stream on Linux and reports a bogus size.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;

    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file.is_open())
        return false;
    const std::streamoff end = file.tellg();
    if (end < 0 || static_cast<uint64_t>(end) > std::numeric_limits<std::size_t>::max() / 2)
        return false;
    file.seekg(0, std::ios::beg);
    const auto count = static_cast<std::size_t>(end);
    void* buffer = std::malloc(count == 0 ? 1 : count);
    if (buffer == nullptr)
        return false;
    if (count != 0)
    {
        file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        if (!file || static_cast<std::size_t>(file.gcount()) != count)
        {
            std::free(buffer);
            return false;
        }
    }
    data = buffer;
    size = count;
    return true;
}

} // namespace

bool DefaultFileLoader(const std::string& path, void*& data, uint64_t& size)
{
    bool inTree = false;
    if (ReadFromTree(path, data, size, inTree))
        return true;
    if (inTree)
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return ReadFromDisk(path, data, size);
    return false;
}
