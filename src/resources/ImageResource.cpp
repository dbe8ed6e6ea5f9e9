#include "resources/ImageResource.h"

#include <algorithm>
#include <bimg/decode.h>
#include <bx/allocator.h>
#include <cstdint>
#include <limits>
#include <renderer/TgaRows.h>
#include <vector>

namespace
{

// One allocator for every decoded image, made on first use and kept until the process exits.
bx::AllocatorI* ImageAllocator()
{
    static bx::DefaultAllocator allocator;
    return &allocator;
}

// Rows per band: about 64 KiB, so that each band's buffer comes from the heap and is reused.
uint16_t BandRows(uint16_t width, uint16_t height)
{
    constexpr uint32_t kBandBytes = 64 * 1024;
    const uint32_t rows = kBandBytes / (uint32_t{width} * 4);
    return static_cast<uint16_t>(std::clamp<uint32_t>(rows, 1, height));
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
}

bool ImageResource::Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage)
{
    dropRaw = true;
    if (data == nullptr || size == 0 || size > std::numeric_limits<uint32_t>::max())
        return false;

    renderer::TgaRowReader rows;
    if (rows.open(data, static_cast<uint32_t>(size)))
        return MakeTextureInBands(rows);

    bimg::ImageContainer* image = bimg::imageParse(ImageAllocator(), data, static_cast<uint32_t>(size),
                                                   bimg::TextureFormat::RGBA8, nullptr);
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

bool ImageResource::MakeTextureInBands(renderer::TgaRowReader& rows)
{
    constexpr auto format = bgfx::TextureFormat::RGBA8;
    const uint16_t width = rows.width();
    const uint16_t height = rows.height();
    if (!bgfx::isTextureValid(0, false, 1, format, 0))
    {
        texture = bgfx::TextureHandle{kInvalidTextureIndex};
        return false;
    }
    // Made without contents, then filled band by band from one small buffer: the decoded image
    // never exists whole beside the renderer's copy of it. The bands are read also when the
    // renderer refused the texture, so damaged bytes fail here as they do when decoded whole.
    texture = bgfx::createTexture2D(width, height, false, 1, format, 0, nullptr);
    const uint32_t rowBytes = uint32_t{width} * 4;
    const uint16_t bandRows = BandRows(width, height);
    std::vector<uint8_t> band(std::size_t{bandRows} * rowBytes);
    renderer::TgaRowReader::Band placed{};
    while (rows.next(band.data(), bandRows, placed))
        if (bgfx::isValid(texture))
            bgfx::updateTexture2D(texture, 0, 0, 0, placed.firstRow, width, placed.rows,
                                  bgfx::copy(band.data(), placed.rows * rowBytes));
    if (!rows.done())
    {
        Unload();
        return false;
    }
    bgfx::calcTextureSize(info, width, height, 1, false, false, 1, format);
    return true;
}
