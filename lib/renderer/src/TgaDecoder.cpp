// TGA reader. Header (18 bytes, little-endian): id length, colour-map type, image type,
// colour-map first entry / length / entry bits, x/y origin, width, height, bits per pixel,
// descriptor (bits 0-3 alpha bits, bit 5 top-left origin). Then the id field, the colour map,
// and the pixels, B,G,R(,A) order. Run-length packets: a byte whose bit 7 says "one pixel
// repeated" or "raw pixels follow", with (low 7 bits + 1) pixels; packets may cross rows.
//
// Pixels are written once, straight into the target block and already in the target format: the
// per-pixel conversion is chosen at compile time for each stored kind and output format, runs are
// fills of the converted pixel, and a bottom-up image is written bottom row first (no flip pass).
#include <algorithm>
#include <cstring>
#include <vector>

#include "DecodedImage.h"

namespace renderer::detail {
namespace {

using Format = bimg::TextureFormat::Enum;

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

uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// ---- One pixel: stored kind -> R,G,B,A -> output format -------------------------------------

enum class Stored { Grey8, Rgb16, Bgr24, Bgra32 };

template <Stored S>
constexpr uint32_t kStoredBytes = S == Stored::Grey8   ? 1
                                  : S == Stored::Rgb16 ? 2
                                  : S == Stored::Bgr24 ? 3
                                                       : 4;

// 15/16-bit pixels are A1R5G5B5; the alpha bit is dropped.
template <Stored S>
inline void readRgba(const uint8_t* in, uint8_t* rgba) {
  if constexpr (S == Stored::Grey8) {
    rgba[0] = rgba[1] = rgba[2] = in[0];
    rgba[3] = 255;
  } else if constexpr (S == Stored::Rgb16) {
    const uint32_t v = le16(in);
    rgba[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
    rgba[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
    rgba[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
    rgba[3] = 255;
  } else {
    rgba[0] = in[2];
    rgba[1] = in[1];
    rgba[2] = in[0];
    rgba[3] = S == Stored::Bgra32 ? in[3] : 255;
  }
}

template <Format D>
constexpr uint32_t kOutBytes = D == bimg::TextureFormat::R8     ? 1
                               : D == bimg::TextureFormat::RG8  ? 2
                               : D == bimg::TextureFormat::RGB8 ? 3
                                                                : 4;

template <Format D>
inline void store(const uint8_t* rgba, uint8_t* out) {
  if constexpr (D == bimg::TextureFormat::BGRA8) {
    out[0] = rgba[2];
    out[1] = rgba[1];
    out[2] = rgba[0];
    out[3] = rgba[3];
  } else {
    std::memcpy(out, rgba, kOutBytes<D>);
  }
}

// A truecolour or grey pixel converted on the fly.
template <Stored S, Format D>
struct Direct {
  static constexpr uint32_t kIn = kStoredBytes<S>;
  static constexpr uint32_t kOut = kOutBytes<D>;
  bool put(const uint8_t* in, uint8_t* out) const {
    uint8_t rgba[4];
    readRgba<S>(in, rgba);
    store<D>(rgba, out);
    return true;
  }
};

// A colour-map index looked up in the palette, which is already in the output format.
template <uint32_t IndexBytes, uint32_t OutBytes>
struct Indexed {
  static constexpr uint32_t kIn = IndexBytes;
  static constexpr uint32_t kOut = OutBytes;
  const uint8_t* palette;
  uint32_t first;
  uint32_t length;
  bool put(const uint8_t* in, uint8_t* out) const {
    const uint32_t index = (IndexBytes == 1 ? in[0] : le16(in)) - first;  // below `first` wraps to a huge value
    if (index >= length) return false;
    std::memcpy(out, palette + size_t(index) * OutBytes, OutBytes);
    return true;
  }
};

// ---- Rows and pixel data ----------------------------------------------------------------------

struct Image {
  const uint8_t* data;
  uint32_t size;
  uint64_t pos;  // first pixel byte
  uint32_t width;
  uint32_t height;
  bool rle;
  bool bottomUp;
};

// n copies of one output pixel.
template <uint32_t N>
inline void fill(uint8_t* dst, const uint8_t* pixel, uint32_t n) {
  if constexpr (N == 1) {
    std::memset(dst, pixel[0], n);
  } else if constexpr (N == 4) {
    uint32_t v;
    std::memcpy(&v, pixel, 4);
    for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + size_t(i) * 4, &v, 4);
  } else {
    for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + size_t(i) * N, pixel, N);
  }
}

// Writes every pixel of `img` into `out` through `op`; false when the data is short or damaged.
template <class Op>
bool decodePixels(const Image& img, const Op& op, uint8_t* out) {
  constexpr uint32_t kIn = Op::kIn;
  constexpr uint32_t kOut = Op::kOut;
  const size_t rowBytes = size_t(img.width) * kOut;
  // Stored row y lands on output row y, or on height - 1 - y for a bottom-up image.
  auto rowStart = [&](uint32_t y) { return out + rowBytes * (img.bottomUp ? img.height - 1 - y : y); };

  const uint8_t* data = img.data;
  if (!img.rle) {
    if (img.pos + uint64_t(img.width) * img.height * kIn > img.size) return false;
    const uint8_t* src = data + img.pos;
    for (uint32_t y = 0; y < img.height; ++y) {
      uint8_t* dst = rowStart(y);
      for (uint32_t x = 0; x < img.width; ++x, src += kIn, dst += kOut)
        if (!op.put(src, dst)) return false;
    }
    return true;
  }

  const uint64_t size = img.size;
  uint64_t pos = img.pos;
  uint64_t left = uint64_t(img.width) * img.height;
  uint32_t x = 0;
  uint32_t y = 0;
  uint8_t* dst = rowStart(0);
  // Moves past n written pixels of the current row, onto the next row at its end.
  auto advance = [&](uint32_t n) {
    dst += size_t(n) * kOut;
    x += n;
    if (x == img.width) {
      x = 0;
      if (++y < img.height) dst = rowStart(y);
    }
  };
  while (left > 0) {
    if (pos >= size) return false;
    const uint8_t packet = data[pos++];
    uint32_t count = (packet & 0x7fu) + 1u;
    if (count > left) return false;  // a packet running past the image is corrupt
    left -= count;
    if (packet & 0x80) {
      if (size - pos < kIn) return false;
      uint8_t pixel[4];
      if (!op.put(data + pos, pixel)) return false;
      pos += kIn;
      while (count > 0) {
        const uint32_t n = std::min(count, img.width - x);
        fill<kOut>(dst, pixel, n);
        count -= n;
        advance(n);
      }
    } else {
      if (size - pos < uint64_t(count) * kIn) return false;
      while (count > 0) {
        const uint32_t n = std::min(count, img.width - x);
        const uint8_t* src = data + pos;
        for (uint32_t i = 0; i < n; ++i)
          if (!op.put(src + size_t(i) * kIn, dst + size_t(i) * kOut)) return false;
        pos += uint64_t(n) * kIn;
        count -= n;
        advance(n);
      }
    }
  }
  return true;
}

// ---- Per output format --------------------------------------------------------------------------

Stored storedKind(uint32_t bits, bool grey) {
  if (grey) return Stored::Grey8;
  return bits == 32 ? Stored::Bgra32 : bits == 24 ? Stored::Bgr24 : Stored::Rgb16;
}

struct Palette {
  const uint8_t* entries;
  Stored kind;
  uint32_t first;
  uint32_t length;
};

template <Format D, Stored S>
void convertPalette(const Palette& p, std::vector<uint8_t>& out) {
  out.resize(size_t(p.length) * kOutBytes<D>);
  uint8_t rgba[4];
  for (uint32_t i = 0; i < p.length; ++i) {
    readRgba<S>(p.entries + size_t(i) * kStoredBytes<S>, rgba);
    store<D>(rgba, out.data() + size_t(i) * kOutBytes<D>);
  }
}

template <Format D>
bool decodeAs(const Image& img, Stored kind, const Palette* palette, uint32_t indexBytes, Format decoded,
              ImageTarget& target) {
  constexpr uint32_t kOut = kOutBytes<D>;
  std::vector<uint8_t> lut;
  if (palette != nullptr) {
    switch (palette->kind) {
      case Stored::Rgb16: convertPalette<D, Stored::Rgb16>(*palette, lut); break;
      case Stored::Bgr24: convertPalette<D, Stored::Bgr24>(*palette, lut); break;
      default: convertPalette<D, Stored::Bgra32>(*palette, lut); break;
    }
  }
  uint8_t* out = target.allocate(img.width, img.height, decoded);
  if (out == nullptr) return false;
  if (palette != nullptr) {
    if (indexBytes == 1) return decodePixels(img, Indexed<1, kOut>{lut.data(), palette->first, palette->length}, out);
    return decodePixels(img, Indexed<2, kOut>{lut.data(), palette->first, palette->length}, out);
  }
  switch (kind) {
    case Stored::Grey8: return decodePixels(img, Direct<Stored::Grey8, D>{}, out);
    case Stored::Rgb16: return decodePixels(img, Direct<Stored::Rgb16, D>{}, out);
    case Stored::Bgr24: return decodePixels(img, Direct<Stored::Bgr24, D>{}, out);
    default: return decodePixels(img, Direct<Stored::Bgra32, D>{}, out);
  }
}

}  // namespace

bool decodeTga(const uint8_t* data, uint32_t size, ImageTarget& target) {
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
  Palette palette{};
  if (h.colorMapType == 1) {
    const uint32_t entryBytes = (h.mapEntryBits + 7u) / 8u;
    const uint64_t paletteBytes = uint64_t(h.mapLength) * entryBytes;
    if (pos + paletteBytes > size) return false;
    palette = Palette{data + pos, storedKind(h.mapEntryBits, false), h.mapFirst, h.mapLength};
    pos += paletteBytes;
  }
  if (pos > size) return false;

  const uint32_t pixelBits = mapped ? h.mapEntryBits : h.bitsPerPixel;
  const Format decoded = grey              ? bimg::TextureFormat::R8
                         : pixelBits == 32 ? bimg::TextureFormat::RGBA8
                                           : bimg::TextureFormat::RGB8;
  const Image img{data, size, pos, h.width, h.height, rle, (h.descriptor & 0x20) == 0};
  const Stored kind = storedKind(h.bitsPerPixel, grey);
  const Palette* map = mapped ? &palette : nullptr;
  const uint32_t indexBytes = (h.bitsPerPixel + 7u) / 8u;

  switch (target.formatFor(decoded)) {
    case bimg::TextureFormat::R8: return decodeAs<bimg::TextureFormat::R8>(img, kind, map, indexBytes, decoded, target);
    case bimg::TextureFormat::RG8:
      return decodeAs<bimg::TextureFormat::RG8>(img, kind, map, indexBytes, decoded, target);
    case bimg::TextureFormat::RGB8:
      return decodeAs<bimg::TextureFormat::RGB8>(img, kind, map, indexBytes, decoded, target);
    case bimg::TextureFormat::RGBA8:
      return decodeAs<bimg::TextureFormat::RGBA8>(img, kind, map, indexBytes, decoded, target);
    case bimg::TextureFormat::BGRA8:
      return decodeAs<bimg::TextureFormat::BGRA8>(img, kind, map, indexBytes, decoded, target);
    default: return false;
  }
}

}  // namespace renderer::detail
