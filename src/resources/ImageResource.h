#pragma once

#include "resources/ResourceBase.h"

#include <bgfx/bgfx.h>
#include <cstdint>
#include <string>

namespace renderer
{
class TgaRowReader;
}

// bgfx's invalid handle index.
inline constexpr uint16_t kInvalidTextureIndex = 0xffff;

// An image file decoded to RGBA8 and turned into a bgfx texture. Processed on the owner thread
// only, because that thread owns the renderer. A TGA image is decoded a band of rows at a time
// into a texture made without contents; other formats are decoded whole and handed over.
class ImageResource : public ResourceBase
{
public:
    explicit ImageResource(const std::string& path);
    ~ImageResource() override;

    bool Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage stages) override;
    // Destroys the texture; info keeps its values.
    void Unload() override;

    bool IsValid() const { return texture.idx != kInvalidTextureIndex; }

    bgfx::TextureHandle texture{kInvalidTextureIndex};
    bgfx::TextureInfo info{};

private:
    bool MakeTextureInBands(renderer::TgaRowReader& rows);
};

// bgfx's release callback for the pixels handed over by reference: frees the decoded image.
void FreeImageContainer(void* pixels, void* userData);
