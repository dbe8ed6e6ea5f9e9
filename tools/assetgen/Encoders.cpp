/*
 * Serialisers that turn an Image into file bytes: run-length TGA, PNG through stb_image_write, a
 * one-image ICO in BMP form with an AND mask, and an ICNS container of PNG elements. Put16 and
 * Put32 write little-endian fields for TGA and ICO, and Put32BigEndian writes the ICNS lengths.
 * WriteFile stores the bytes, creating parent directories first.
 */
#include "Encoders.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace assetgen
{

namespace
{

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

void Put32BigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>((v >> 16) & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    out.push_back(static_cast<uint8_t>(v & 0xff));
}

} // namespace

std::vector<uint8_t> EncodeTga(const Image& image, int bitsPerPixel)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        throw std::invalid_argument("TGA depth must be 24 or 32");
    // The header stores width and height as 16-bit fields, which sets the upper limit.
    if (image.width <= 0 || image.height <= 0 || image.width > 0xffff || image.height > 0xffff)
        throw std::invalid_argument("TGA size out of range");
    const int bytesPerPixel = bitsPerPixel / 8;

    std::vector<uint8_t> out;
    out.push_back(0);  // no image id
    out.push_back(0);  // no colour map
    out.push_back(10); // run-length encoded true colour
    for (int i = 0; i < 5; ++i)
        out.push_back(0); // colour map specification
    Put16(out, 0);        // x origin
    Put16(out, 0);        // y origin
    Put16(out, static_cast<uint32_t>(image.width));
    Put16(out, static_cast<uint32_t>(image.height));
    out.push_back(static_cast<uint8_t>(bitsPerPixel));
    // Bit 5: rows run from the top; low bits: alpha bits per pixel.
    out.push_back(static_cast<uint8_t>(0x20 | (bitsPerPixel == 32 ? 8 : 0)));

    // TGA stores pixels as BGR(A); for 24-bit output the alpha byte is filled but never emitted,
    // since emit copies only bytesPerPixel bytes.
    auto pixelBytes = [&](int x, int y, uint8_t* bgra)
    {
        const uint8_t* p = image.Pixel(x, y);
        bgra[0] = p[2];
        bgra[1] = p[1];
        bgra[2] = p[0];
        bgra[3] = bitsPerPixel == 32 ? p[3] : 255;
    };
    auto same = [&](int x0, int x1, int y)
    {
        uint8_t a[4], b[4];
        pixelBytes(x0, y, a);
        pixelBytes(x1, y, b);
        // Only the emitted bytes are compared, so in 24-bit mode pixels that differ only in alpha
        // still join one run.
        return std::memcmp(a, b, static_cast<size_t>(bytesPerPixel)) == 0;
    };
    auto emit = [&](int x, int y)
    {
        uint8_t bgra[4];
        pixelBytes(x, y, bgra);
        out.insert(out.end(), bgra, bgra + bytesPerPixel);
    };

    // Packets never cross a row.
    for (int y = 0; y < image.height; ++y)
    {
        int x = 0;
        while (x < image.width)
        {
            int run = 1;
            // A packet holds at most 128 pixels because its header keeps the count minus one in 7
            // bits.
            while (x + run < image.width && run < 128 && same(x, x + run, y))
                ++run;
            if (run >= 2)
            {
                // A run packet sets the top bit and is followed by a single pixel value.
                out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                emit(x, y);
                x += run;
                continue;
            }
            int count = 1;
            // A raw packet stops before any pair of equal pixels so that pair can start a run.
            // Example row A A B C C: a run of two A, a raw packet holding B, then a run of two C.
            while (x + count < image.width && count < 128 &&
                   !(x + count + 1 < image.width && same(x + count, x + count + 1, y)))
                ++count;
            // A raw packet header holds count minus one with the top bit clear, followed by each
            // pixel.
            out.push_back(static_cast<uint8_t>(count - 1));
            for (int i = 0; i < count; ++i)
                emit(x + i, y);
            x += count;
        }
    }

    // File footer: no extension or developer area.
    Put32(out, 0);
    Put32(out, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof includes the terminating zero, giving the 18-byte signature that ends the footer.
    out.insert(out.end(), signature, signature + sizeof(signature)); // with its terminating zero
    return out;
}

std::vector<uint8_t> EncodePng(const Image& image)
{
    std::vector<uint8_t> out;
    // stb hands the encoded stream over in pieces; the context pointer is the output vector, and
    // each piece is appended in order.
    auto append = [](void* context, void* data, int size)
    {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* begin = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), begin, begin + size);
    };
    // This is a global stb setting, so it affects every PNG written in the process after this
    // line.
    stbi_write_png_compression_level = 9;
    // The stride is width * 4 because Image rows are tightly packed RGBA; stb returns 0 on
    // failure.
    if (stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0)
        throw std::runtime_error("PNG encoding failed");
    return out;
}

