#pragma once
// File interface reading from the local file system with stdio.

#include "RmlUi/Core/FileInterface.h"

namespace Rml {

class FileInterfaceDefault final : public FileInterface {
public:
    FileHandle Open(const String& path) override;
    void Close(FileHandle file) override;
    size_t Read(void* buffer, size_t size, FileHandle file) override;
    bool Seek(FileHandle file, long offset, int origin) override;
    size_t Tell(FileHandle file) override;
};

}  // namespace Rml
