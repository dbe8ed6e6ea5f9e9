#pragma once
// A file interface over files held in memory, for tests, benchmarks and fuzz targets: `files` maps
// a path, as the engine asks for it, to the file's bytes. A path not in the map does not open. The
// bytes are read where they lie, so an entry must stay while a handle on it is open.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "RmlUi/Core/FileInterface.h"

namespace rmlsupport {

class MemoryFileInterface : public Rml::FileInterface {
public:
    std::map<std::string, std::string> files;

    Rml::FileHandle Open(const Rml::String& path) override {
        const auto it = files.find(path);
        if (it == files.end()) return 0;
        return reinterpret_cast<Rml::FileHandle>(new Cursor{&it->second, 0});
    }
    void Close(Rml::FileHandle handle) override { delete AsCursor(handle); }
    size_t Read(void* buffer, size_t size, Rml::FileHandle handle) override {
        Cursor* cursor = AsCursor(handle);
        const size_t n = std::min(size, cursor->bytes->size() - cursor->position);
        std::copy_n(cursor->bytes->data() + cursor->position, n, static_cast<char*>(buffer));
        cursor->position += n;
        return n;
    }
    bool Seek(Rml::FileHandle handle, long offset, int origin) override {
        Cursor* cursor = AsCursor(handle);
        long base = 0;
        if (origin == SEEK_CUR) base = static_cast<long>(cursor->position);
        if (origin == SEEK_END) base = static_cast<long>(cursor->bytes->size());
        const long target = base + offset;
        if (target < 0 || static_cast<size_t>(target) > cursor->bytes->size()) return false;
        cursor->position = static_cast<size_t>(target);
        return true;
    }
    size_t Tell(Rml::FileHandle handle) override { return AsCursor(handle)->position; }

private:
    struct Cursor {
        const std::string* bytes;
        size_t position;
    };
    static Cursor* AsCursor(Rml::FileHandle handle) { return reinterpret_cast<Cursor*>(handle); }
};

}  // namespace rmlsupport
