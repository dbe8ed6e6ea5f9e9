// PNG and TGA decoding into each asked format, compared pixel for pixel with the images the files were made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bimg/decode.h"
#include "bx/allocator.h"
#include "renderer/TgaRows.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using Bytes = std::vector<uint8_t>;

// A 4 x 3 RGBA image, top row first, with runs (equal neighbours, also across rows) and odd pixels.
const uint32_t kW = 4, kH = 3;
const Bytes kImage = {
    255, 0,   0,  255, 255, 0,  0,   255, 255, 0,   0,   255, 0,  255, 0,  128,  // row 0
    0,   255, 0,  128, 0,   0,  255, 0,   10,  20,  30,  40,  10, 20,  30, 40,   // row 1
    10,  20,  30, 40,  10,  20, 30,  40,  255, 255, 255, 255, 0,  0,   0,  255,  // row 2
};

Bytes rgbOf(const Bytes& rgba) {
  Bytes out;
  for (size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return out;
}
Bytes opaque(const Bytes& rgba) {
  Bytes out = rgba;
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

using Format = bimg::TextureFormat::Enum;

// How a TGA stores its pixels. The colour-mapped kinds keep the image's distinct colours in the
// palette, in order of first use: Mapped24 with 8-bit indices and the map starting at entry 2,
// Mapped32 with 16-bit indices from entry 0.
enum class TgaKind { True16, True24, True32, Grey, Mapped24, Mapped32 };

// Writes a TGA of `rgba` (w x h, top row first), rows top-down or bottom-up. Grey takes R; True16
// needs channels that are exactly v * 255 / 31 for a 5-bit v. The run-length form makes run
// packets of equal pixels and raw packets otherwise, letting packets cross rows.
Bytes encodeTga(const Bytes& rgba, uint32_t w, uint32_t h, TgaKind kind, bool rle, bool topLeft) {
  const bool mapped = kind == TgaKind::Mapped24 || kind == TgaKind::Mapped32;
  const bool alpha = kind == TgaKind::True32 || kind == TgaKind::Mapped32;
  const uint32_t first = kind == TgaKind::Mapped24 ? 2 : 0;
  auto bgr = [alpha](const uint8_t* p) {
    Bytes c = {p[2], p[1], p[0]};
    if (alpha) c.push_back(p[3]);
    return c;
  };
  auto five = [](uint8_t v) {
    uint32_t f = 0;
    while (f < 31 && f * 255 / 31 != v) ++f;
    return f;
  };
  std::vector<Bytes> palette;
  std::vector<Bytes> pixels;  // stored bytes of each pixel, in file order
  for (uint32_t r = 0; r < h; ++r) {
    const uint32_t row = topLeft ? r : h - 1 - r;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(row * w + x) * 4];
      if (kind == TgaKind::True16) {
        const uint32_t v = five(p[0]) << 10 | five(p[1]) << 5 | five(p[2]);
        pixels.push_back({uint8_t(v), uint8_t(v >> 8)});
      } else if (kind == TgaKind::Grey) {
        pixels.push_back({p[0]});
      } else if (!mapped) {
        pixels.push_back(bgr(p));
      } else {
        const Bytes colour(p, p + 4);
        auto it = std::find(palette.begin(), palette.end(), colour);
        if (it == palette.end()) it = palette.insert(it, colour);
        const uint32_t index = first + uint32_t(it - palette.begin());
        if (kind == TgaKind::Mapped24)
          pixels.push_back({uint8_t(index)});
        else
          pixels.push_back({uint8_t(index), uint8_t(index >> 8)});
      }
    }
  }
  const uint8_t type = uint8_t((mapped ? 1 : kind == TgaKind::Grey ? 3 : 2) + (rle ? 8 : 0));
  uint8_t bits = 32;
  if (kind == TgaKind::Grey || kind == TgaKind::Mapped24) bits = 8;
  if (kind == TgaKind::True16 || kind == TgaKind::Mapped32) bits = 16;
  if (kind == TgaKind::True24) bits = 24;
  const uint8_t entryBits = !mapped ? 0 : alpha ? 32 : 24;
  const auto length = uint32_t(palette.size());
  Bytes f = {0,
             uint8_t(mapped ? 1 : 0),
             type,
             uint8_t(first),
             uint8_t(first >> 8),
             uint8_t(length),
             uint8_t(length >> 8),
             entryBits,
             0,
             0,
             0,
             0,
             uint8_t(w),
             uint8_t(w >> 8),
             uint8_t(h),
             uint8_t(h >> 8),
             bits,
             uint8_t((alpha ? 8 : 0) | (topLeft ? 0x20 : 0))};
  for (const Bytes& colour : palette) {
    const Bytes entry = bgr(colour.data());
    f.insert(f.end(), entry.begin(), entry.end());
  }
  if (!rle) {
    for (const Bytes& px : pixels) f.insert(f.end(), px.begin(), px.end());
    return f;
  }
  size_t i = 0;
  while (i < pixels.size()) {
    size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 128) ++run;
    if (run >= 2) {
      f.push_back(uint8_t(0x80 | (run - 1)));
      f.insert(f.end(), pixels[i].begin(), pixels[i].end());
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < pixels.size() && raw < 128 &&
           !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
      ++raw;
    f.push_back(uint8_t(raw - 1));
    for (size_t k = 0; k < raw; ++k) f.insert(f.end(), pixels[i + k].begin(), pixels[i + k].end());
    i += raw;
  }
  return f;
}

