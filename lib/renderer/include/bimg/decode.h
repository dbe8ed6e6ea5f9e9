// Image decoding: PNG and TGA (truecolour, grey and colour-mapped, raw or run-length encoded).
#pragma once

#include <cstdint>

#include "bimg/bimg.h"
#include "bx/error.h"

namespace bimg {

// Decodes an image file held in memory. With dstFormat Count the image keeps its decoded format
// (R8, RG8, RGB8 or RGBA8); otherwise it is converted to dstFormat (R8, RG8, RGB8, RGBA8 or BGRA8).
// Returns nullptr, and sets err when given, if the bytes are not a supported, intact image or
// the conversion is not supported. Free the result with imageFree.
ImageContainer* imageParse(bx::AllocatorI* allocator, const void* data, uint32_t size,
                           TextureFormat::Enum dstFormat = TextureFormat::Count, bx::Error* err = nullptr);

}  // namespace bimg
