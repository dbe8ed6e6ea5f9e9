// TGA reader. Header (18 bytes, little-endian): id length, colour-map type, image type,
// colour-map first entry / length / entry bits, x/y origin, width, height, bits per pixel,
// descriptor (bits 0-3 alpha bits, bit 5 top-left origin). Then the id field, the colour map,
// and the pixels, B,G,R(,A) order. Run-length packets: a byte whose bit 7 says "one pixel
// repeated" or "raw pixels follow", with (low 7 bits + 1) pixels; packets may cross rows.
//
// Pixels are written once, straight into the target block and already in the target format: the
// per-pixel conversion is chosen at compile time for each stored kind and output format, runs are
// fills of the converted pixel, and a bottom-up image is written bottom row first (no flip pass).
// The same row loop serves imageParse (all rows in one call) and TgaRowReader (one call per band):
// where it stands, the run-length packet in progress included, lives in a TgaStream.
#include <algorithm>
#include <cstring>
#include <vector>

#include "DecodedImage.h"
#include "renderer/TgaRows.h"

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
  explicit Direct(const TgaStream&) {}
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
  explicit Indexed(const TgaStream& s) : palette(s.palette), first(s.paletteFirst), length(s.paletteLength) {}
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

// Writes the next `rows` stored rows of `s` through `op`, stored row i at first + i * rowStride,
// and moves `s` past them; false when the data is short or damaged. The whole-image decode makes
// one call for all rows, the band reader one call per band: a run-length packet left unfinished
// at the end of a call is kept in `s` and finished by the next one.
template <class Op>
bool decodeRows(TgaStream& s, const Op& op, uint8_t* first, ptrdiff_t rowStride, uint32_t rows) {
  constexpr uint32_t kIn = Op::kIn;
  constexpr uint32_t kOut = Op::kOut;
  const uint8_t* data = s.data;
  const uint32_t width = s.width;

  if (!s.rle) {
    const uint64_t bytes = uint64_t(rows) * width * kIn;
    if (s.pos + bytes > s.size) return false;
    const uint8_t* src = data + s.pos;
    for (uint32_t r = 0; r < rows; ++r) {
      uint8_t* dst = first + rowStride * ptrdiff_t(r);
      for (uint32_t x = 0; x < width; ++x, src += kIn, dst += kOut)
        if (!op.put(src, dst)) return false;
    }
    s.pos += bytes;
    s.rowsDone += rows;
    return true;
  }

  const uint64_t size = s.size;
  uint64_t pos = s.pos;
  // Pixels that no packet read so far covers; a packet running past the image is corrupt.
  uint64_t unclaimed = uint64_t(s.height - s.rowsDone) * width - s.packetLeft;
  uint32_t count = s.packetLeft;
  bool run = s.packetIsRun;
  uint8_t pixel[4];
  std::memcpy(pixel, s.runPixel, sizeof(pixel));
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* dst = first + rowStride * ptrdiff_t(r);
    uint32_t x = 0;
    while (x < width) {
      if (count == 0) {
        if (pos >= size) return false;
        const uint8_t packet = data[pos++];
        count = (packet & 0x7fu) + 1u;
        if (count > unclaimed) return false;
        unclaimed -= count;
        run = (packet & 0x80) != 0;
        if (run) {
          if (size - pos < kIn) return false;
          if (!op.put(data + pos, pixel)) return false;
          pos += kIn;
        }
      }
      const uint32_t n = std::min(count, width - x);
      if (run) {
        fill<kOut>(dst, pixel, n);
      } else {
        if (size - pos < uint64_t(n) * kIn) return false;
        const uint8_t* src = data + pos;
        for (uint32_t i = 0; i < n; ++i)
          if (!op.put(src + size_t(i) * kIn, dst + size_t(i) * kOut)) return false;
        pos += uint64_t(n) * kIn;
      }
      dst += size_t(n) * kOut;
      x += n;
      count -= n;
    }
  }
  s.pos = pos;
  s.rowsDone += rows;
  s.packetLeft = count;
  s.packetIsRun = run;
  std::memcpy(s.runPixel, pixel, sizeof(pixel));
  return true;
}

template <class Op>
bool decodeRowsWith(TgaStream& s, uint8_t* first, ptrdiff_t rowStride, uint32_t rows) {
  return decodeRows(s, Op(s), first, rowStride, rows);
}

// ---- Header -------------------------------------------------------------------------------------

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

// What the header says, with the stream set at the first pixel byte.
struct Layout {
  TgaStream stream;
  Stored kind;
  bool mapped;
  Palette palette;
  uint32_t indexBytes;
  Format decoded;  // what imageParse gives when no format is asked for
};

bool readHeader(const uint8_t* data, uint32_t size, Layout& out) {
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
  out.stream = TgaStream{};
  out.stream.data = data;
  out.stream.size = size;
  out.stream.pos = pos;
  out.stream.width = h.width;
  out.stream.height = h.height;
  out.stream.rle = rle;
  out.stream.bottomUp = (h.descriptor & 0x20) == 0;
  out.kind = storedKind(h.bitsPerPixel, grey);
  out.mapped = mapped;
  out.palette = palette;
  out.indexBytes = (h.bitsPerPixel + 7u) / 8u;
  out.decoded = grey              ? bimg::TextureFormat::R8
                : pixelBits == 32 ? bimg::TextureFormat::RGBA8
                                  : bimg::TextureFormat::RGB8;
  return true;
}

