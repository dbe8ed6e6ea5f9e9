// Where decoders put their pixels: straight into the ImageContainer's block, in the asked format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bimg/bimg.h"
#include "bx/allocator.h"

namespace renderer::detail {

// Largest decoded image accepted, in bytes: the container records its size in 32 bits.
inline constexpr uint64_t kMaxDecodedBytes = UINT32_MAX;

// A container is one block: the header, padded to kBlockAlign, then the pixels.
inline constexpr size_t kBlockAlign = 16;
inline constexpr size_t kHeaderSize = (sizeof(bimg::ImageContainer) + kBlockAlign - 1) / kBlockAlign * kBlockAlign;

// Bytes per pixel of R8, RG8, RGB8, RGBA8 and BGRA8; 0 for every other format.
uint32_t channelsOf(bimg::TextureFormat::Enum format);

// The container a decoder fills. The decoder reads the header, then calls allocate() with the
// image's size and the format it decodes to; the block comes back in format() (the asked format,
// or the decoded one when Count was asked), rows tightly packed, top row first, and the decoder
// writes every byte of it. A container that is not taken is freed with the target.
class ImageTarget {
 public:
  ImageTarget(bx::AllocatorI* allocator, bimg::TextureFormat::Enum asked) : allocator_(allocator), asked_(asked) {}
  ~ImageTarget();
  ImageTarget(const ImageTarget&) = delete;
  ImageTarget& operator=(const ImageTarget&) = delete;

  // The pixel block for width x height, or nullptr when the image is too large or memory is out.
  uint8_t* allocate(uint32_t width, uint32_t height, bimg::TextureFormat::Enum decoded);

  // Makes the container in a block whose pixels, width x height in `format`, are already at
  // block + kHeaderSize. The block was allocated from allocator() with kBlockAlign.
  void adopt(void* block, uint32_t width, uint32_t height, bimg::TextureFormat::Enum format);

  // The format the pixels must have, for an image that decodes to `decoded`.
  bimg::TextureFormat::Enum formatFor(bimg::TextureFormat::Enum decoded) const {
    return asked_ == bimg::TextureFormat::Count ? decoded : asked_;
  }
  bx::AllocatorI* allocator() const { return allocator_; }
  bool outOfMemory() const { return outOfMemory_; }
  void setOutOfMemory() { outOfMemory_ = true; }

  // Hands the finished container to the caller.
  bimg::ImageContainer* take();

 private:
  bx::AllocatorI* allocator_;
  bimg::TextureFormat::Enum asked_;
  bimg::ImageContainer* container_ = nullptr;
  bool outOfMemory_ = false;
};

// TGA: image types 1, 2, 3 (colour-mapped, truecolour, grey) and their run-length forms 9, 10, 11.
// false when the bytes are not such an image or are cut short.
bool decodeTga(const uint8_t* data, uint32_t size, ImageTarget& target);

bool isPng(const uint8_t* data, uint32_t size);
// PNG through stb_image; 16-bit channels become 8-bit.
bool decodePng(const uint8_t* data, uint32_t size, ImageTarget& target);

}  // namespace renderer::detail