// A truecolour TGA of kImage: type 2 or 10, 24 or 32 bits.
Bytes makeTga(bool rle, int bits, bool topLeft) {
  return encodeTga(kImage, kW, kH, bits == 32 ? TgaKind::True32 : TgaKind::True24, rle, topLeft);
}

Bytes makePng(const Bytes& pixels, int w, int h, int comp) {
  Bytes out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, comp, pixels.data(), w * comp);
  return out;
}

// A PNG made by hand, for what stb_image_write cannot write (16-bit samples, a palette): `rows`
// are the unfiltered rows, stored in one IDAT as a zlib stream of one uncompressed block.
Bytes makeRawPng(uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType, const Bytes& rows,
                 const std::vector<std::pair<std::string, Bytes>>& chunksBeforeData = {}) {
  auto be32 = [](Bytes& o, uint32_t v) {
    o.insert(o.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  };
  auto crc32 = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const std::string& type, const Bytes& data) {
    be32(out, uint32_t(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc32(body.data(), body.size()));
  };
  Bytes ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
  chunk("IHDR", ihdr);
  for (const auto& [type, data] : chunksBeforeData) chunk(type, data);

  Bytes raw;  // each row after its filter byte, 0 (none)
  const size_t rowBytes = rows.size() / h;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rows.begin() + long(y * rowBytes), rows.begin() + long((y + 1) * rowBytes));
  }
  const auto n = uint16_t(raw.size());
  Bytes z = {0x78, 0x01, 0x01, uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, b << 16 | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

struct Decoded {
  bool ok = false;
  bimg::TextureFormat::Enum format = bimg::TextureFormat::Unknown;
  uint32_t width = 0, height = 0;
  Bytes pixels;
};

Decoded decode(const Bytes& file, bimg::TextureFormat::Enum dst = bimg::TextureFormat::RGBA8) {
  bx::DefaultAllocator allocator;
  Decoded d;
  bimg::ImageContainer* c = bimg::imageParse(&allocator, file.data(), uint32_t(file.size()), dst);
  if (c == nullptr) return d;
  d.ok = true;
  d.format = c->m_format;
  d.width = c->m_width;
  d.height = c->m_height;
  d.pixels.assign(static_cast<uint8_t*>(c->m_data), static_cast<uint8_t*>(c->m_data) + c->m_size);
  EXPECT_EQ(c->m_depth, 1u);
  EXPECT_EQ(c->m_numLayers, 1);
  EXPECT_EQ(c->m_numMips, 1);
  EXPECT_FALSE(c->m_cubeMap);
  EXPECT_EQ(c->m_allocator, &allocator);
  bimg::imageFree(c);
  return d;
}

TEST(TgaDecode, TruecolourRawAndRunLengthBothOrigins) {
  for (bool rle : {false, true})
    for (int bits : {24, 32})
      for (bool topLeft : {false, true}) {
        SCOPED_TRACE(testing::Message() << (rle ? "type 10 " : "type 2 ") << bits << " bits, "
                                        << (topLeft ? "top-left" : "bottom-left"));
        const Bytes file = makeTga(rle, bits, topLeft);
        const Decoded rgba = decode(file);
        ASSERT_TRUE(rgba.ok);
        EXPECT_EQ(rgba.format, bimg::TextureFormat::RGBA8);
        EXPECT_EQ(rgba.width, kW);
        EXPECT_EQ(rgba.height, kH);
        EXPECT_EQ(rgba.pixels, bits == 32 ? kImage : opaque(kImage));

        const Decoded native = decode(file, bimg::TextureFormat::Count);
        ASSERT_TRUE(native.ok);
        EXPECT_EQ(native.format, bits == 32 ? bimg::TextureFormat::RGBA8 : bimg::TextureFormat::RGB8);
        EXPECT_EQ(native.pixels, bits == 32 ? kImage : rgbOf(kImage));
      }
}

TEST(TgaDecode, HandWrittenPacketsCrossingRows) {
  // 2 x 2, type 10, 24 bits, top-left: a run of 3 red (crossing into row 1), then one raw blue.
  const Bytes file = {0,    0,   10, 0, 0, 0,  0,    0,    0, 0, 0,
                      0,    2,   0,  2, 0, 24, 0x20, 0x82, 0, 0, 255,  // run of 3: B,G,R = red
                      0x00, 255, 0,  0};                               // raw 1: blue
  const Decoded d = decode(file);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(TgaDecode, GreyColourMappedAndSixteenBit) {
  struct Case {
    const char* what;
    Bytes file;
    Bytes rgba;
  };
  const Case cases[] = {
      {.what = "grey, bottom-left",
       .file = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0, 10, 20, 30, 40},
       .rgba = {30, 30, 30, 255, 40, 40, 40, 255, 10, 10, 10, 255, 20, 20, 20, 255}},
      {.what = "grey run-length",
       .file = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 0x81, 77},
       .rgba = {77, 77, 77, 255, 77, 77, 77, 255}},
      {.what = "colour-mapped, 24-bit palette, an id field to skip",
       .file = {3, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 'a', 'b', 'c', 0, 0, 255, 255, 0, 0, 1, 0},
       .rgba = {0, 0, 255, 255, 255, 0, 0, 255}},
      {.what = "colour-mapped run-length",
       .file = {0, 1, 9, 0, 0, 1, 0, 24, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20, 0, 255, 0, 0x82, 0},
       .rgba = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}},
      {.what = "16-bit A1R5G5B5",
       .file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0x20, 0x00, 0x7c, 0x1f, 0x00},
       .rgba = {255, 0, 0, 255, 0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.file);
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.pixels, c.rgba) << c.what;
  }
}

