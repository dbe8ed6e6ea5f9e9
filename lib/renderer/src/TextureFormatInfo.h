// Storage facts per texture format: bits per pixel and block geometry.
#pragma once

#include <cstdint>

#include "bgfx/bgfx.h"

namespace renderer::detail {

struct FormatInfo {
  uint8_t bitsPerPixel;
  uint8_t blockWidth;
  uint8_t blockHeight;
  uint8_t blockSize;  // bytes per block
  uint8_t minBlockX;  // smallest number of blocks per mip (PVRTC needs 2 x 2)
  uint8_t minBlockY;
  bool compressed;
  bool depth;
};

const FormatInfo& formatInfo(bgfx::TextureFormat::Enum format);
bool isValidFormat(bgfx::TextureFormat::Enum format);

}  // namespace renderer::detail
