#pragma once

#include "resources/ResourceBase.h"

#include <bgfx/bgfx.h>
#include <bimg/bimg.h>
#include <cstdint>
#include <string>

// bgfx's invalid handle index.
inline constexpr uint16_t kInvalidTextureIndex = 0xffff;

// An image file decoded to RGBA8 and turned into a bgfx texture. Processed on the owner thread,
// because that thread owns the renderer; read on the loader thread, it is decoded there too, so
// that the owner thread only makes the texture.
class ImageResource : public ResourceBase
{
public:
    explicit ImageResource(const std::string& path);
    ~ImageResource() override;

    bool Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage stages) override;
    // Destroys the texture; info keeps its values.
    void Unload() override;
    // Decodes the bytes for Process; no renderer call.
    void Prepare(const void* data, uint64_t size) override;
    void DropPrepared() override;

    bool IsValid() const { return texture.idx != kInvalidTextureIndex; }

    bgfx::TextureHandle texture{kInvalidTextureIndex};
    bgfx::TextureInfo info{};

private:
    // Pixels decoded by Prepare from the bytes Process will be given, until Process takes them.
    // Guarded, like the texture, by the resource's lock, which Load and Reset hold around both.
    bimg::ImageContainer* decoded = nullptr;
};

// bgfx's release callback for the pixels handed over by reference: frees the decoded image.
void FreeImageContainer(void* pixels, void* userData);
