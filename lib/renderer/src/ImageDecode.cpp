// bimg::imageParse and imageFree: decode, convert to the asked format, place into one block.
#include <cstring>
#include <new>

#include "DecodedImage.h"
#include "bimg/decode.h"

namespace bimg {
namespace {

using renderer::detail::DecodedImage;

constexpr size_t kBlockAlign = 16;
constexpr size_t kHeaderSize = (sizeof(ImageContainer) + kBlockAlign - 1) / kBlockAlign * kBlockAlign;

bx::AllocatorI* fallbackAllocator() {
  static bx::DefaultAllocator allocator;
  return &allocator;
}

uint32_t channelsOf(TextureFormat::Enum format) {
  switch (format) {
    case TextureFormat::R8: return 1;
    case TextureFormat::RG8: return 2;
    case TextureFormat::RGB8: return 3;
    case TextureFormat::RGBA8:
    case TextureFormat::BGRA8: return 4;
    default: return 0;
  }
}

// Decoded one- and two-channel images are grey and grey + alpha: they widen to equal R, G, B.
void toRgba(const uint8_t* src, uint32_t channels, uint8_t* rgba) {
  switch (channels) {
    case 1: rgba[0] = rgba[1] = rgba[2] = src[0]; rgba[3] = 255; break;
    case 2: rgba[0] = rgba[1] = rgba[2] = src[0]; rgba[3] = src[1]; break;
    case 3: rgba[0] = src[0]; rgba[1] = src[1]; rgba[2] = src[2]; rgba[3] = 255; break;
    default: std::memcpy(rgba, src, 4); break;
  }
}

void fromRgba(const uint8_t* rgba, TextureFormat::Enum format, uint8_t* dst) {
  switch (format) {
    case TextureFormat::R8: dst[0] = rgba[0]; break;
    case TextureFormat::RG8: dst[0] = rgba[0]; dst[1] = rgba[1]; break;
    case TextureFormat::RGB8: std::memcpy(dst, rgba, 3); break;
    case TextureFormat::BGRA8: dst[0] = rgba[2]; dst[1] = rgba[1]; dst[2] = rgba[0]; dst[3] = rgba[3]; break;
    default: std::memcpy(dst, rgba, 4); break;
  }
}

ImageContainer* makeContainer(bx::AllocatorI* allocator, const DecodedImage& image, TextureFormat::Enum format) {
  const uint32_t dstChannels = channelsOf(format);
  const uint32_t srcChannels = channelsOf(image.format);
  const uint64_t numPixels = uint64_t(image.width) * image.height;
  const uint64_t bytes = numPixels * dstChannels;
  if (dstChannels == 0 || srcChannels == 0 || bytes > renderer::detail::kMaxDecodedBytes) return nullptr;

  void* block = bx::alloc(allocator, kHeaderSize + bytes, kBlockAlign);
  if (block == nullptr) return nullptr;
  auto* c = new (block) ImageContainer{};
  c->m_allocator = allocator;
  c->m_data = static_cast<uint8_t*>(block) + kHeaderSize;
  c->m_format = format;
  c->m_orientation = Orientation::R0;
  c->m_size = static_cast<uint32_t>(bytes);
  c->m_offset = 0;
  c->m_width = image.width;
  c->m_height = image.height;
  c->m_depth = 1;
  c->m_numLayers = 1;
  c->m_numMips = 1;
  c->m_hasAlpha = false;

  auto* dst = static_cast<uint8_t*>(c->m_data);
  if (format == image.format) {
    std::memcpy(dst, image.pixels.data(), bytes);
  } else {
    const uint8_t* src = image.pixels.data();
    uint8_t rgba[4];
    for (uint64_t i = 0; i < numPixels; ++i, src += srcChannels, dst += dstChannels) {
      toRgba(src, srcChannels, rgba);
      fromRgba(rgba, format, dst);
    }
  }
  return c;
}

}  // namespace

ImageContainer* imageParse(bx::AllocatorI* allocator, const void* data, uint32_t size, TextureFormat::Enum dstFormat,
                           bx::Error* err) {
  auto fail = [err](const char* message) -> ImageContainer* {
    if (err != nullptr) err->setError(bx::ErrorResult{1}, message);
    return nullptr;
  };
  if (data == nullptr || size == 0) return fail("Image: no data.");
  if (dstFormat != TextureFormat::Count && channelsOf(dstFormat) == 0) return fail("Image: unsupported target format.");
  if (allocator == nullptr) allocator = fallbackAllocator();

  const auto* bytes = static_cast<const uint8_t*>(data);
  DecodedImage image;
  bool decoded = false;
  try {
    if (renderer::detail::isPng(bytes, size))
      decoded = renderer::detail::decodePng(bytes, size, image);
    else
      decoded = renderer::detail::decodeTga(bytes, size, image);
  } catch (const std::bad_alloc&) {
    decoded = false;
  }
  if (!decoded) return fail("Image: not a PNG or TGA image, or the data is damaged.");

  ImageContainer* c = makeContainer(allocator, image, dstFormat == TextureFormat::Count ? image.format : dstFormat);
  if (c == nullptr) return fail("Image: out of memory.");
  return c;
}

void imageFree(ImageContainer* imageContainer) {
  if (imageContainer == nullptr) return;
  bx::AllocatorI* allocator = imageContainer->m_allocator;
  imageContainer->~ImageContainer();
  bx::free(allocator, imageContainer, kBlockAlign);
}

}  // namespace bimg
