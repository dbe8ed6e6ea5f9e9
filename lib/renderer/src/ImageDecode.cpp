// bimg::imageParse and imageFree. The decoders write straight into the container's block, already
// in the asked format, so a decoded image is allocated once and never copied.
#include <new>

#include "DecodedImage.h"
#include "bimg/decode.h"

namespace renderer::detail {

// Bytes per pixel for the formats the decoders produce; 0 marks any other format, which imageParse
// refuses as a target and which makes allocate fail through a zero size.
uint32_t channelsOf(bimg::TextureFormat::Enum format) {
  switch (format) {
    case bimg::TextureFormat::R8: return 1;
    case bimg::TextureFormat::RG8: return 2;
    case bimg::TextureFormat::RGB8: return 3;
    case bimg::TextureFormat::RGBA8:
    case bimg::TextureFormat::BGRA8: return 4;
    default: return 0;
  }
}

ImageTarget::~ImageTarget() {
  if (container_ != nullptr) bimg::imageFree(container_);
}

// Called by a decoder once it knows the image size: 640 x 480 RGBA8 gives 1,228,800 bytes, placed
// after a kHeaderSize header in one block. The 64-bit product keeps the size from wrapping; only a
// failed allocation, not a bad size, sets the out-of-memory flag.
uint8_t* ImageTarget::allocate(uint32_t width, uint32_t height, bimg::TextureFormat::Enum decoded) {
  if (container_ != nullptr) return nullptr;  // one image per target
  const bimg::TextureFormat::Enum format = formatFor(decoded);
  const uint64_t bytes = uint64_t(width) * height * channelsOf(format);
  if (bytes == 0 || bytes > kMaxDecodedBytes) return nullptr;
  void* block = bx::alloc(allocator_, kHeaderSize + size_t(bytes), kBlockAlign);
  if (block == nullptr) {
    outOfMemory_ = true;
    return nullptr;
  }
  adopt(block, width, height, format);
  return static_cast<uint8_t*>(container_->m_data);
}

void ImageTarget::adopt(void* block, uint32_t width, uint32_t height, bimg::TextureFormat::Enum format) {
  // Placement new builds the container inside the block's header, so imageFree releases container
  // and pixels together with one free.
  auto* c = new (block) bimg::ImageContainer{};
  c->m_allocator = allocator_;
  c->m_data = static_cast<uint8_t*>(block) + kHeaderSize;
  c->m_format = format;
  c->m_orientation = bimg::Orientation::R0;
  c->m_size = static_cast<uint32_t>(uint64_t(width) * height * channelsOf(format));
  c->m_offset = 0;
  c->m_width = width;
  c->m_height = height;
  c->m_depth = 1;
  c->m_numLayers = 1;
  c->m_numMips = 1;
  c->m_hasAlpha = false;
  container_ = c;
}

// Hands the container to the caller and clears container_, so the destructor no longer frees it.
bimg::ImageContainer* ImageTarget::take() {
  bimg::ImageContainer* c = container_;
  container_ = nullptr;
  return c;
}

}  // namespace renderer::detail

namespace bimg {
namespace {

bx::AllocatorI* fallbackAllocator() {
  static bx::DefaultAllocator allocator;
  return &allocator;
}

}  // namespace

// Data starting with a PNG signature goes to decodePng and anything else to decodeTga;
// TextureFormat::Count passes the target-format check without a channel count.
ImageContainer* imageParse(bx::AllocatorI* allocator, const void* data, uint32_t size, TextureFormat::Enum dstFormat,
                           bx::Error* err) {
  using namespace renderer::detail;
  auto fail = [err](const char* message) -> ImageContainer* {
    if (err != nullptr) err->setError(bx::ErrorResult{1}, message);
    return nullptr;
  };
  if (data == nullptr || size == 0) return fail("Image: no data.");
  if (dstFormat != TextureFormat::Count && channelsOf(dstFormat) == 0) return fail("Image: unsupported target format.");
  if (allocator == nullptr) allocator = fallbackAllocator();

  const auto* bytes = static_cast<const uint8_t*>(data);
  ImageTarget target(allocator, dstFormat);
  bool decoded = false;
  // A bad_alloc from inside a decoder becomes the out-of-memory error instead of leaving the
  // function; target's destructor still frees any block already allocated.
  try {
    decoded = isPng(bytes, size) ? decodePng(bytes, size, target) : decodeTga(bytes, size, target);
  } catch (const std::bad_alloc&) {
    target.setOutOfMemory();
    decoded = false;
  }
  if (!decoded) {
    if (target.outOfMemory()) return fail("Image: out of memory.");
    return fail("Image: not a PNG or TGA image, or the data is damaged.");
  }
  ImageContainer* c = target.take();
  // A decoder may return true without having called allocate; that case is reported as damaged
  // data.
  if (c == nullptr) return fail("Image: not a PNG or TGA image, or the data is damaged.");
  return c;
}

void imageFree(ImageContainer* imageContainer) {
  if (imageContainer == nullptr) return;
  bx::AllocatorI* allocator = imageContainer->m_allocator;
  imageContainer->~ImageContainer();
  // Frees header and pixels as one block with the same alignment allocate used.
  bx::free(allocator, imageContainer, renderer::detail::kBlockAlign);
}

}  // namespace bimg
