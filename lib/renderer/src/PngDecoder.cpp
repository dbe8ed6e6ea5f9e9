// PNG through stb_image (Debian's libstb-dev), compiled here with only the PNG reader and with
// internal linkage, so it cannot clash with another copy in the program.
//
// stb_image allocates through the hooks below: every block it asks for comes from the caller's
// allocator with room for the container header in front. The block stb returns as the image is
// then made the container itself, so the pixels are not copied again.
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "DecodedImage.h"

namespace renderer::detail {
namespace {

// The allocator of the decode running on this thread; set only around calls into stb_image.
thread_local bx::AllocatorI* t_allocator = nullptr;
// Set when the allocator refused a block during that decode.
thread_local bool t_outOfMemory = false;

// While stb_image holds a block, the header room in front of it links it into the list of the
// running decode, so that blocks stb loses on a failure path (its 16-to-8-bit conversion drops
// the 16-bit pixels when out of memory) are freed when the decode ends.
struct StbBlock {
  StbBlock* prev;
  StbBlock* next;
};
static_assert(sizeof(StbBlock) <= kHeaderSize);
thread_local StbBlock* t_blocks = nullptr;

void linkBlock(void* block) {
  auto* b = new (block) StbBlock{nullptr, t_blocks};
  if (t_blocks != nullptr) t_blocks->prev = b;
  t_blocks = b;
}

void unlinkBlock(void* block) {
  auto* b = static_cast<StbBlock*>(block);
  if (b->prev != nullptr)
    b->prev->next = b->next;
  else
    t_blocks = b->next;
  if (b->next != nullptr) b->next->prev = b->prev;
}

void* stbMalloc(size_t size) {
  if (size > SIZE_MAX - kHeaderSize) return nullptr;
  void* block = bx::alloc(t_allocator, kHeaderSize + size, kBlockAlign);
  if (block == nullptr) {
    t_outOfMemory = true;
    return nullptr;
  }
  linkBlock(block);
  return static_cast<uint8_t*>(block) + kHeaderSize;
}

void stbFree(void* ptr) {
  if (ptr == nullptr) return;
  void* block = static_cast<uint8_t*>(ptr) - kHeaderSize;
  unlinkBlock(block);
  bx::free(t_allocator, block, kBlockAlign);
}

void* stbRealloc(void* ptr, size_t size) {
  if (ptr == nullptr) return stbMalloc(size);
  if (size > SIZE_MAX - kHeaderSize) return nullptr;
  void* old = static_cast<uint8_t*>(ptr) - kHeaderSize;
  unlinkBlock(old);
  void* block = bx::realloc(t_allocator, old, kHeaderSize + size, kBlockAlign);
  if (block == nullptr) {
    linkBlock(old);  // still stb's
    t_outOfMemory = true;
    return nullptr;
  }
  linkBlock(block);
  return static_cast<uint8_t*>(block) + kHeaderSize;
}

}  // namespace
}  // namespace renderer::detail

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65535
#define STBI_MALLOC(size) renderer::detail::stbMalloc(size)
#define STBI_REALLOC(ptr, size) renderer::detail::stbRealloc(ptr, size)
#define STBI_FREE(ptr) renderer::detail::stbFree(ptr)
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
namespace {

// Routes stb_image's allocations to `allocator` for the lifetime of the scope, and frees at its
// end the blocks stb still holds.
class AllocatorScope {
 public:
  explicit AllocatorScope(bx::AllocatorI* allocator) : previous_(t_allocator), previousBlocks_(t_blocks) {
    t_allocator = allocator;
    t_outOfMemory = false;
    t_blocks = nullptr;
  }
  ~AllocatorScope() {
    while (t_blocks != nullptr) {
      StbBlock* b = t_blocks;
      t_blocks = b->next;
      bx::free(t_allocator, b, kBlockAlign);
    }
    t_allocator = previous_;
    t_blocks = previousBlocks_;
  }
  AllocatorScope(const AllocatorScope&) = delete;
  AllocatorScope& operator=(const AllocatorScope&) = delete;

