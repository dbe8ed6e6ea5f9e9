/*
 * Builds without image decoding: imageParse always returns null, and imageFree releases a
 * container through its own allocator.
 */
#include "bimg/decode.h"

namespace bimg {
ImageContainer* imageParse(bx::AllocatorI*, const void*, uint32_t, TextureFormat::Enum, bx::Error*) { return nullptr; }
void imageFree(ImageContainer* c) {
  if (c) bx::free(c->m_allocator, c, 16);
}
}  // namespace bimg
