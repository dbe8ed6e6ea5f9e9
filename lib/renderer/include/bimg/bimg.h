// Decoded image container and texture formats.
#pragma once

#include <cstdint>

#include "bx/allocator.h"
#include "renderer/TextureFormatList.h"

namespace bimg {

// Same numbering as bgfx::TextureFormat, so a cast between the two is exact.
struct TextureFormat {
  enum Enum {
#define RENDERER_TF_ENUM(name) name,
    RENDERER_TEXTURE_FORMATS(RENDERER_TF_ENUM)
#undef RENDERER_TF_ENUM
        Count
  };
};

struct Orientation {
  enum Enum { R0, R90, R180, R270, HFlip, HFlipR90, HFlipR270, VFlip };
};

// One allocation: this header followed by the pixels (m_data points just past it).
// Rows are tightly packed, top row first.
struct ImageContainer {
  bx::AllocatorI* m_allocator;
  void* m_data;

  TextureFormat::Enum m_format;
  Orientation::Enum m_orientation;

  uint32_t m_size;    // bytes at m_data
  uint32_t m_offset;  // 0: pixels start at m_data
  uint32_t m_width;
  uint32_t m_height;
  uint32_t m_depth;  // 1 for 2D images
  uint16_t m_numLayers;
  uint8_t m_numMips;
  bool m_hasAlpha;
  bool m_cubeMap;
  bool m_ktx;
  bool m_ktxLE;
  bool m_pvr3;
  bool m_srgb;
};

// Bits per pixel of a format (0 for Unknown and Count).
uint8_t getBitsPerPixel(TextureFormat::Enum format);

// Frees a container made by imageParse (or imageAlloc) through its own allocator. Null is ignored.
void imageFree(ImageContainer* imageContainer);

}  // namespace bimg
