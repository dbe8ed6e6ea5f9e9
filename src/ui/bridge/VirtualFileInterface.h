#pragma once

#include <RmlUi/Core/FileInterface.h>

// The document library reads documents, style sheets and font faces through this interface, from
// the embedded file tree only.
class VirtualFileInterface : public Rml::FileInterface
{
public:
    Rml::FileHandle Open(const Rml::String& path) override;
    void Close(Rml::FileHandle file) override;
    size_t Read(void* buffer, size_t size, Rml::FileHandle file) override;
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    size_t Tell(Rml::FileHandle file) override;
    size_t Length(Rml::FileHandle file) override;
    // The embedded files lie in the program's read-only data for the whole run: their bytes are
    // handed out where they are (font faces are read in place).
    bool GetFileInPlace(const Rml::String& path, const Rml::byte*& data, size_t& size) override;
};