TEST(PngDecode, ChannelsBecomeRgba) {
  const Decoded rgba = decode(makePng(kImage, kW, kH, 4));
  ASSERT_TRUE(rgba.ok);
  EXPECT_EQ(rgba.width, kW);
  EXPECT_EQ(rgba.height, kH);
  EXPECT_EQ(rgba.pixels, kImage);

  const Bytes rgbFile = makePng(rgbOf(kImage), kW, kH, 3);
  EXPECT_EQ(decode(rgbFile).pixels, opaque(kImage));
  const Decoded native = decode(rgbFile, bimg::TextureFormat::Count);
  EXPECT_EQ(native.format, bimg::TextureFormat::RGB8);
  EXPECT_EQ(native.pixels, rgbOf(kImage));

  // Grey and grey + alpha are grey, not red.
  EXPECT_EQ(decode(makePng({0, 128}, 2, 1, 1)).pixels, (Bytes{0, 0, 0, 255, 128, 128, 128, 255}));
  EXPECT_EQ(decode(makePng({9, 50}, 1, 1, 2)).pixels, (Bytes{9, 9, 9, 50}));
  EXPECT_EQ(decode(makePng({1, 2, 3, 4}, 1, 1, 4), bimg::TextureFormat::BGRA8).pixels, (Bytes{3, 2, 1, 4}));
}

// The asked layout of RGBA pixels, worked out channel by channel: R8 keeps R, RG8 R and G, RGB8
// drops alpha, BGRA8 swaps R and B.
Bytes convert(const Bytes& rgba, Format to) {
  Bytes out;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint8_t r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
    switch (to) {
      case bimg::TextureFormat::R8: out.push_back(r); break;
      case bimg::TextureFormat::RG8: out.insert(out.end(), {r, g}); break;
      case bimg::TextureFormat::RGB8: out.insert(out.end(), {r, g, b}); break;
      case bimg::TextureFormat::BGRA8: out.insert(out.end(), {b, g, r, a}); break;
      default: out.insert(out.end(), {r, g, b, a}); break;
    }
  }
  return out;
}

const char* formatName(Format f) {
  switch (f) {
    case bimg::TextureFormat::R8: return "R8";
    case bimg::TextureFormat::RG8: return "RG8";
    case bimg::TextureFormat::RGB8: return "RGB8";
    case bimg::TextureFormat::RGBA8: return "RGBA8";
    case bimg::TextureFormat::BGRA8: return "BGRA8";
    case bimg::TextureFormat::Count: return "Count";
    default: return "?";
  }
}

