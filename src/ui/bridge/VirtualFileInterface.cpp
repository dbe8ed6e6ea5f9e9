/*
 * Serves the document library's file calls from the embedded file tree. Open copies a file's bytes
 * into a heap VirtualFile whose address becomes the handle, the other calls act on that record,
 * and Close frees it. GetFileInPlace skips the copy and points at the embedded bytes directly.
 */
#include "ui/bridge/VirtualFileInterface.h"

#include "resources/embedded/EmbeddedFilesystem.h"
#include "ui/bridge/VirtualFile.h"

#include <limits>

namespace
{
VirtualFile* Record(Rml::FileHandle file)
{
    return reinterpret_cast<VirtualFile*>(file);
}
} // namespace

Rml::FileHandle VirtualFileInterface::Open(const Rml::String& path)
{
    std::vector<uint8_t> bytes;
    // 0 is the handle for a file that cannot be read, and every call below treats it as empty.
    if (!ReadEmbeddedFile(path, bytes))
        return 0;
    auto* file = new VirtualFile;
    file->bytes = std::move(bytes);
    file->position = 0;
    return reinterpret_cast<Rml::FileHandle>(file);
}

void VirtualFileInterface::Close(Rml::FileHandle file)
{
    // Each handle from Open must come back here once; deleting a null pointer does nothing, so a 0
    // handle is harmless.
    delete Record(file);
}

size_t VirtualFileInterface::Read(void* buffer, size_t size, Rml::FileHandle file)
{
    if (file == 0)
        return 0;
    return Record(file)->Read(buffer, size);
}

bool VirtualFileInterface::Seek(Rml::FileHandle file, long offset, int origin)
{
    if (file == 0)
        return false;
    // The interface's offsets are 32-bit; one that does not fit cannot name a place in these files.
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
        return false;
    // The origin is passed unchanged; VirtualFile::Seek keeps the position for an unknown one.
    return Record(file)->Seek(static_cast<int32_t>(offset), origin);
}

size_t VirtualFileInterface::Tell(Rml::FileHandle file)
{
    return file == 0 ? 0 : static_cast<size_t>(Record(file)->position);
}

size_t VirtualFileInterface::Length(Rml::FileHandle file)
{
    return file == 0 ? 0 : Record(file)->bytes.size();
}

bool VirtualFileInterface::GetFileInPlace(const Rml::String& path, const Rml::byte*& data, size_t& size)
{
    const EmbeddedEntry* entry = g_embeddedFilesystem.Find(path);
    const EmbeddedFile* file = entry != nullptr ? entry->file() : nullptr;
    // Refused when the path has no entry or its entry yields no file.
    if (file == nullptr)
        return false;
    data = file->begin;
    size = file->size();
    return true;
}