std::vector<uint8_t> EncodeIco(const Image& image)
{
    if (image.width > 256 || image.height > 256)
        throw std::invalid_argument("icon image too large");
    const uint32_t w = static_cast<uint32_t>(image.width), h = static_cast<uint32_t>(image.height);
    // Mask rows are padded to a multiple of 32 bits: widths 27 and 32 both give 4 bytes.
    const uint32_t maskRowBytes = ((w + 31) / 32) * 4;
    const uint32_t dibSize = 40 + w * h * 4 + maskRowBytes * h;

    std::vector<uint8_t> out;
    Put16(out, 0);                                 // reserved
    Put16(out, 1);                                 // icon
    Put16(out, 1);                                 // one image
    // Only the low byte is stored, so a 256 px side is written as 0.
    out.push_back(static_cast<uint8_t>(w & 0xff)); // 0 means 256
    out.push_back(static_cast<uint8_t>(h & 0xff));
    out.push_back(0); // no palette
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 32); // bits per pixel
    Put32(out, dibSize);
    // The image data starts right after the 6-byte header and the single 16-byte directory entry.
    Put32(out, 22); // offset of the image data

    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h * 2);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0); // uncompressed
    // The image size counts both the colour rows and the mask rows, matching dibSize minus the
    // 40-byte header.
    Put32(out, w * h * 4 + maskRowBytes * h);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // Colour rows bottom-up, BGRA.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* p = image.Pixel(x, y);
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    // AND mask bottom-up: set where the pixel is fully transparent.
    for (int y = image.height - 1; y >= 0; --y)
    {
        std::vector<uint8_t> row(maskRowBytes, 0);
        for (int x = 0; x < image.width; ++x)
            if (image.Pixel(x, y)[3] == 0)
                row[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> EncodeIcns(const std::vector<Image>& images)
{
    std::vector<uint8_t> body;
    for (const Image& image : images)
    {
        const char* type = nullptr;
        if (image.width == 128 && image.height == 128)
            type = "ic07";
        else if (image.width == 256 && image.height == 256)
            type = "ic08";
        else if (image.width == 512 && image.height == 512)
            type = "ic09";
        else
            throw std::invalid_argument("no icon element type for this size");
        std::vector<uint8_t> png = EncodePng(image);
        body.insert(body.end(), type, type + 4);
        // Each element's big-endian length includes its 8-byte type and length header: a 1000-byte
        // PNG gives 1008.
        Put32BigEndian(body, static_cast<uint32_t>(png.size() + 8));
        body.insert(body.end(), png.begin(), png.end());
    }
    std::vector<uint8_t> out = {'i', 'c', 'n', 's'};
    // The container length also counts its own 8-byte header, so one such element gives 1016.
    Put32BigEndian(out, static_cast<uint32_t>(body.size() + 8));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    // Binary mode with truncation writes the bytes unchanged over any earlier file.
    std::ofstream file(p, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // The stream state is checked after close, so a failed open, write or flush all end in the
    // exception.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& text)
{
    // Text is written byte for byte; no line ends are translated.
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace assetgen