// An image file and what it holds: `rgba` is the picture (grey widened to equal R, G, B), and
// `nativePixels` the pixels in the format it decodes to.
struct Fixture {
  std::string name;
  Bytes file;
  uint32_t width, height;
  Bytes rgba;
  Format native;
  Bytes nativePixels;
};

Bytes greyToRgba(const Bytes& grey, const Bytes& alpha = {}) {
  Bytes out;
  for (size_t i = 0; i < grey.size(); ++i)
    out.insert(out.end(), {grey[i], grey[i], grey[i], alpha.empty() ? uint8_t(255) : alpha[i]});
  return out;
}

std::vector<Fixture> conversionFixtures() {
  using TF = bimg::TextureFormat;
  std::vector<Fixture> fixtures;
  auto add = [&fixtures](std::string name, Bytes file, uint32_t w, uint32_t h, Bytes rgba, Format native,
                         Bytes nativePixels = {}) {
    if (nativePixels.empty()) nativePixels = convert(rgba, native);
    fixtures.push_back({std::move(name), std::move(file), w, h, std::move(rgba), native, std::move(nativePixels)});
  };

  // TGA: every stored kind, raw and run-length, both origins. Grey and 16-bit pictures of the
  // same shape as kImage (runs within and across rows).
  const Bytes grey = {200, 200, 200, 17, 17, 0, 90, 90, 90, 90, 255, 1};
  const Bytes sixteen = {
      255, 0,   0, 255, 255, 0,  0,   255, 255, 0,   0,   255, 0,   255, 0, 255,
      0,   255, 0, 255, 0,   0,  255, 255, 131, 65,  0,   255, 131, 65,  0, 255,  // 131, 65: 5-bit 16 and 8
      131, 65,  0, 255, 131, 65, 0,   255, 255, 255, 255, 255, 0,   0,   0, 255};
  struct Kind {
    TgaKind kind;
    const char* name;
    Bytes rgba;
    Format native;
  };
  const Kind kinds[] = {
      {.kind = TgaKind::True16, .name = "16-bit", .rgba = sixteen, .native = TF::RGB8},
      {.kind = TgaKind::True24, .name = "24-bit", .rgba = opaque(kImage), .native = TF::RGB8},
      {.kind = TgaKind::True32, .name = "32-bit", .rgba = kImage, .native = TF::RGBA8},
      {.kind = TgaKind::Grey, .name = "grey", .rgba = greyToRgba(grey), .native = TF::R8},
      {.kind = TgaKind::Mapped24,
       .name = "colour-mapped, 24-bit palette from entry 2",
       .rgba = opaque(kImage),
       .native = TF::RGB8},
      {.kind = TgaKind::Mapped32,
       .name = "colour-mapped, 32-bit palette, 16-bit indices",
       .rgba = kImage,
       .native = TF::RGBA8},
  };
  for (const Kind& k : kinds)
    for (bool rle : {false, true})
      for (bool topLeft : {false, true})
        add(std::string("TGA ") + k.name + (rle ? ", run-length" : ", raw") +
                (topLeft ? ", top-left" : ", bottom-left"),
            encodeTga(k.rgba, kW, kH, k.kind, rle, topLeft), kW, kH, k.rgba, k.native);

  // PNG: 8-bit through stb_image_write, 16-bit and palette by hand.
  add("PNG RGBA", makePng(kImage, kW, kH, 4), kW, kH, kImage, TF::RGBA8);
  add("PNG RGB", makePng(rgbOf(kImage), kW, kH, 3), kW, kH, opaque(kImage), TF::RGB8);
  add("PNG grey", makePng(grey, kW, kH, 1), kW, kH, greyToRgba(grey), TF::R8);
  add("PNG grey + alpha", makePng({9, 50, 9, 50, 200, 255, 0, 0}, 2, 2, 2), 2, 2,
      greyToRgba({9, 9, 200, 0}, {50, 50, 255, 0}), TF::RG8, {9, 50, 9, 50, 200, 255, 0, 0});
  // 16-bit samples become their high byte; low bytes differ from it but by less than half a step,
  // so truncation and rounding agree.
  add("PNG 16-bit RGB",
      makeRawPng(2, 1, 16, 2, {0x12, 0x34, 0x80, 0x90, 0xff, 0xf0, 0x00, 0x10, 0x7f, 0x60, 0xc0, 0xa0}), 2, 1,
      {0x12, 0x80, 0xff, 255, 0x00, 0x7f, 0xc0, 255}, TF::RGB8);
  add("PNG 16-bit grey + alpha", makeRawPng(2, 1, 16, 4, {0x40, 0x20, 0xff, 0xc0, 0x05, 0x50, 0x00, 0x7f}), 2, 1,
      greyToRgba({0x40, 0x05}, {0xff, 0x00}), TF::RG8, {0x40, 0xff, 0x05, 0x00});
  add("PNG palette with transparency",
      makeRawPng(3, 1, 8, 3, {1, 0, 2}, {{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}}, {"tRNS", {255, 128}}}), 3, 1,
      {40, 50, 60, 128, 10, 20, 30, 255, 70, 80, 90, 255}, TF::RGBA8);
  return fixtures;
}

