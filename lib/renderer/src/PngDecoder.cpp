// PNG through stb_image (Debian's libstb-dev), compiled here with only the PNG reader and with
// internal linkage, so it cannot clash with another copy in the program.
#include <climits>
#include <cstring>

#include "DecodedImage.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65535
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace renderer::detail {

bool isPng(const uint8_t* data, uint32_t size) {
  static const uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return data != nullptr && size >= 8 && std::memcmp(data, kMagic, 8) == 0;
}

bool decodePng(const uint8_t* data, uint32_t size, DecodedImage& out) {
  if (!isPng(data, size) || size > INT_MAX) return false;
  int w = 0, h = 0, comp = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 0);
  if (pixels == nullptr) return false;
  const uint64_t bytes = uint64_t(w) * uint64_t(h) * uint64_t(comp);
  if (w <= 0 || h <= 0 || comp < 1 || comp > 4 || bytes > kMaxDecodedBytes) {
    stbi_image_free(pixels);
    return false;
  }
  static const bimg::TextureFormat::Enum kFormats[] = {bimg::TextureFormat::R8, bimg::TextureFormat::RG8,
                                                       bimg::TextureFormat::RGB8, bimg::TextureFormat::RGBA8};
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  out.format = kFormats[comp - 1];
  out.pixels.assign(pixels, pixels + bytes);
  stbi_image_free(pixels);
  return true;
}

}  // namespace renderer::detail
