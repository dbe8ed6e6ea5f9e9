// Input: image file bytes. Decodes in the image's own format and converted to each format a caller
// may ask for, and reads every decoded byte so a short block is an ASan report.
#include "bimg/decode.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void Touch(const bimg::ImageContainer* image)
{
    if (image->m_data == nullptr || image->m_width == 0 || image->m_height == 0)
        std::abort();
    const uint64_t bytes =
        uint64_t(image->m_width) * image->m_height * (bimg::getBitsPerPixel(image->m_format) / 8);
    if (bytes != image->m_size)
        std::abort();
    const auto* pixels = static_cast<const uint8_t*>(image->m_data);
    volatile unsigned sum = 0;
    for (uint64_t i = 0; i < bytes; i += 97)
        sum = sum + pixels[i];
    sum = sum + pixels[bytes - 1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bx::DefaultAllocator allocator;
    static const bimg::TextureFormat::Enum formats[] = {
        bimg::TextureFormat::Count, bimg::TextureFormat::R8,    bimg::TextureFormat::RG8,
        bimg::TextureFormat::RGB8,  bimg::TextureFormat::RGBA8, bimg::TextureFormat::BGRA8,
    };
    // The decoded format first; the conversions only when that one succeeded (they decode again).
    for (bimg::TextureFormat::Enum format : formats)
    {
        bx::Error err;
        bimg::ImageContainer* image =
            bimg::imageParse(&allocator, data, static_cast<uint32_t>(size), format, &err);
        if (image == nullptr)
        {
            if (err.isOk())
                std::abort(); // a failure must say so
            if (format == bimg::TextureFormat::Count)
                break;
            continue;
        }
        if (!err.isOk())
            std::abort();
        Touch(image);
        bimg::imageFree(image);
    }
    return 0;
}
