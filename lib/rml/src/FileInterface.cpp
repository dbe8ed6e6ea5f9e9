/*
 * Base file interface helpers built on the virtual Open, Read, Seek, Tell and Close. Length
 * measures a file by seeking to its end and back, and LoadFile reads a whole file into a string.
 */
#include "RmlUi/Core/FileInterface.h"

#include <cstdio>

namespace Rml {

FileInterface::FileInterface() = default;
FileInterface::~FileInterface() = default;

size_t FileInterface::Length(FileHandle file) {
    const size_t current = Tell(file);
    Seek(file, 0, SEEK_END);
    const size_t length = Tell(file);
    Seek(file, long(current), SEEK_SET);
    return length;
}

bool FileInterface::LoadFile(const String& path, String& out_data) {
    FileHandle handle = Open(path);
    if (!handle) return false;
    const size_t length = Length(handle);
    out_data.resize(length);
    const size_t read = length ? Read(out_data.data(), length, handle) : 0;
    // Shrinks the string to the bytes actually read, so a short read yields a shorter string and
    // still returns true.
    out_data.resize(read);
    Close(handle);
    return true;
}

bool FileInterface::GetFileInPlace(const String&, const byte*&, size_t&) { return false; }

}  // namespace Rml