 private:
  bx::AllocatorI* previous_;
  StbBlock* previousBlocks_;
};

// Frees an stb_image result unless it was handed on.
struct StbPixels {
  stbi_uc* pixels = nullptr;
  ~StbPixels() {
    if (pixels != nullptr) stbi_image_free(pixels);
  }
  void* releaseBlock() {
    void* block = pixels - kHeaderSize;
    unlinkBlock(block);
    pixels = nullptr;
    return block;
  }
};

const bimg::TextureFormat::Enum kDecodedFormats[] = {bimg::TextureFormat::R8, bimg::TextureFormat::RG8,
                                                     bimg::TextureFormat::RGB8, bimg::TextureFormat::RGBA8};

// Decoded one- and two-channel images are grey and grey + alpha: they widen to equal R, G, B.
void toRgba(const uint8_t* src, uint32_t channels, uint8_t* rgba) {
  switch (channels) {
    case 1:
      rgba[0] = rgba[1] = rgba[2] = src[0];
      rgba[3] = 255;
      break;
    case 2:
      rgba[0] = rgba[1] = rgba[2] = src[0];
      rgba[3] = src[1];
      break;
    case 3:
      rgba[0] = src[0];
      rgba[1] = src[1];
      rgba[2] = src[2];
      rgba[3] = 255;
      break;
    default: std::memcpy(rgba, src, 4); break;
  }
}

void fromRgba(const uint8_t* rgba, bimg::TextureFormat::Enum format, uint8_t* dst) {
  switch (format) {
    case bimg::TextureFormat::BGRA8:
      dst[0] = rgba[2];
      dst[1] = rgba[1];
      dst[2] = rgba[0];
      dst[3] = rgba[3];
      break;
    default: std::memcpy(dst, rgba, channelsOf(format)); break;
  }
}

}  // namespace

bool isPng(const uint8_t* data, uint32_t size) {
  static const uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return data != nullptr && size >= 8 && std::memcmp(data, kMagic, 8) == 0;
}

bool decodePng(const uint8_t* data, uint32_t size, ImageTarget& target) {
  if (!isPng(data, size) || size > INT_MAX) return false;
  AllocatorScope scope(target.allocator());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp) || comp < 1 || comp > 4) return false;
  const bimg::TextureFormat::Enum decoded = kDecodedFormats[comp - 1];
  const bimg::TextureFormat::Enum format = target.formatFor(decoded);
  const uint32_t channels = channelsOf(format);

  // stb_image's own channel conversion widens grey to equal R, G, B and drops or adds an opaque
  // alpha, as ours does, so for three and four channels it decodes straight into the target
  // layout. One- and two-channel targets from other images (stb would compute a luminance) are
  // converted here from the decoded pixels.
  const bool stbConverts = format == decoded || channels >= 3;
  const int wanted = stbConverts ? static_cast<int>(channels) : comp;

  StbPixels result;
  result.pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, wanted);
  if (result.pixels == nullptr) {
    if (t_outOfMemory) target.setOutOfMemory();
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(w);
  const uint32_t height = static_cast<uint32_t>(h);
  const uint64_t numPixels = uint64_t(width) * height;
  if (w <= 0 || h <= 0 || comp < 1 || comp > 4 || numPixels * channels > kMaxDecodedBytes ||
      numPixels * uint32_t(wanted) > kMaxDecodedBytes)
    return false;

  if (stbConverts) {
    if (format == bimg::TextureFormat::BGRA8) {
      uint8_t* p = result.pixels;
      for (uint64_t i = 0; i < numPixels; ++i, p += 4) std::swap(p[0], p[2]);
    }
    target.adopt(result.releaseBlock(), width, height, format);
    return true;
  }

  uint8_t* dst = target.allocate(width, height, decoded);
  if (dst == nullptr) return false;
  const uint8_t* src = result.pixels;
  const uint32_t srcChannels = uint32_t(wanted);
  uint8_t rgba[4];
  for (uint64_t i = 0; i < numPixels; ++i, src += srcChannels, dst += channels) {
    toRgba(src, srcChannels, rgba);
    fromRgba(rgba, format, dst);
  }
  return true;
}

}  // namespace renderer::detail
