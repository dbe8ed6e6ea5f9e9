#pragma once

#include "Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen
{

// Run-length encoded true-colour TGA (image type 10), top-left origin; bitsPerPixel 24 or 32.
std::vector<uint8_t> EncodeTga(const Image& image, int bitsPerPixel);
// PNG, 8-bit RGBA.
std::vector<uint8_t> EncodePng(const Image& image);
// Windows icon with one 32-bit image (BMP form with its AND mask); the image must be at most 256 px.
std::vector<uint8_t> EncodeIco(const Image& image);
// Icon container with one PNG element per image ("ic07" 128 px, "ic08" 256 px, "ic09" 512 px).
std::vector<uint8_t> EncodeIcns(const std::vector<Image>& images);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);

} // namespace assetgen