// ---- Per output format --------------------------------------------------------------------------

template <Format D, Stored S>
void convertPaletteFrom(const Palette& p, std::vector<uint8_t>& out) {
  out.resize(size_t(p.length) * kOutBytes<D>);
  uint8_t rgba[4];
  for (uint32_t i = 0; i < p.length; ++i) {
    readRgba<S>(p.entries + size_t(i) * kStoredBytes<S>, rgba);
    store<D>(rgba, out.data() + size_t(i) * kOutBytes<D>);
  }
}

// Converts the colour map to D and points the stream at it.
template <Format D>
void usePalette(Layout& l, std::vector<uint8_t>& lut) {
  switch (l.palette.kind) {
    case Stored::Rgb16: convertPaletteFrom<D, Stored::Rgb16>(l.palette, lut); break;
    case Stored::Bgr24: convertPaletteFrom<D, Stored::Bgr24>(l.palette, lut); break;
    default: convertPaletteFrom<D, Stored::Bgra32>(l.palette, lut); break;
  }
  l.stream.palette = lut.data();
  l.stream.paletteFirst = l.palette.first;
  l.stream.paletteLength = l.palette.length;
}

// The row decoder for this stored kind, made for output format D.
template <Format D>
TgaRowsFn rowsFnFor(const Layout& l) {
  constexpr uint32_t kOut = kOutBytes<D>;
  if (l.mapped) return l.indexBytes == 1 ? &decodeRowsWith<Indexed<1, kOut>> : &decodeRowsWith<Indexed<2, kOut>>;
  switch (l.kind) {
    case Stored::Grey8: return &decodeRowsWith<Direct<Stored::Grey8, D>>;
    case Stored::Rgb16: return &decodeRowsWith<Direct<Stored::Rgb16, D>>;
    case Stored::Bgr24: return &decodeRowsWith<Direct<Stored::Bgr24, D>>;
    default: return &decodeRowsWith<Direct<Stored::Bgra32, D>>;
  }
}

// The whole image into the target's block; a bottom-up image is written bottom row first.
template <Format D>
bool decodeAs(Layout& l, ImageTarget& target) {
  std::vector<uint8_t> lut;
  if (l.mapped) usePalette<D>(l, lut);
  uint8_t* out = target.allocate(l.stream.width, l.stream.height, l.decoded);
  if (out == nullptr) return false;
  const ptrdiff_t rowBytes = ptrdiff_t(l.stream.width) * kOutBytes<D>;
  const uint32_t h = l.stream.height;
  if (l.stream.bottomUp) return rowsFnFor<D>(l)(l.stream, out + rowBytes * ptrdiff_t(h - 1), -rowBytes, h);
  return rowsFnFor<D>(l)(l.stream, out, rowBytes, h);
}

}  // namespace

bool decodeTga(const uint8_t* data, uint32_t size, ImageTarget& target) {
  Layout l;
  if (!readHeader(data, size, l)) return false;
  switch (target.formatFor(l.decoded)) {
    case bimg::TextureFormat::R8: return decodeAs<bimg::TextureFormat::R8>(l, target);
    case bimg::TextureFormat::RG8: return decodeAs<bimg::TextureFormat::RG8>(l, target);
    case bimg::TextureFormat::RGB8: return decodeAs<bimg::TextureFormat::RGB8>(l, target);
    case bimg::TextureFormat::RGBA8: return decodeAs<bimg::TextureFormat::RGBA8>(l, target);
    case bimg::TextureFormat::BGRA8: return decodeAs<bimg::TextureFormat::BGRA8>(l, target);
    default: return false;
  }
}

}  // namespace renderer::detail

namespace renderer {

bool TgaRowReader::open(const void* data, uint32_t size) {
  stream_ = detail::TgaStream{};
  decode_ = nullptr;
  damaged_ = false;
  detail::Layout l;
  if (!detail::readHeader(static_cast<const uint8_t*>(data), size, l)) return false;
  if (l.mapped) detail::usePalette<bimg::TextureFormat::RGBA8>(l, palette_);
  stream_ = l.stream;
  decode_ = detail::rowsFnFor<bimg::TextureFormat::RGBA8>(l);
  return true;
}

bool TgaRowReader::next(uint8_t* out, uint16_t maxRows, Band& band) {
  if (decode_ == nullptr || damaged_ || out == nullptr || maxRows == 0 || stream_.rowsDone >= stream_.height)
    return false;
  const uint32_t start = stream_.rowsDone;
  const uint32_t rows = std::min<uint32_t>(maxRows, stream_.height - start);
  const ptrdiff_t rowBytes = ptrdiff_t(stream_.width) * 4;
  // The band's stored rows go bottom-up into out for a bottom-up image, so out is top row first.
  const bool ok = stream_.bottomUp ? decode_(stream_, out + rowBytes * ptrdiff_t(rows - 1), -rowBytes, rows)
                                   : decode_(stream_, out, rowBytes, rows);
  if (!ok) {
    damaged_ = true;
    return false;
  }
  band.firstRow = static_cast<uint16_t>(stream_.bottomUp ? stream_.height - start - rows : start);
  band.rows = static_cast<uint16_t>(rows);
  return true;
}

}  // namespace renderer
