#pragma once
// The application's file access: documents, style sheets and font faces are read through it.

#include "RmlUi/Core/NonCopyMoveable.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class FileInterface : public NonCopyMoveable {
public:
    FileInterface();
    virtual ~FileInterface();

    // 0 means the file could not be opened.
    virtual FileHandle Open(const String& path) = 0;
    virtual void Close(FileHandle file) = 0;
    virtual size_t Read(void* buffer, size_t size, FileHandle file) = 0;
    // origin: SEEK_SET, SEEK_CUR or SEEK_END.
    virtual bool Seek(FileHandle file, long offset, int origin) = 0;
    virtual size_t Tell(FileHandle file) = 0;
    // Default: seeks to the end, tells, and seeks back.
    virtual size_t Length(FileHandle file);
    // Default: opens, asks the length, reads that many bytes into out_data, closes.
    virtual bool LoadFile(const String& path, String& out_data);
    // Optional: the file's bytes in place, for files that already lie in memory which stays valid
    // and unchanged until Shutdown (data compiled into the program, for instance). Font faces are
    // then read where they lie instead of from a copy. Default: false, so readers copy through
    // LoadFile.
    virtual bool GetFileInPlace(const String& path, const byte*& out_data, size_t& out_size);
};

}  // namespace Rml
