// TGA reader. Header (18 bytes, little-endian): id length, colour-map type, image type,
// colour-map first entry / length / entry bits, x/y origin, width, height, bits per pixel,
// descriptor (bits 0-3 alpha bits, bit 5 top-left origin). Then the id field, the colour map,
// and the pixels, B,G,R(,A) order. Run-length packets: a byte whose bit 7 says "one pixel
// repeated" or "raw pixels follow", with (low 7 bits + 1) pixels; packets may cross rows.
#include <cstring>

#include "DecodedImage.h"

namespace renderer::detail {
namespace {

struct Header {
  uint8_t idLength;
  uint8_t colorMapType;
  uint8_t imageType;
  uint16_t mapFirst;
  uint16_t mapLength;
  uint8_t mapEntryBits;
  uint16_t width;
  uint16_t height;
  uint8_t bitsPerPixel;
  uint8_t descriptor;
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Expands one stored pixel (B,G,R[,A], 15/16-bit A1R5G5B5, or grey) to `channels` bytes.
void expandPixel(const uint8_t* src, uint32_t bits, bool grey, uint8_t* dst) {
  if (grey) {
    dst[0] = src[0];
    return;
  }
  switch (bits) {
    case 15:
    case 16: {
      const uint16_t v = le16(src);
      dst[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
      dst[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
      dst[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
      break;
    }
    case 24:
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      break;
    case 32:
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
      break;
  }
}

uint32_t channelsFor(uint32_t bits, bool grey) {
  if (grey) return 1;
  return bits == 32 ? 4 : 3;
}

}  // namespace

bool decodeTga(const uint8_t* data, uint32_t size, DecodedImage& out) {
  if (data == nullptr || size < 18) return false;
  Header h{};
  h.idLength = data[0];
  h.colorMapType = data[1];
  h.imageType = data[2];
  h.mapFirst = le16(data + 3);
  h.mapLength = le16(data + 5);
  h.mapEntryBits = data[7];
  h.width = le16(data + 12);
  h.height = le16(data + 14);
  h.bitsPerPixel = data[16];
  h.descriptor = data[17];

  const bool rle = h.imageType >= 9;
  const uint8_t baseType = rle ? static_cast<uint8_t>(h.imageType - 8) : h.imageType;
  if (baseType < 1 || baseType > 3 || (h.imageType > 3 && h.imageType < 9) || h.imageType > 11) return false;
  if (h.colorMapType > 1) return false;
  if (h.width == 0 || h.height == 0) return false;
  const bool mapped = baseType == 1;
  const bool grey = baseType == 3;
  if (mapped) {
    if (h.colorMapType != 1 || h.mapLength == 0 || (h.bitsPerPixel != 8 && h.bitsPerPixel != 16)) return false;
    if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32) return false;
  } else if (grey) {
    if (h.bitsPerPixel != 8) return false;
  } else if (h.bitsPerPixel != 15 && h.bitsPerPixel != 16 && h.bitsPerPixel != 24 && h.bitsPerPixel != 32) {
    return false;
  }

  uint64_t pos = 18 + uint64_t(h.idLength);
  // The colour map: present whenever the map type says so, used only by colour-mapped images.
  const uint8_t* palette = nullptr;
  uint32_t paletteEntryBytes = 0;
  if (h.colorMapType == 1) {
    paletteEntryBytes = (h.mapEntryBits + 7u) / 8u;
    const uint64_t paletteBytes = uint64_t(h.mapLength) * paletteEntryBytes;
    if (pos + paletteBytes > size) return false;
    palette = data + pos;
    pos += paletteBytes;
  }

  const uint32_t storedBytes = (h.bitsPerPixel + 7u) / 8u;
  const uint32_t pixelBits = mapped ? h.mapEntryBits : h.bitsPerPixel;
  const uint32_t channels = channelsFor(pixelBits, grey);
  const uint64_t numPixels = uint64_t(h.width) * h.height;
  if (numPixels * channels > kMaxDecodedBytes) return false;

  out.width = h.width;
  out.height = h.height;
  out.format = channels == 1 ? bimg::TextureFormat::R8
               : channels == 3 ? bimg::TextureFormat::RGB8
                               : bimg::TextureFormat::RGBA8;
  out.pixels.assign(numPixels * channels, 0);

  // One stored pixel (an index for colour-mapped images) to its output bytes.
  auto emit = [&](const uint8_t* stored, uint8_t* dst) -> bool {
    if (!mapped) {
      expandPixel(stored, pixelBits, grey, dst);
      return true;
    }
    const uint32_t index = storedBytes == 1 ? stored[0] : le16(stored);
    if (index < h.mapFirst || index - h.mapFirst >= h.mapLength) return false;
    expandPixel(palette + size_t(index - h.mapFirst) * paletteEntryBytes, pixelBits, false, dst);
    return true;
  };

  uint8_t* dst = out.pixels.data();
  if (!rle) {
    if (pos + numPixels * storedBytes > size) return false;
    const uint8_t* src = data + pos;
    for (uint64_t i = 0; i < numPixels; ++i, src += storedBytes, dst += channels)
      if (!emit(src, dst)) return false;
  } else {
    uint64_t done = 0;
    while (done < numPixels) {
      if (pos >= size) return false;
      const uint8_t packet = data[pos++];
      const uint64_t count = (packet & 0x7f) + 1u;
      if (done + count > numPixels) return false;  // a packet running past the image is corrupt
      if (packet & 0x80) {
        if (pos + storedBytes > size) return false;
        uint8_t pixel[4];
        if (!emit(data + pos, pixel)) return false;
        pos += storedBytes;
        for (uint64_t i = 0; i < count; ++i, dst += channels) std::memcpy(dst, pixel, channels);
      } else {
        if (pos + count * storedBytes > size) return false;
        for (uint64_t i = 0; i < count; ++i, pos += storedBytes, dst += channels)
          if (!emit(data + pos, dst)) return false;
      }
      done += count;
    }
  }

  // Bit 5 clear: rows are stored bottom row first. Output is always top row first.
  if ((h.descriptor & 0x20) == 0) {
    const size_t rowBytes = size_t(h.width) * channels;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < h.height / 2u; ++y) {
      uint8_t* a = out.pixels.data() + size_t(y) * rowBytes;
      uint8_t* b = out.pixels.data() + size_t(h.height - 1 - y) * rowBytes;
      std::memcpy(row.data(), a, rowBytes);
      std::memcpy(a, b, rowBytes);
      std::memcpy(b, row.data(), rowBytes);
    }
  }
  return true;
}

}  // namespace renderer::detail