// Every stored kind into every format a caller may ask for. The asked format is the decoded one
// for Count; asking for the decoded format keeps its pixels as they are (grey + alpha stays grey,
// alpha); any other format is the picture in that layout.
TEST(ImageDecode, StoredKindsIntoEveryAskedFormat) {
  for (const Fixture& f : conversionFixtures()) {
    for (Format asked : {bimg::TextureFormat::R8, bimg::TextureFormat::RG8, bimg::TextureFormat::RGB8,
                         bimg::TextureFormat::RGBA8, bimg::TextureFormat::BGRA8, bimg::TextureFormat::Count}) {
      SCOPED_TRACE(f.name + " into " + formatName(asked));
      const Decoded d = decode(f.file, asked);
      if (!d.ok) {
        ADD_FAILURE() << "no image";
        continue;
      }
      const Format expected = asked == bimg::TextureFormat::Count ? f.native : asked;
      EXPECT_EQ(d.format, expected) << formatName(d.format);
      EXPECT_EQ(d.width, f.width);
      EXPECT_EQ(d.height, f.height);
      EXPECT_EQ(d.pixels, expected == f.native ? f.nativePixels : convert(f.rgba, expected));
    }
  }
}

// Gives out `budget` blocks, then refuses; counts the blocks given out and not yet freed.
class RationedAllocator final : public bx::AllocatorI {
 public:
  explicit RationedAllocator(int budget) : budget_(budget) {}
  void* realloc(void* ptr, size_t size, size_t align, const char* file, uint32_t line) override {
    if (size == 0) {
      if (ptr != nullptr) --live_;
      return heap_.realloc(ptr, 0, align, file, line);
    }
    if (budget_ == 0) return nullptr;
    --budget_;
    void* block = heap_.realloc(ptr, size, align, file, line);
    if (block != nullptr && ptr == nullptr) ++live_;
    return block;
  }
  int live() const { return live_; }

 private:
  bx::DefaultAllocator heap_;
  int budget_;
  int live_ = 0;
};

// Each allocation of a decode refused in turn (the first, the second, ...): until the decode has
// what it needs it gives no image, says memory ran out, and leaves nothing allocated.
TEST(ImageDecode, RefusedMemoryGivesNoImageAndLeaksNothing) {
  struct Case {
    const char* what;
    Bytes file;
    Format asked;
  };
  const Case cases[] = {
      {.what = "TGA 32-bit run-length", .file = makeTga(true, 32, false), .asked = bimg::TextureFormat::RGBA8},
      {.what = "TGA colour-mapped into BGRA8",
       .file = encodeTga(kImage, kW, kH, TgaKind::Mapped32, false, true),
       .asked = bimg::TextureFormat::BGRA8},
      {.what = "PNG RGBA into RGBA8", .file = makePng(kImage, kW, kH, 4), .asked = bimg::TextureFormat::RGBA8},
      {.what = "PNG RGBA into R8", .file = makePng(kImage, kW, kH, 4), .asked = bimg::TextureFormat::R8},
      {.what = "PNG grey + alpha into BGRA8",
       .file = makePng({9, 50, 200, 255}, 2, 1, 2),
       .asked = bimg::TextureFormat::BGRA8},
      {.what = "PNG 16-bit RGB into RGBA8",
       .file = makeRawPng(1, 1, 16, 2, {1, 2, 3, 4, 5, 6}),
       .asked = bimg::TextureFormat::RGBA8},
  };
  for (const Case& c : cases) {
    int budget = 0;
    for (;; ++budget) {
      ASSERT_LT(budget, 1000) << c.what << ": never decoded";
      RationedAllocator allocator(budget);
      bx::Error err;
      bimg::ImageContainer* image = bimg::imageParse(&allocator, c.file.data(), uint32_t(c.file.size()), c.asked, &err);
      if (image != nullptr) {
        EXPECT_TRUE(err.isOk()) << c.what;
        EXPECT_EQ(allocator.live(), 1) << c.what << ": the image is one block";
        bimg::imageFree(image);
        EXPECT_EQ(allocator.live(), 0) << c.what;
        break;
      }
      EXPECT_FALSE(err.isOk()) << c.what;
      EXPECT_NE(std::string(err.getMessage()).find("memory"), std::string::npos)
          << c.what << ", " << budget << " blocks given: " << err.getMessage();
      EXPECT_EQ(allocator.live(), 0) << c.what << ", " << budget << " blocks given";
    }
    EXPECT_GT(budget, 0) << c.what << " decoded without memory";
  }
}

