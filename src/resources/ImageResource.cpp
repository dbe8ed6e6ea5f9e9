#include "resources/ImageResource.h"

#include <bimg/decode.h>
#include <bx/allocator.h>
#include <cstdint>
#include <limits>

namespace
{

// One allocator for every decoded image, made on first use and kept until the process exits.
bx::AllocatorI* ImageAllocator()
{
    static bx::DefaultAllocator allocator;
    return &allocator;
}

bimg::ImageContainer* Decode(const void* data, uint64_t size)
{
    if (data == nullptr || size == 0 || size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return bimg::imageParse(ImageAllocator(), data, static_cast<uint32_t>(size), bimg::TextureFormat::RGBA8,
                            nullptr);
}

} // namespace

void FreeImageContainer(void*, void* userData)
{
    bimg::imageFree(static_cast<bimg::ImageContainer*>(userData));
}

ImageResource::ImageResource(const std::string& pathText)
    : ResourceBase(pathText, ResourceKind::Image, ProcessAffinity::OwnerThread)
{
}

ImageResource::~ImageResource()
{
    Unload();
    DropPrepared();
}

void ImageResource::Prepare(const void* data, uint64_t size)
{
    DropPrepared();
    decoded = Decode(data, size);
}

void ImageResource::DropPrepared()
{
    bimg::imageFree(decoded);
    decoded = nullptr;
}

bool ImageResource::Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage)
{
    dropRaw = true;
    // The pixels the loader thread decoded, else decoded here (also when that decoding failed).
    bimg::ImageContainer* image = decoded != nullptr ? decoded : Decode(data, size);
    decoded = nullptr;
    if (image == nullptr)
        return false;

    const auto width = static_cast<uint16_t>(image->m_width);
    const auto height = static_cast<uint16_t>(image->m_height);
    const auto depth = static_cast<uint16_t>(image->m_depth);
    const bool hasMips = image->m_numMips > 1;
    const uint16_t layers = image->m_numLayers;
    const bool cubeMap = image->m_cubeMap;
    const auto format = static_cast<bgfx::TextureFormat::Enum>(image->m_format);

    // Ask before wrapping the pixels: a refused texture never takes the memory, so it is ours to free.
    if (!cubeMap && depth <= 1 && !bgfx::isTextureValid(0, false, layers, format, 0))
    {
        texture = bgfx::TextureHandle{kInvalidTextureIndex};
        bimg::imageFree(image);
        return false;
    }

    const bgfx::Memory* memory = bgfx::makeRef(image->m_data, image->m_size, FreeImageContainer, image);
    if (cubeMap)
        texture = bgfx::createTextureCube(width, hasMips, layers, format, 0, memory);
    else if (depth > 1)
        texture = bgfx::createTexture3D(width, height, depth, hasMips, format, 0, memory);
    else
        texture = bgfx::createTexture2D(width, height, hasMips, layers, format, 0, memory);

    bgfx::calcTextureSize(info, width, height, depth, cubeMap, hasMips, layers, format);
    return true;
}

void ImageResource::Unload()
{
    if (texture.idx != kInvalidTextureIndex)
    {
        bgfx::destroy(texture);
        texture = bgfx::TextureHandle{kInvalidTextureIndex};
    }
}
