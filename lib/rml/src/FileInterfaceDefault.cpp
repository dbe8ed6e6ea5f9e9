/*
 * File interface on stdio: a FileHandle is the FILE pointer cast with reinterpret_cast, files open
 * in binary read mode, and a failed ftell reports position 0.
 */
#include "FileInterfaceDefault.h"

#include <cstdio>

namespace Rml {

FileHandle FileInterfaceDefault::Open(const String& path) {
    return reinterpret_cast<FileHandle>(std::fopen(path.c_str(), "rb"));
}

void FileInterfaceDefault::Close(FileHandle file) {
    if (file) std::fclose(reinterpret_cast<FILE*>(file));
}

size_t FileInterfaceDefault::Read(void* buffer, size_t size, FileHandle file) {
    // Reads elements of size 1, so the result is the number of bytes read.
    return std::fread(buffer, 1, size, reinterpret_cast<FILE*>(file));
}

bool FileInterfaceDefault::Seek(FileHandle file, long offset, int origin) {
    return std::fseek(reinterpret_cast<FILE*>(file), offset, origin) == 0;
}

size_t FileInterfaceDefault::Tell(FileHandle file) {
    const long position = std::ftell(reinterpret_cast<FILE*>(file));
    return position < 0 ? 0 : size_t(position);
}

}  // namespace Rml