TEST(ImageDecode, BadInputGivesNoImage) {
  struct Case {
    const char* why;
    Bytes file;
  };
  const Case cases[] = {
      {.why = "empty", .file = {}},
      {.why = "shorter than a TGA header", .file = {0, 0, 2, 0, 0}},
      {.why = "zero width", .file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 24, 0}},
      {.why = "unknown image type 4", .file = {0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}},
      {.why = "truecolour with 12 bits", .file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 12, 0, 1, 2}},
      {.why = "palette index out of range",
       .file = {0, 1, 1, 0, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 1, 2, 3, 5}},
      {.why = "run-length packet past the last pixel",
       .file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0x81, 1, 2, 3}},
      {.why = "PNG signature and nothing else", .file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
      {.why = "text",
       .file = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!'}},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode(c.file).ok) << c.why;

  bx::DefaultAllocator allocator;
  bx::Error err;
  const Bytes png = makePng(kImage, kW, kH, 4);
  EXPECT_EQ(bimg::imageParse(&allocator, png.data(), uint32_t(png.size()), bimg::TextureFormat::BC1, &err), nullptr);
  EXPECT_FALSE(err.isOk()) << "a target format without a converter is reported";
  EXPECT_EQ(bimg::imageParse(&allocator, nullptr, 100), nullptr);
  bimg::imageFree(nullptr);
}

TEST(ImageDecode, TruncatedFilesGiveNoImage) {
  const Bytes files[] = {makeTga(false, 24, false), makeTga(true, 32, true), makeTga(true, 24, false)};
  for (const Bytes& file : files) {
    for (size_t n = 0; n < file.size(); ++n) {
      EXPECT_FALSE(decode(Bytes(file.begin(), file.begin() + long(n))).ok) << "TGA cut to " << n << " bytes";
    }
  }
  const Bytes png = makePng(kImage, kW, kH, 4);
  for (size_t n = 0; n + 12 < png.size(); ++n) {  // up to the IEND chunk
    EXPECT_FALSE(decode(Bytes(png.begin(), png.begin() + long(n))).ok) << "PNG cut to " << n << " bytes";
  }
}

TEST(ImageDecode, DamagedFilesDoNotCrash) {
  // Deterministic damage: a few bytes of each file overwritten, many times. Whatever decodes
  // must be a whole image of the header's size; the sanitizer builds check the memory accesses.
  const Bytes files[] = {makeTga(false, 32, true), makeTga(true, 24, false), makePng(kImage, kW, kH, 4)};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const Bytes& file : files) {
    for (int round = 0; round < 400; ++round) {
      Bytes damaged = file;
      const int edits = 1 + int(next() % 4);
      for (int e = 0; e < edits; ++e) damaged[next() % damaged.size()] = uint8_t(next());
      const Decoded d = decode(damaged);
      if (d.ok) {
        EXPECT_EQ(d.pixels.size(), size_t(d.width) * d.height * 4);
      }
    }
  }
}

// ---- The band reader ------------------------------------------------------------------------

// A 7 x 9 image whose colours come in stretches of given lengths in row order, so that run-length
// packets cross rows and band edges, raw packets too. Channels are 5-bit exact, for True16.
Bytes bandImage() {
  const uint32_t w = 7, h = 9;
  const uint32_t stretches[] = {1, 1, 1, 12, 1, 1, 2, 1, 20, 1, 1, 1, 1, 1, 1, 1, 9, 3, 1, 1, 2};
  Bytes out;
  uint32_t colour = 0;
  for (uint32_t len : stretches) {
    ++colour;
    for (uint32_t i = 0; i < len && out.size() < w * h * 4; ++i)
      out.insert(out.end(), {uint8_t((colour * 5 % 32) * 255 / 31), uint8_t((colour * 11 % 32) * 255 / 31),
                             uint8_t((colour * 3 % 32) * 255 / 31), uint8_t(colour * 40)});
  }
  EXPECT_EQ(out.size(), size_t(w) * h * 4);
  return out;
}

// Bands read into an out buffer with guard bytes on both sides; the guards and every byte past
// the band's rows must stay as they were.
struct BandRun {
  std::vector<renderer::TgaRowReader::Band> bands;
  Bytes image;  // the bands placed at their rows
  bool done = false;
};

