// Decodes a TGA image to RGBA8 a band of rows at a time: the same pixels bimg::imageParse(...,
// bimg::TextureFormat::RGBA8) gives, without holding the whole image. Made for filling a texture
// with bgfx::updateTexture2D from one small buffer that is reused for every band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace renderer {
namespace detail {

// Where a TGA decode stands: the pixel data, the rows done, and the run-length packet in
// progress, which may cross rows and bands.
struct TgaStream {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint64_t pos = 0;  // next pixel-data byte
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rowsDone = 0;  // in storage order
  bool rle = false;
  bool bottomUp = false;
  bool packetIsRun = false;
  uint32_t packetLeft = 0;   // pixels of the current packet not written yet
  uint8_t runPixel[4] = {};  // a run's pixel, already converted
  // Colour-mapped images: the palette already in the output format, and its first index.
  const uint8_t* palette = nullptr;
  uint32_t paletteFirst = 0;
  uint32_t paletteLength = 0;
};

// Decodes the next `rows` stored rows; stored row i goes to first + i * rowStride. false when
// the data is damaged or cut short.
using TgaRowsFn = bool (*)(TgaStream& stream, uint8_t* first, ptrdiff_t rowStride, uint32_t rows);

}  // namespace detail

class TgaRowReader {
 public:
  // Reads the header (and the colour map, if any). false when the bytes are no TGA image that
  // imageParse decodes. The bytes must stay alive while bands are read.
  bool open(const void* data, uint32_t size);
  uint16_t width() const { return static_cast<uint16_t>(stream_.width); }
  uint16_t height() const { return static_cast<uint16_t>(stream_.height); }

  struct Band {
    uint16_t firstRow;  // image row of the band's top row; the top row of the image is 0
    uint16_t rows;
  };
  // Decodes the next band of at most maxRows rows into out (maxRows * width() * 4 bytes), its
  // rows top row first, and says which image rows they are. Bands come in the order the file
  // stores rows: a bottom-up image gives its bottom band first. false after the last band, when
  // the data is damaged or cut short (nothing is written past out; the band may be partly
  // written), when not open, and for maxRows 0 or a null out; done() tells the first case apart.
  bool next(uint8_t* out, uint16_t maxRows, Band& band);
  // Every row decoded, with no damage found.
  bool done() const { return decode_ != nullptr && !damaged_ && stream_.rowsDone == stream_.height; }

 private:
  detail::TgaStream stream_;
  std::vector<uint8_t> palette_;  // RGBA8, made at open
  detail::TgaRowsFn decode_ = nullptr;
  bool damaged_ = false;
};

}  // namespace renderer
