/*
 * Decodes run-length encoded true-colour TGA files into RGBA pixels so tests can check generated
 * images. ReadTga first reads the 18-byte header into TgaImage and rejects colour maps, types
 * other than 10, and depths other than 24 or 32 with matching alpha bits. It then expands packets
 * into a row buffer in file order and finally copies rows so the top row comes first. On success
 * it returns an empty string; otherwise it returns a message and the image holds only header
 * fields.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A strict reader of run-length encoded true-colour TGA files (type 10), for checking what the
// build generated. Pixels come out as RGBA, top row first; 24-bit files get alpha 255.
struct TgaImage
{
    int type = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int alphaBits = 0;
    bool topLeftOrigin = false;
    std::vector<uint8_t> rgba;

    // Pixel does no bounds check, so x and y must lie inside width and height. With width 4, pixel
    // (1, 2) starts at byte (2*4+1)*4 = 36.
    const uint8_t* Pixel(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// Fills image and returns an empty string, or returns what is wrong with the file.
inline std::string ReadTga(const std::vector<uint8_t>& file, TgaImage& image)
{
    if (file.size() < 18)
        return "shorter than a TGA header";
    const uint8_t idLength = file[0];
    image.type = file[2];
    // Width is little-endian: bytes 0x02, 0x04 give 2 | 1024 = 1026.
    image.width = file[12] | (file[13] << 8);
    image.height = file[14] | (file[15] << 8);
    image.bitsPerPixel = file[16];
    // The low four descriptor bits hold the alpha depth, and bit 0x20 marks rows stored top first.
    image.alphaBits = file[17] & 0x0f;
    image.topLeftOrigin = (file[17] & 0x20) != 0;
    if (file[1] != 0)
        return "has a colour map";
    if (image.type != 10)
        return "image type " + std::to_string(image.type) + ", not 10";
    if (image.bitsPerPixel != 24 && image.bitsPerPixel != 32)
        return "depth " + std::to_string(image.bitsPerPixel);
    // A 32-bit image must declare 8 alpha bits and a 24-bit image must declare 0.
    if (image.alphaBits != (image.bitsPerPixel == 32 ? 8 : 0))
        return "alpha bits " + std::to_string(image.alphaBits) + " for depth " +
               std::to_string(image.bitsPerPixel);

    const size_t bytesPerPixel = static_cast<size_t>(image.bitsPerPixel / 8);
    const size_t total = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint8_t> rows(total * 4);
    // Pixel data begins after the header and an image ID field of idLength bytes.
    size_t pos = 18u + idLength;
    size_t done = 0;
    // Each stored pixel is converted from BGR(A) to RGBA. A pixel cut short by the end of the file
    // returns false instead of reading past it.
    auto take = [&](uint8_t* out)
    {
        if (pos + bytesPerPixel > file.size())
            return false;
        out[0] = file[pos + 2];
        out[1] = file[pos + 1];
        out[2] = file[pos + 0];
        out[3] = bytesPerPixel == 4 ? file[pos + 3] : 255;
        pos += bytesPerPixel;
        return true;
    };
    // A zero width or height makes total 0, so no packets are read and the modulo by width below
    // is never reached.
    while (done < total)
    {
        if (pos >= file.size())
            return "pixel data ends after " + std::to_string(done) + " of " + std::to_string(total) +
                   " pixels";
        const uint8_t header = file[pos++];
        // The low seven bits encode count minus one, giving 1 to 128 pixels; the high bit marks a
        // run. For example, header 0x83 is a run of 4.
        const size_t count = (header & 0x7fu) + 1u;
        if (done + count > total)
            return "packet runs past the last pixel";
        // done % width is the current column. With width 10, column 8 and count 3, the packet
        // would end at 11 > 10 and is rejected.
        if ((done % static_cast<size_t>(image.width)) + count > static_cast<size_t>(image.width))
            return "packet crosses a row";
        if (header & 0x80)
        {
            uint8_t px[4];
            if (!take(px))
                return "truncated run packet";
            for (size_t i = 0; i < count; ++i)
                std::copy(px, px + 4, &rows[(done + i) * 4]);
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
                if (!take(&rows[(done + i) * 4]))
                    return "truncated raw packet";
        }
        done += count;
    }
    // Store top row first whatever the file's origin.
    image.rgba.resize(rows.size());
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
    {
        // A bottom-origin file stores the last row first, so output row y is taken from stored row
        // height-1-y.
        const int from = image.topLeftOrigin ? y : image.height - 1 - y;
        std::copy(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(from) * rowBytes),
                  rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(from + 1) * rowBytes),
                  image.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * rowBytes));
    }
    return {};
}