BandRun readBands(renderer::TgaRowReader& reader, uint16_t maxRows) {
  constexpr size_t kGuard = 64;
  const size_t rowBytes = size_t(reader.width()) * 4;
  BandRun run;
  run.image.assign(rowBytes * reader.height(), 0);
  Bytes buffer(kGuard + rowBytes * maxRows + kGuard, 0xa5);
  renderer::TgaRowReader::Band band{};
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0xa5);
    const bool ok = reader.next(buffer.data() + kGuard, maxRows, band);
    const size_t used = ok ? rowBytes * band.rows : 0;
    for (size_t i = 0; i < buffer.size(); ++i)
      if (i < kGuard || i >= kGuard + rowBytes * maxRows || (ok && i >= kGuard + used)) {
        if (buffer[i] != 0xa5) {
          ADD_FAILURE() << "byte " << i << " outside the band written";
          break;
        }
      }
    if (!ok) break;
    run.bands.push_back(band);
    if (size_t(band.firstRow) + band.rows > reader.height() || band.rows == 0 || band.rows > maxRows) {
      ADD_FAILURE() << "band " << band.firstRow << " + " << band.rows << " outside the image";
      break;
    }
    std::copy(buffer.begin() + long(kGuard), buffer.begin() + long(kGuard + used),
              run.image.begin() + long(band.firstRow * rowBytes));
  }
  run.done = reader.done();
  return run;
}

TEST(TgaBands, BandsPlacedAtTheirRowsEqualTheWholeImage) {
  const Bytes image = bandImage();
  const uint32_t w = 7, h = 9;
  struct Kind {
    const char* name;
    TgaKind kind;
    bool fifteen;  // True16 stored with 15 bits per pixel
  };
  const Kind kinds[] = {{"16-bit", TgaKind::True16, false},
                        {"15-bit", TgaKind::True16, true},
                        {"24-bit", TgaKind::True24, false},
                        {"32-bit", TgaKind::True32, false},
                        {"grey", TgaKind::Grey, false},
                        {"mapped, 8-bit index", TgaKind::Mapped24, false},
                        {"mapped, 16-bit index", TgaKind::Mapped32, false}};
  for (const Kind& k : kinds)
    for (bool rle : {false, true})
      for (bool topLeft : {false, true}) {
        Bytes file = encodeTga(image, w, h, k.kind, rle, topLeft);
        if (k.fifteen) file[16] = 15;
        const Decoded whole = decode(file);
        ASSERT_TRUE(whole.ok) << k.name;
        for (uint16_t maxRows : {uint16_t(1), uint16_t(2), uint16_t(4), uint16_t(9), uint16_t(13)}) {
          SCOPED_TRACE(testing::Message() << k.name << (rle ? ", run-length" : ", raw")
                                          << (topLeft ? ", top-down" : ", bottom-up") << ", bands of " << maxRows);
          renderer::TgaRowReader reader;
          ASSERT_TRUE(reader.open(file.data(), uint32_t(file.size())));
          EXPECT_EQ(reader.width(), w);
          EXPECT_EQ(reader.height(), h);
          const BandRun run = readBands(reader, maxRows);
          EXPECT_TRUE(run.done);
          EXPECT_EQ(run.image, whole.pixels);
          // Storage order: a bottom-up file gives its bottom band first.
          uint32_t covered = 0;
          for (const auto& b : run.bands) {
            const uint32_t expectFirst = topLeft ? covered : h - covered - b.rows;
            EXPECT_EQ(b.firstRow, expectFirst);
            EXPECT_EQ(b.rows, std::min<uint32_t>(maxRows, h - covered));
            covered += b.rows;
          }
          EXPECT_EQ(covered, h);
          renderer::TgaRowReader::Band band{};
          uint8_t spare[7 * 4 * 13];
          EXPECT_FALSE(reader.next(spare, maxRows, band)) << "after the last band";
          EXPECT_TRUE(reader.done());
        }
      }
}

