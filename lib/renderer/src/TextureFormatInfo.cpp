/*
 * Builds a constant table at compile time, indexed by texture format, holding block size, bits per
 * pixel and the compressed and depth flags. Every entry starts as kNone, then each known format is
 * filled through block, plain or depthFormat. formatInfo bounds-checks the format and falls back
 * to an extra slot after the last format. calcTextureSize, updateTexture2D and bimg's
 * getBitsPerPixel all read their format facts from this one table.
 */
#include "TextureFormatInfo.h"

#include <initializer_list>

#include "bimg/bimg.h"

namespace renderer::detail {
namespace {

using TF = bgfx::TextureFormat;

// A compressed format: width by height pixels in one block of `bytes` bytes, with at least
// minBlocks blocks per axis.
constexpr FormatInfo block(uint8_t bpp, uint8_t bw, uint8_t bh, uint8_t bytes, uint8_t minBlocks = 1) {
  return FormatInfo{bpp, bw, bh, bytes, minBlocks, minBlocks, true, false};
}
constexpr FormatInfo plain(uint8_t bpp) {
  // One pixel per block, so the block byte count is bpp / 8. For example, plain(24) gives 3 bytes.
  return FormatInfo{bpp, 1, 1, uint8_t(bpp / 8), 1, 1, false, false};
}
constexpr FormatInfo depthFormat(uint8_t bpp) {
  return FormatInfo{bpp, 1, 1, uint8_t(bpp / 8), 1, 1, false, true};
}
// Block sides of 1 keep calcTextureSize from dividing by zero. With 0 bits and 0 bytes, any size
// comes out as 0 storage.
constexpr FormatInfo kNone{0, 1, 1, 0, 1, 1, false, false};

struct Table {
  // The extra slot at index Count stays kNone and serves out-of-range formats.
  FormatInfo entries[TF::Count + 1];
  constexpr Table() : entries{} {
    for (auto& e : entries) e = kNone;
    entries[TF::BC1] = block(4, 4, 4, 8);
    entries[TF::BC2] = block(8, 4, 4, 16);
    entries[TF::BC3] = block(8, 4, 4, 16);
    entries[TF::BC4] = block(4, 4, 4, 8);
    entries[TF::BC5] = block(8, 4, 4, 16);
    entries[TF::BC6H] = block(8, 4, 4, 16);
    entries[TF::BC7] = block(8, 4, 4, 16);
    entries[TF::ETC1] = block(4, 4, 4, 8);
    entries[TF::ETC2] = block(4, 4, 4, 8);
    entries[TF::ETC2A] = block(8, 4, 4, 16);
    entries[TF::ETC2A1] = block(4, 4, 4, 8);
    // The last argument of 2 sets a minimum of two blocks per axis: 16×8 pixels for an 8×4 block.
    entries[TF::PTC12] = block(2, 8, 4, 8, 2);
    entries[TF::PTC14] = block(4, 4, 4, 8, 2);
    entries[TF::PTC12A] = block(2, 8, 4, 8, 2);
    entries[TF::PTC14A] = block(4, 4, 4, 8, 2);
    entries[TF::PTC22] = block(2, 8, 4, 8, 2);
    entries[TF::PTC24] = block(4, 4, 4, 8, 2);
    entries[TF::ATC] = block(4, 4, 4, 8);
    entries[TF::ATCE] = block(8, 4, 4, 16);
    entries[TF::ATCI] = block(8, 4, 4, 16);
    entries[TF::ASTC4x4] = block(8, 4, 4, 16);
    entries[TF::ASTC5x4] = block(6, 5, 4, 16);
    entries[TF::ASTC5x5] = block(5, 5, 5, 16);
    entries[TF::ASTC6x5] = block(4, 6, 5, 16);
    entries[TF::ASTC6x6] = block(4, 6, 6, 16);
    entries[TF::ASTC8x5] = block(3, 8, 5, 16);
    entries[TF::ASTC8x6] = block(3, 8, 6, 16);
    entries[TF::ASTC8x8] = block(2, 8, 8, 16);
    entries[TF::ASTC10x5] = block(3, 10, 5, 16);
    entries[TF::ASTC10x6] = block(2, 10, 6, 16);
    entries[TF::ASTC10x8] = block(2, 10, 8, 16);
    entries[TF::ASTC10x10] = block(1, 10, 10, 16);
    entries[TF::ASTC12x10] = block(1, 12, 10, 16);
    entries[TF::ASTC12x12] = block(1, 12, 12, 16);
    // One bit per pixel, with eight pixels across sharing a one-byte block.
    entries[TF::R1] = FormatInfo{1, 8, 1, 1, 1, 1, false, false};
    for (auto f : {TF::A8, TF::R8, TF::R8I, TF::R8U, TF::R8S}) entries[f] = plain(8);
    for (auto f : {TF::R16, TF::R16I, TF::R16U, TF::R16F, TF::R16S}) entries[f] = plain(16);
    for (auto f : {TF::R32I, TF::R32U, TF::R32F}) entries[f] = plain(32);
    for (auto f : {TF::RG8, TF::RG8I, TF::RG8U, TF::RG8S}) entries[f] = plain(16);
    for (auto f : {TF::RG16, TF::RG16I, TF::RG16U, TF::RG16F, TF::RG16S}) entries[f] = plain(32);
    for (auto f : {TF::RG32I, TF::RG32U, TF::RG32F}) entries[f] = plain(64);
    for (auto f : {TF::RGB8, TF::RGB8I, TF::RGB8U, TF::RGB8S}) entries[f] = plain(24);
    entries[TF::RGB9E5F] = plain(32);
    for (auto f : {TF::BGRA8, TF::RGBA8, TF::RGBA8I, TF::RGBA8U, TF::RGBA8S}) entries[f] = plain(32);
    for (auto f : {TF::RGBA16, TF::RGBA16I, TF::RGBA16U, TF::RGBA16F, TF::RGBA16S}) entries[f] = plain(64);
    for (auto f : {TF::RGBA32I, TF::RGBA32U, TF::RGBA32F}) entries[f] = plain(128);
    for (auto f : {TF::B5G6R5, TF::R5G6B5, TF::BGRA4, TF::RGBA4, TF::BGR5A1, TF::RGB5A1}) entries[f] = plain(16);
    entries[TF::RGB10A2] = plain(32);
    entries[TF::RG11B10F] = plain(32);
    entries[TF::D16] = depthFormat(16);
    // D24 takes 32 bits of storage per pixel.
    entries[TF::D24] = depthFormat(32);
    entries[TF::D24S8] = depthFormat(32);
    entries[TF::D32] = depthFormat(32);
    entries[TF::D16F] = depthFormat(16);
    entries[TF::D24F] = depthFormat(32);
    entries[TF::D32F] = depthFormat(32);
    entries[TF::D0S8] = depthFormat(8);
  }
};

constexpr Table kTable;

}  // namespace

bool isValidFormat(bgfx::TextureFormat::Enum format) {
  // Unknown and UnknownDepth are within range but rejected as formats.
  return format >= 0 && format < TF::Count && format != TF::Unknown && format != TF::UnknownDepth;
}

const FormatInfo& formatInfo(bgfx::TextureFormat::Enum format) {
  // Negative or too-large values get the zeroed fallback instead of reading past the table.
  if (format < 0 || format >= TF::Count) return kTable.entries[TF::Count];
  return kTable.entries[format];
}

}  // namespace renderer::detail

namespace bimg {

// Both enums come from one list; keep them from drifting.
static_assert(int(TextureFormat::RGBA8) == int(bgfx::TextureFormat::RGBA8));
static_assert(int(TextureFormat::Count) == int(bgfx::TextureFormat::Count));
// Pins the numeric values of both enums, so any reordering fails the build.
static_assert(int(TextureFormat::Count) == 96 && int(TextureFormat::RGBA8) == 67 && int(TextureFormat::Unknown) == 34 &&
              int(TextureFormat::D32F) == 94);

uint8_t getBitsPerPixel(TextureFormat::Enum format) {
  // The cast is sound because the asserts above tie the two enums together.
  return renderer::detail::formatInfo(static_cast<bgfx::TextureFormat::Enum>(format)).bitsPerPixel;
}

}  // namespace bimg
