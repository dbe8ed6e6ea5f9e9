// A decoded image before it is placed into an ImageContainer: tightly packed rows, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "bimg/bimg.h"

namespace renderer::detail {

struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bimg::TextureFormat::Enum format = bimg::TextureFormat::Unknown;  // R8, RG8, RGB8 or RGBA8
  std::vector<uint8_t> pixels;
};

// Largest decoded image accepted, in bytes: the container records its size in 32 bits.
inline constexpr uint64_t kMaxDecodedBytes = UINT32_MAX;

// TGA: image types 1, 2, 3 (colour-mapped, truecolour, grey) and their run-length forms 9, 10, 11.
// false when the bytes are not such an image or are cut short.
bool decodeTga(const uint8_t* data, uint32_t size, DecodedImage& out);

bool isPng(const uint8_t* data, uint32_t size);
// PNG through stb_image; 16-bit channels become 8-bit.
bool decodePng(const uint8_t* data, uint32_t size, DecodedImage& out);

}  // namespace renderer::detail