TEST(TgaBands, DamageStopsAtTheBandThatNeedsIt) {
  // 2 x 3, type 10, 24 bits, top-down. Packets: a run of 3 red (row 0 and the start of row 1),
  // then raw pixels for the rest.
  const Bytes head = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 24, 0x20};
  auto file = [&](const Bytes& pixels) {
    Bytes f = head;
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
  };
  struct Case {
    const char* what;
    Bytes file;
    uint32_t goodRows;  // rows delivered in bands of one before next() says false
  };
  const Case cases[] = {
      {"whole", file({0x82, 0, 0, 255, 0x02, 255, 0, 0, 0, 255, 0, 0, 0, 255}), 3},
      {"cut after the raw packet's first pixel", file({0x82, 0, 0, 255, 0x02, 255, 0, 0, 0, 255}), 2},
      {"cut right after the raw packet's header", file({0x82, 0, 0, 255, 0x02}), 1},
      {"cut inside the run's pixel", file({0x82, 0, 0}), 0},
      {"cut before the second packet", file({0x82, 0, 0, 255}), 1},
      {"second packet runs past the image", file({0x82, 0, 0, 255, 0x83, 0, 255, 0}), 1},
      {"run past the image at once", file({0x86, 0, 0, 255}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(c.file).ok, c.goodRows == 3);
    renderer::TgaRowReader reader;
    ASSERT_TRUE(reader.open(c.file.data(), uint32_t(c.file.size())));
    const BandRun run = readBands(reader, 1);
    EXPECT_EQ(run.bands.size(), c.goodRows);
    EXPECT_EQ(run.done, c.goodRows == 3);
    if (c.goodRows >= 1) {
      EXPECT_EQ(Bytes(run.image.begin(), run.image.begin() + 8), (Bytes{255, 0, 0, 255, 255, 0, 0, 255}));
    }
    renderer::TgaRowReader::Band band{};
    uint8_t out[8];
    EXPECT_FALSE(reader.next(out, 1, band)) << "damage is final";
  }

  // A colour index outside the palette, in the second of two rows: the first band still comes.
  const Bytes mapped = {0, 1, 1, 0, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 2, 0, 8, 0x20, 1, 2, 3, 0, 1};
  renderer::TgaRowReader reader;
  ASSERT_TRUE(reader.open(mapped.data(), uint32_t(mapped.size())));
  const BandRun run = readBands(reader, 1);
  EXPECT_EQ(run.bands.size(), 1u);
  EXPECT_FALSE(run.done);
}

TEST(TgaBands, OpenRefusesWhatImageParseRefuses) {
  const Bytes good = encodeTga(bandImage(), 7, 9, TgaKind::Mapped32, true, false);
  const size_t headerAndPalette = good.size() - 1;  // cutting the pixels is damage found by next()
  renderer::TgaRowReader reader;
  for (size_t n = 0; n < 18; ++n)
    EXPECT_FALSE(reader.open(good.data(), uint32_t(n))) << "header cut to " << n << " bytes";
  size_t paletteEnd = 18;
  while (paletteEnd < headerAndPalette && !reader.open(good.data(), uint32_t(paletteEnd))) ++paletteEnd;
  EXPECT_EQ(paletteEnd, 18 + size_t(good[5] | good[6] << 8) * 4) << "open needs the whole colour map, nothing more";
  const Bytes png = makePng(kImage, kW, kH, 4);
  EXPECT_FALSE(reader.open(png.data(), uint32_t(png.size())));
  EXPECT_FALSE(reader.open(nullptr, 100));
  const Bytes type4 = {0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
  EXPECT_FALSE(reader.open(type4.data(), uint32_t(type4.size())));
  renderer::TgaRowReader::Band band{};
  uint8_t out[64];
  EXPECT_FALSE(reader.next(out, 1, band)) << "nothing open";
  EXPECT_FALSE(reader.done());

  // A reader opened again starts over on the new image.
  const Bytes small = makeTga(true, 32, true);
  ASSERT_TRUE(reader.open(good.data(), uint32_t(good.size())));
  ASSERT_TRUE(reader.next(out, 1, band));
  ASSERT_TRUE(reader.open(small.data(), uint32_t(small.size())));
  EXPECT_FALSE(reader.next(out, 0, band)) << "a band of no rows";
  const BandRun run = readBands(reader, 2);
  EXPECT_TRUE(run.done);
  EXPECT_EQ(run.image, kImage);
}

TEST(Allocator, AlignedBlocksKeepContentsAcrossRealloc) {
  bx::DefaultAllocator allocator;
  for (size_t align : {size_t(0), size_t(8), size_t(16), size_t(64)}) {
    auto* p = static_cast<uint8_t*>(bx::alloc(&allocator, 100, align));
    ASSERT_NE(p, nullptr);
    if (align) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    }
    for (int i = 0; i < 100; ++i) p[i] = uint8_t(i);
    p = static_cast<uint8_t*>(bx::realloc(&allocator, p, 1000, align));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], uint8_t(i));
    p = static_cast<uint8_t*>(bx::realloc(&allocator, p, 10, align));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], uint8_t(i));
    EXPECT_EQ(bx::realloc(&allocator, p, 0, align), nullptr);
  }
}

}  // namespace
