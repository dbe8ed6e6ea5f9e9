// The generated and hand-written contents of the embedded tree: image formats and sizes, the sprite
// atlas against its images, icons, fonts, translations and the patcher document.

#include "TgaReader.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace
{

// Looks up an embedded file by path. A missing file is recorded with ADD_FAILURE, which does not
// stop the test, and the reader's buffer is returned as it stands. Callers therefore go on and
// fail later, for example on a size or header check, rather than aborting at the lookup.
std::vector<uint8_t> Embedded(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadEmbeddedFile(path, bytes))
        ADD_FAILURE() << "not embedded: " << path;
    return bytes;
}

// Copies the bytes into a string unchanged, with no decoding. A byte-order mark and every CR stay
// in the text, and the BOM and line-end checks further down depend on that.
std::string EmbeddedText(const std::string& path)
{
    std::vector<uint8_t> bytes = Embedded(path);
    return std::string(bytes.begin(), bytes.end());
}

// ReadTga reports through its returned string, and any non-empty string counts as an error here.
// The check is non-fatal, so the image is still returned, possibly half filled.
TgaImage EmbeddedTga(const std::string& path)
{
    TgaImage image;
    std::string error = ReadTga(Embedded(path), image);
    EXPECT_EQ(error, "") << path;
    return image;
}

// Holds bitDepth and colourType exactly as they are stored in the IHDR header. The pixels in rgba
// come from stb forced to four channels, so they can be compared byte for byte with a TGA's rgba
// whatever the file's own layout is.
struct Png
{
    int width = 0, height = 0, bitDepth = 0, colourType = 0;
    std::vector<uint8_t> rgba;
};

// The caller must make sure four bytes are readable at p. For example, bytes 00 00 01 53 give 339.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Checks the signature and that the first chunk is IHDR, then reads bit depth and colour type from
// the header and lets stb decode the pixels. Finally it cross-checks the header's width and height
// against the decoded size.
Png DecodePng(const std::vector<uint8_t>& bytes)
{
    Png png;
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes cover the 8-byte signature, the 4-byte chunk length, the "IHDR" type at offsets
    // 12–15, its 13 data bytes and the 4-byte CRC. Width is at 16, height at 20, bit depth at 24
    // and colour type at 25.
    if (bytes.size() < 33 || !std::equal(signature, signature + 8, bytes.begin()) ||
        std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
    {
        ADD_FAILURE() << "not a PNG";
        return png;
    }
    png.bitDepth = bytes[24];
    png.colourType = bytes[25];
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb return RGBA even for grey or RGB files. channels receives
    // the file's own count, which nothing reads.
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr)
    {
        ADD_FAILURE() << "PNG does not decode: " << stbi_failure_reason();
        return png;
    }
    png.width = w;
    png.height = h;
    // The size is computed in size_t so that w * h * 4 cannot overflow int on a large atlas. For
    // 1024 x 2048 that is 8388608 bytes.
    png.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    // The header's big-endian width and height must agree with what stb decoded.
    EXPECT_EQ(static_cast<int>(BigEndian32(&bytes[16])), png.width);
    EXPECT_EQ(static_cast<int>(BigEndian32(&bytes[20])), png.height);
    return png;
}

// One expected image of assets/img. rotatedInAtlas is the value the atlas JSON must give as
// "rotated" for that image's frame.
struct ImageSpec
{
    const char* path;
    int width, height, bitsPerPixel; // 0: a PNG file
    bool rotatedInAtlas;
};

// Order matters. The list must match both the order of the embedded assets/img directory and the
// order of the atlas "frames" array, and the atlas test checks both and asserts 23 entries. A new
// image therefore needs an entry at its sorted position.
const ImageSpec kImages[] = {
    {.path = "assets/img/bg_top.tga",
     .width = 1034,
     .height = 571,
     .bitsPerPixel = 24,
     .rotatedInAtlas = true},
    {.path = "assets/img/big_button-1.tga",
     .width = 339,
     .height = 125,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/big_button-1.tga.png",
     .width = 339,
     .height = 125,
     .bitsPerPixel = 0,
     .rotatedInAtlas = false},
    {.path = "assets/img/big_button-2.tga",
     .width = 339,
     .height = 125,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/big_button.tga",
     .width = 339,
     .height = 125,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/big_button_disabled.tga",
     .width = 339,
     .height = 125,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/min-1.tga", .width = 27, .height = 27, .bitsPerPixel = 32, .rotatedInAtlas = false},
    {.path = "assets/img/min-2.tga", .width = 27, .height = 27, .bitsPerPixel = 32, .rotatedInAtlas = false},
    {.path = "assets/img/min.tga", .width = 27, .height = 27, .bitsPerPixel = 32, .rotatedInAtlas = false},
    {.path = "assets/img/patching.tga",
     .width = 266,
     .height = 87,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/progress_empty.tga",
     .width = 581,
     .height = 8,
     .bitsPerPixel = 32,
     .rotatedInAtlas = true},
    {.path = "assets/img/progress_full.tga",
     .width = 641,
     .height = 22,
     .bitsPerPixel = 24,
     .rotatedInAtlas = false},
    {.path = "assets/img/progress_full_blue.tga",
     .width = 581,
     .height = 8,
     .bitsPerPixel = 32,
     .rotatedInAtlas = true},
    {.path = "assets/img/progress_full_gold.tga",
     .width = 581,
     .height = 8,
     .bitsPerPixel = 32,
     .rotatedInAtlas = true},
    {.path = "assets/img/settings-1.tga",
     .width = 43,
     .height = 43,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/settings-2.tga",
     .width = 43,
     .height = 43,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/settings.tga",
     .width = 43,
     .height = 43,
     .bitsPerPixel = 32,
     .rotatedInAtlas = false},
    {.path = "assets/img/slide_dark.tga",
     .width = 96,
     .height = 6,
     .bitsPerPixel = 24,
     .rotatedInAtlas = true},
    {.path = "assets/img/slide_light.tga",
     .width = 96,
     .height = 6,
     .bitsPerPixel = 24,
     .rotatedInAtlas = true},
    {.path = "assets/img/slider_image.tga",
     .width = 456,
     .height = 206,
     .bitsPerPixel = 32,
     .rotatedInAtlas = true},
    {.path = "assets/img/x-1.tga", .width = 27, .height = 27, .bitsPerPixel = 32, .rotatedInAtlas = false},
    {.path = "assets/img/x-2.tga", .width = 27, .height = 27, .bitsPerPixel = 32, .rotatedInAtlas = false},
    {.path = "assets/img/x.tga", .width = 27, .height = 27, .bitsPerPixel = 32, .rotatedInAtlas = false},
};

// True only if every LF is preceded by CR and at least one CRLF exists, so empty text or text with
// no line break fails. For example, "a\r\nb\n" fails at the second LF. A lone CR not followed by
// LF is not examined.
bool IsCrlfOnly(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    return text.find("\r\n") != std::string::npos;
}

// Requires no CR anywhere and at least one LF, so a single-line file without a line break fails.
bool IsLfOnly(const std::string& text)
{
    return text.find('\r') == std::string::npos && text.find('\n') != std::string::npos;
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Images

TEST(EmbeddedImages, EveryTgaIsRunLengthEncodedWithItsSizeAndDepth)
{
    // PNG entries, marked by bitsPerPixel 0, have no TGA header to check and are skipped.
    for (const ImageSpec& spec : kImages)
    {
        if (spec.bitsPerPixel == 0)
            continue;
        SCOPED_TRACE(spec.path);
        TgaImage image = EmbeddedTga(spec.path);
        // TGA image type 10 is run-length encoded true colour; an uncompressed file (type 2) would
        // fail here.
        EXPECT_EQ(image.type, 10);
        EXPECT_EQ(image.width, spec.width);
        EXPECT_EQ(image.height, spec.height);
        EXPECT_EQ(image.bitsPerPixel, spec.bitsPerPixel);
        // A 32-bit image must declare 8 alpha bits and a 24-bit one none.
        EXPECT_EQ(image.alphaBits, spec.bitsPerPixel == 32 ? 8 : 0);
    }
    // The atlas is not in kImages, so its size and depth are checked on their own.
    TgaImage atlas = EmbeddedTga("sprite_atlas/atlas-0.tga");
    EXPECT_EQ(atlas.width, 1024);
    EXPECT_EQ(atlas.height, 2048);
    EXPECT_EQ(atlas.bitsPerPixel, 32);
}

TEST(EmbeddedImages, ImagesWithAlphaHaveTransparentAndOpaqueParts)
{
    // Buttons and bars are shaped by their alpha; an all-opaque or empty image is a painting fault.
    for (const ImageSpec& spec : kImages)
    {
        // Only 32-bit entries carry alpha; 24-bit and PNG entries are skipped.
        if (spec.bitsPerPixel != 32)
            continue;
        SCOPED_TRACE(spec.path);
        TgaImage image = EmbeddedTga(spec.path);
        bool clear = false, solid = false;
        // Index 3 is the first pixel's alpha byte, and stepping by 4 visits each pixel's alpha.
        // Only the exact values 0 and 255 count, so an image whose alpha is only partial fails
        // both flags.
        for (size_t i = 3; i < image.rgba.size(); i += 4)
        {
            clear = clear || image.rgba[i] == 0;
            solid = solid || image.rgba[i] == 255;
        }
        EXPECT_TRUE(clear);
        EXPECT_TRUE(solid);
    }
}

// Each PNG must be a lossless RGBA copy of its TGA.
TEST(EmbeddedImages, PngCopiesHoldTheSamePixels)
{
    struct Case
    {
        const char* png;
        const char* tga;
    };
    for (const Case& c :
         {Case{.png = "assets/img/big_button-1.tga.png", .tga = "assets/img/big_button-1.tga"},
          Case{.png = "sprite_atlas/atlas-0.png", .tga = "sprite_atlas/atlas-0.tga"}})
    {
        SCOPED_TRACE(c.png);
        Png png = DecodePng(Embedded(c.png));
        TgaImage tga = EmbeddedTga(c.tga);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colourType, 6); // RGBA
        EXPECT_EQ(png.width, tga.width);
        EXPECT_EQ(png.height, tga.height);
        // Whole-buffer equality, so any colour conversion or alpha premultiplication in either
        // reader makes this fail.
        EXPECT_TRUE(png.rgba == tga.rgba);
    }
}

// ------------------------------------------------------------------------------------------------
// Sprite atlas

TEST(EmbeddedAtlas, DescribesEveryImageWhereTheAtlasHoldsIt)
{
    // The atlas description must itself use CRLF line ends.
    const std::string text = EmbeddedText("sprite_atlas/atlas-0.json");
    EXPECT_TRUE(IsCrlfOnly(text));
    const nlohmann::json doc = nlohmann::json::parse(text);

    const nlohmann::json& meta = doc.at("meta");
    EXPECT_EQ(meta.at("image"), "atlas-0.tga");
    EXPECT_EQ(meta.at("size").at("w"), 1024);
    EXPECT_EQ(meta.at("size").at("h"), 2048);
    // These metadata keys only need to be present; their values are not checked.
    for (const char* key : {"app", "version", "format", "scale", "smartupdate"})
        EXPECT_TRUE(meta.contains(key)) << key;

    const nlohmann::json& frames = doc.at("frames");
    ASSERT_TRUE(frames.is_array());
    // One frame per image file of assets/img, in the directory's order.
    const EmbeddedEntry* imageDir = g_embeddedFilesystem.Find("assets/img");
    ASSERT_NE(imageDir, nullptr);
    std::vector<std::string> directory;
    // Collects paths in the order the embedded directory's children iterate, which the frames and
    // kImages must both follow.
    for (const auto& [name, entry] : imageDir->directory()->children)
        directory.push_back("assets/img/" + name);
    std::vector<std::string> table;
    for (const ImageSpec& spec : kImages)
        table.push_back(spec.path);
    // Ties kImages to the directory's contents and order.
    EXPECT_EQ(table, directory);
    // Asserted before the loop indexes kImages[i] with frame indices, so a longer frames array
    // cannot read past the table.
    ASSERT_EQ(frames.size(), 23u);
    ASSERT_EQ(std::size(kImages), 23u);

    const TgaImage atlas = EmbeddedTga("sprite_atlas/atlas-0.tga");
    // One flag per atlas pixel, in row-major order, marking which pixels some frame has already
    // claimed. It is used both for overlap detection and for the stray-pixel scan at the end.
    std::vector<bool> covered(static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height), false);
    size_t rotatedCount = 0;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const nlohmann::json& frame = frames[i];
        const ImageSpec& spec = kImages[i];
        SCOPED_TRACE(spec.path);
        ASSERT_EQ(frame.at("filename"), spec.path);
        ASSERT_TRUE(frame.at("rotated").is_boolean());
        const bool rotated = frame.at("rotated").get<bool>();
        EXPECT_EQ(rotated, spec.rotatedInAtlas);
        rotatedCount += rotated ? 1 : 0;
        for (const char* key : {"trimmed", "spriteSourceSize", "sourceSize"})
            EXPECT_TRUE(frame.contains(key)) << key;

        // nlohmann converts the JSON numbers to int implicitly; a non-numeric value throws.
        const int x = frame.at("frame").at("x"), y = frame.at("frame").at("y");
        const int w = frame.at("frame").at("w"), h = frame.at("frame").at("h");
        // "w" and "h" are the image's own size; a turned frame covers h columns and w rows.
        EXPECT_EQ(w, spec.width);
        EXPECT_EQ(h, spec.height);
        // For example, progress_empty is 581 x 8 and rotated, so it occupies 8 columns and 581
        // rows of the atlas.
        const int storedW = rotated ? h : w, storedH = rotated ? w : h;
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        ASSERT_LE(x + storedW, atlas.width);
        ASSERT_LE(y + storedH, atlas.height);

        // Source pixel (sx, sy) lies at (x + h - 1 - sy, y + sx) when turned, else at (x + sx, y + sy).
        TgaImage source;
        // PNG entries are decoded into a TgaImage with only width, height and rgba set, which is
        // all the pixel comparison reads.
        if (spec.bitsPerPixel == 0)
        {
            Png png = DecodePng(Embedded(spec.path));
            source.width = png.width;
            source.height = png.height;
            source.rgba = png.rgba;
        }
        else
            source = EmbeddedTga(spec.path);
        ASSERT_EQ(source.width, w);
        ASSERT_EQ(source.height, h);
        size_t mismatches = 0;
        for (int sy = 0; sy < source.height; ++sy)
            for (int sx = 0; sx < source.width; ++sx)
            {
                // Rotated frames are turned clockwise. For slide_dark (96 x 6) at x, source (0, 0)
                // lands at (x + 5, y) and source (0, 5) at (x, y), so the first source row fills
                // the frame's rightmost column.
                const int ax = rotated ? x + h - 1 - sy : x + sx;
                const int ay = rotated ? y + sx : y + sy;
                // Compares the four RGBA bytes of the two pixels. Mismatches are counted rather
                // than reported one by one, which keeps the output to one line per frame.
                if (!std::equal(source.Pixel(sx, sy), source.Pixel(sx, sy) + 4, atlas.Pixel(ax, ay)))
                    ++mismatches;
                // Row-major index matching the layout of covered and of atlas.rgba divided by 4.
                const size_t cell =
                    static_cast<size_t>(ay) * static_cast<size_t>(atlas.width) + static_cast<size_t>(ax);
                // A pixel already claimed by an earlier frame is reported each time, without
                // stopping the scan.
                if (covered[cell])
                    ADD_FAILURE() << "frames overlap at " << ax << ", " << ay;
                covered[cell] = true;
            }
        EXPECT_EQ(mismatches, 0u);
    }
    // Seven kImages entries have rotatedInAtlas set: bg_top, the three 581 x 8 bars, both slides
    // and slider_image.
    EXPECT_EQ(rotatedCount, 7u);

    // Nothing is drawn outside the frames.
    size_t strayPixels = 0;
    // Any pixel outside every frame must be fully transparent; alpha sits at byte cell * 4 + 3.
    for (size_t cell = 0; cell < covered.size(); ++cell)
        if (!covered[cell] && atlas.rgba[cell * 4 + 3] != 0)
            ++strayPixels;
    EXPECT_EQ(strayPixels, 0u);
}

// Counts the sprite elements under the root's sprites child, so the project file must list exactly
// as many sprites as kImages. The sprite paths themselves are not compared.
TEST(EmbeddedAtlas, ProjectFileIsXmlListingTheSprites)
{
    pugi::xml_document doc;
    const std::string text = EmbeddedText("sprite_atlas/atlas.tps");
    ASSERT_TRUE(doc.load_string(text.c_str())) << "atlas.tps is not XML";
    size_t sprites = 0;
    for (pugi::xml_node node : doc.document_element().child("sprites").children("sprite"))
    {
        (void)node;
        ++sprites;
    }
    EXPECT_EQ(sprites, std::size(kImages));
}

// ------------------------------------------------------------------------------------------------
// Icons

TEST(EmbeddedIcons, PngIcoAndIcnsHoldTheirImages)
{
    // The PNG icon must be 128 x 128, 8-bit RGBA.
    Png png = DecodePng(Embedded("assets/icon/AppIcon.png"));
    EXPECT_EQ(png.width, 128);
    EXPECT_EQ(png.height, 128);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 6);

    // Windows icon: one 32 x 32, 32-bit image in BMP form (colour rows plus the AND mask).
    std::vector<uint8_t> ico = Embedded("assets/icon/AppIcon.ico");
    // 62 bytes cover the 6-byte ICO header, one 16-byte directory entry and the 40-byte
    // BITMAPINFOHEADER that the checks below read.
    ASSERT_GE(ico.size(), 62u);
    // Little-endian readers over the ICO bytes; the uint8_t values promote to int before shifting.
    auto le16 = [&](size_t at) { return ico[at] | (ico[at + 1] << 8); };
    auto le32 = [&](size_t at) { return uint32_t(le16(at)) | (uint32_t(le16(at + 2)) << 16); };
    // Reserved 0, type 1 (icon), one image.
    EXPECT_EQ(le16(0), 0);
    EXPECT_EQ(le16(2), 1);
    EXPECT_EQ(le16(4), 1);
    // The directory entry starts at byte 6: width at 6, height at 7 and bit count at 12.
    EXPECT_EQ(ico[6], 32);
    EXPECT_EQ(ico[7], 32);
    EXPECT_EQ(le16(12), 32);
    // The image's byte size sits at 14 and its file offset at 18.
    const uint32_t size = le32(14), offset = le32(18);
    // 22 is 6 + 16, so the image follows the single directory entry directly.
    EXPECT_EQ(offset, 22u);
    // The image must run exactly to the end of the file, with nothing trailing.
    EXPECT_EQ(offset + size, ico.size());
    EXPECT_EQ(le32(offset), 40u);     // BITMAPINFOHEADER
    EXPECT_EQ(le32(offset + 4), 32u); // width
    // ICO bitmaps declare double height because the colour rows are followed by the mask rows.
    EXPECT_EQ(le32(offset + 8), 64u); // height of colour and mask rows
    // 40 + 32 * 32 * 4 + 32 * 4 = 4264. That is the header, 4096 colour bytes, and a 1-bit mask of
    // 32 rows padded to 4 bytes each.
    EXPECT_EQ(size, 40u + 32u * 32u * 4u + 32u * 4u);

    // Icon container: total length in its header, and a 128 px PNG element.
    std::vector<uint8_t> icns = Embedded("assets/icon/AppIcon.icns");
    // Room for the 8-byte file header and one 8-byte element header.
    ASSERT_GE(icns.size(), 16u);
    EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
    // The big-endian length at offset 4 must equal the file size.
    EXPECT_EQ(BigEndian32(&icns[4]), icns.size());
    bool has128 = false;
    // Elements follow the 8-byte header, each a 4-byte type and a 4-byte big-endian length that
    // includes those 8 bytes.
    for (size_t at = 8; at + 8 <= icns.size();)
    {
        const std::string type(icns.begin() + static_cast<std::ptrdiff_t>(at),
                               icns.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const uint32_t length = BigEndian32(&icns[at + 4]);
        // A length below 8 would stop the walk from advancing past the element header, so it is
        // fatal.
        ASSERT_GE(length, 8u);
        // The element must end inside the file before its body is sliced out.
        ASSERT_LE(at + length, icns.size());
        if (type == "ic07")
        {
            Png element =
                DecodePng(std::vector<uint8_t>(icns.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                               icns.begin() + static_cast<std::ptrdiff_t>(at + length)));
            // Assigned rather than or-ed, so if several ic07 elements exist the last one decides.
            has128 = element.width == 128 && element.height == 128;
        }
        at += length;
    }
    EXPECT_TRUE(has128);
}

// ------------------------------------------------------------------------------------------------
// Fonts

// The tags of a font file's table directory.
std::set<std::string> FontTables(const std::vector<uint8_t>& font)
{
    // In the sfnt header the table count is a big-endian 16-bit value at bytes 4–5. The directory
    // starts at byte 12, and each 16-byte record begins with its 4-character tag.
    std::set<std::string> tables;
    // << binds tighter than |, so this reads (font[4] << 8) | font[5]; bytes 00 12 give 18 tables.
    // The caller must supply at least 6 bytes.
    const size_t count = static_cast<size_t>(font[4]) << 8 | font[5];
    // Stops early if a record's tag would run past the end of the data, so a truncated font yields
    // fewer tags instead of reading out of range.
    for (size_t i = 0; i < count && 12 + 16 * i + 4 <= font.size(); ++i)
        tables.emplace(reinterpret_cast<const char*>(&font[12 + 16 * i]), 4);
    return tables;
}

TEST(EmbeddedFonts, EveryFaceIsTrueTypeAndTheTextFacesAreKerned)
{
    struct Face
    {
        const char* name;
        bool kerned; // carries a kern table, the only kerning the document library reads
    };
    // The face names give the .ttf file names under assets/fonts. Only NotoEmoji is expected
    // without a kern table.
    const Face faces[] = {
        {.name = "AncizarSans-Bold", .kerned = true},       {.name = "AncizarSans-Regular", .kerned = true},
        {.name = "LatoLatin-Bold", .kerned = true},         {.name = "LatoLatin-BoldItalic", .kerned = true},
        {.name = "LatoLatin-Italic", .kerned = true},       {.name = "LatoLatin-Regular", .kerned = true},
        {.name = "NotoEmoji-Regular", .kerned = false},     {.name = "Philosopher-Bold", .kerned = true},
        {.name = "Philosopher-BoldItalic", .kerned = true}, {.name = "Philosopher-Italic", .kerned = true},
        {.name = "Philosopher-Regular", .kerned = true},
    };
    for (const Face& face : faces)
    {
        SCOPED_TRACE(face.name);
        std::vector<uint8_t> font = Embedded(std::string("assets/fonts/") + face.name + ".ttf");
        ASSERT_GE(font.size(), 1024u);
        // 0x00010000 is the sfnt version of TrueType-outline fonts.
        EXPECT_EQ(BigEndian32(font.data()), 0x00010000u) << "TrueType outlines, not OpenType/CFF";
        const std::set<std::string> tables = FontTables(font);
        EXPECT_TRUE(tables.count("glyf"));
        EXPECT_FALSE(tables.count("CFF "));
        // Presence must match the flag both ways, so the emoji face fails if it does carry a kern
        // table.
        EXPECT_EQ(tables.count("kern") == 1, face.kerned);
    }
}

// ------------------------------------------------------------------------------------------------
// Translations

namespace
{

// The complete content expected in hu.json; map equality means any extra, missing or changed entry
// fails. Both "START GAME" and "START_GAME" are present, and the document's start button uses the
// spaced key.
const std::map<std::string, std::string> kHungarian = {
    {"CHECKING_FILES", "Fájlok ellenőrzése..."},
    {"DISCORD", "Discord"},
    {"DOWNLOADING", "Letöltés..."},
    {"DOWNLOAD_INFO", "Hátra van: {{download_time_remaining}} [{{data_downloaded}}/{{data_max_size}}]"},
    {"DOWNLOAD_PERCENTAGE", "{{download_percentage}}%"},
    {"DOWNLOAD_SPEED", "Letöltési sebesség: {{download_speed}}/s"},
    {"HOMEPAGE", "Weboldal"},
    {"REGISTER", "Regisztráció"},
    {"START GAME", "Játék Indítása"},
    {"START_GAME", "Játék Indítása"},
    {"SUPPORT", "Support"},
    {"UPDATING_FINISHED", "Frissítés befejeződött..."},
    {"{{DOWNLOAD_PERCENTAGE}}%", "{{DOWNLOAD_PERCENTAGE}}%"},
};

// The complete content expected in en.json, including the capitalised duplicate keys and WIKI,
// which the other languages lack.
const std::map<std::string, std::string> kEnglish = {
    {"CHECKING_FILES", "Checking files..."},
    {"DISCORD", "Discord"},
    {"DOWNLOADING", "Downloading..."},
    {"DOWNLOAD_INFO", "Time left: {{download_time_remaining}} [{{data_downloaded}}/{{data_max_size}}]"},
    {"DOWNLOAD_PERCENTAGE", "{{download_percentage}}%"},
    {"DOWNLOAD_SPEED", "Download Speed: {{download_speed}}/s"},
    {"Discord", "Discord"},
    {"Downloading...", "Downloading..."},
    {"HOMEPAGE", "Homepage"},
    {"Homepage", "Homepage"},
    {"REGISTER", "Register"},
    {"Register", "Register"},
    {"START GAME", "START GAME"},
    {"START_GAME", "START GAME"},
    {"SUPPORT", "Support"},
    {"Support", "Support"},
    {"UPDATING_FINISHED", "Updating finished..."},
    {"WIKI", "WIKI"},
    {"{{DOWNLOAD_PERCENTAGE}}%", "{{DOWNLOAD_PERCENTAGE}}%"},
};

// The exact key set of each other language: thirteen keys, with TIME_REMAINING added and the
// spaced "START GAME" key absent.
const std::set<std::string> kSharedKeys = {
    "CHECKING_FILES", "DISCORD",        "DOWNLOADING",       "DOWNLOAD_INFO", "DOWNLOAD_PERCENTAGE",
    "DOWNLOAD_SPEED", "Downloading...", "HOMEPAGE",          "REGISTER",      "START_GAME",
    "SUPPORT",        "TIME_REMAINING", "UPDATING_FINISHED",
};

// Checks only the lead-byte pattern and the count of 10xxxxxx continuation bytes. For example, "é"
// is C3 A9: C3 >> 5 is 0x6, so two bytes, and A9 & 0xC0 is 0x80.
bool IsUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();)
    {
        const auto c = static_cast<unsigned char>(s[i]);
        // 0xxxxxxx gives 1 byte, 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4. Anything
        // else, such as a stray continuation byte, gives 0 and fails.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        // A multi-byte sequence cut off by the end of the string fails here.
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

} // namespace

TEST(EmbeddedTranslations, FilesAreSortedFourBlankCrlfUtf8Objects)
{
    // Every language file gets the same format checks; en and hu are included here.
    for (const char* lang : {"de", "en", "es", "hu", "pl", "pt", "ro", "tr"})
    {
        SCOPED_TRACE(lang);
        const std::string text = EmbeddedText(std::string("localization/") + lang + ".json");
        EXPECT_TRUE(IsUtf8(text));
        // rfind with position 0 returns 0 only when the text starts with the mark.
        EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u) << "starts with a byte-order mark";
        EXPECT_TRUE(IsCrlfOnly(text));
        const nlohmann::json doc = nlohmann::json::parse(text);
        ASSERT_TRUE(doc.is_object());
        // Every value must be a string; nested objects or numbers are reported with their key.
        for (const auto& [key, value] : doc.items())
            EXPECT_TRUE(value.is_string()) << key;
        // The sorted, four-blank form of the same object, with CRLF line ends, is the file itself.
        std::string canonical = doc.dump(4);
        // Converts the dump's LF line ends to CRLF one character at a time.
        std::string crlf;
        for (char c : canonical)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // dump writes no final line break, so the file must end in exactly one CRLF. Keys come out
        // sorted because nlohmann's default object is an ordered map.
        EXPECT_EQ(text, crlf + "\r\n");
    }
}

TEST(EmbeddedTranslations, HungarianAndEnglishHoldTheirTexts)
{
    using Texts = std::map<std::string, std::string>;
    // get<Texts> throws if any value is not a string, which fails the test.
    EXPECT_EQ(nlohmann::json::parse(EmbeddedText("localization/hu.json")).get<Texts>(), kHungarian);
    EXPECT_EQ(nlohmann::json::parse(EmbeddedText("localization/en.json")).get<Texts>(), kEnglish);
}

TEST(EmbeddedTranslations, OtherLanguagesShareThirteenKeys)
{
    // en and hu are covered by their full tables above.
    for (const char* lang : {"de", "es", "pl", "pt", "ro", "tr"})
    {
        SCOPED_TRACE(lang);
        const auto texts = nlohmann::json::parse(EmbeddedText(std::string("localization/") + lang + ".json"))
                               .get<std::map<std::string, std::string>>();
        std::set<std::string> keys;
        for (const auto& [key, text] : texts)
            keys.insert(key);
        EXPECT_EQ(keys, kSharedKeys);
        // Sizes only in the info text, the time left in its own text; data expressions kept.
        EXPECT_EQ(texts.at("DOWNLOAD_INFO").find("{{download_time_remaining}}"), std::string::npos);
        EXPECT_NE(texts.at("DOWNLOAD_INFO").find("[{{data_downloaded}}/{{data_max_size}}]"),
                  std::string::npos);
        EXPECT_NE(texts.at("TIME_REMAINING").find("{{download_time_remaining}}"), std::string::npos);
        EXPECT_NE(texts.at("DOWNLOAD_SPEED").find("{{download_speed}}/s"), std::string::npos);
        // Must match exactly, placeholder and percent sign.
        EXPECT_EQ(texts.at("DOWNLOAD_PERCENTAGE"), "{{download_percentage}}%");
        // Written in their own language, not copied from the English file.
        EXPECT_NE(texts.at("CHECKING_FILES"), kEnglish.at("CHECKING_FILES"));
        EXPECT_NE(texts.at("START_GAME"), kEnglish.at("START_GAME"));
    }
}

// ------------------------------------------------------------------------------------------------
// The patcher document and its style sheets

TEST(EmbeddedDocument, PatcherScreenHasTheElementsTheCodeUses)
{
    // main.rml, unlike window.rcss, must use LF line ends only.
    const std::string text = EmbeddedText("assets/main.rml");
    EXPECT_TRUE(IsLfOnly(text));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    const pugi::xml_node rml = doc.child("rml");

    std::vector<std::string> sheets;
    for (pugi::xml_node link : rml.child("head").children("link"))
    {
        // Every link must be a style sheet, and the order of the hrefs matters.
        EXPECT_STREQ(link.attribute("type").value(), "text/rcss");
        sheets.push_back(link.attribute("href").value());
    }
    EXPECT_EQ(sheets, (std::vector<std::string>{"css/rml.rcss", "css/window.rcss"}));

    const pugi::xml_node body = rml.child("body");
    EXPECT_STREQ(body.attribute("data-model").value(), "patcher");
    // find_child_by_attribute looks at body's direct children only. A missing handle gives a null
    // node, whose name is "", so the check fails rather than crashing.
    EXPECT_STREQ(body.find_child_by_attribute("handle", "move_target", "#patcher").name(), "handle");
    EXPECT_STREQ(body.find_child_by_attribute("handle", "size_target", "#patcher").name(), "handle");
    // find_node searches every descendant of body, so no element inside body may carry the id
    // patcher.
    EXPECT_FALSE(
        body.find_node([](pugi::xml_node n) { return std::string(n.attribute("id").value()) == "patcher"; }));

    // Finds the first descendant of body with this id. When none exists it returns a null node,
    // whose attribute and text values read as "" and fail the checks.
    auto byId = [&](const char* id) {
        return body.find_node([id](pugi::xml_node n)
                              { return std::string(n.attribute("id").value()) == id; });
    };
    const pugi::xml_node progress = byId("progressbar");
    EXPECT_STREQ(progress.name(), "progress");
    EXPECT_STREQ(progress.attribute("class").value(), "progress-blue");
    EXPECT_STREQ(progress.attribute("value").value(), "0");
    EXPECT_STREQ(progress.attribute("max").value(), "100");

    const pugi::xml_node start = byId("start");
    // The start button must start out with the disabled class.
    EXPECT_STREQ(start.attribute("class").value(), "start_disabled");
    EXPECT_STREQ(start.attribute("data-event-click").value(), "start");
    // Uses the spaced "START GAME" key, which is why en and hu carry it besides START_GAME.
    EXPECT_STREQ(start.text().get(), "$[[START GAME]]$");
    EXPECT_STREQ(byId("dl").text().get(), "{{info_label}}");
    EXPECT_STREQ(byId("speed").text().get(), "$[[DOWNLOAD_SPEED]]$");
    EXPECT_STREQ(byId("files").text().get(), "$[[DOWNLOAD_INFO]]$");

    std::multiset<std::string> events;
    // A multiset over the whole document, so each click event must appear exactly once and a
    // duplicate handler fails.
    for (pugi::xpath_node n : doc.select_nodes("//*[@data-event-click]"))
        events.insert(n.node().attribute("data-event-click").value());
    EXPECT_EQ(events, (std::multiset<std::string>{"close", "discord", "homepage", "minimize", "register",
                                                  "settings", "start"}));

    // The navigation links, in order, with their separators.
    std::vector<std::string> nav;
    // text() yields each li's first text child; separators are plain "|" items.
    for (pugi::xml_node li : doc.select_node("//div[@class='nav']/ul").node().children("li"))
        nav.push_back(li.text().get());
    EXPECT_EQ(nav, (std::vector<std::string>{"$[[HOMEPAGE]]$", "|", "$[[REGISTER]]$", "|", "$[[DISCORD]]$"}));
}

TEST(EmbeddedDocument, StyleSheetsNameOnlyEmbeddedImages)
{
    EXPECT_TRUE(IsLfOnly(EmbeddedText("assets/css/rml.rcss")));
    const std::string sheet = EmbeddedText("assets/css/window.rcss");
    EXPECT_TRUE(IsCrlfOnly(sheet));

    // Captures absolute /assets/img/… paths ending in .tga; other image references are not
    // collected.
    const std::regex image(R"((/assets/img/[A-Za-z0-9_.\-]+\.tga))");
    std::set<std::string> named;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), image); it != std::sregex_iterator();
         ++it)
        named.insert((*it)[1].str());
    // Each path named in the sheet must resolve in the embedded filesystem with its leading slash.
    for (const std::string& path : named)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadEmbeddedFile(path, bytes)) << path;
    }
    // Every image the window shows is named, and the two unused ones are not.
    for (const ImageSpec& spec : kImages)
    {
        if (spec.bitsPerPixel == 0)
            continue;
        const std::string path = std::string("/") + spec.path;
        // The three images whose names end this way must be absent from the sheet. Every other TGA
        // must be named; since named is a set, its count is only ever 0 or 1.
        const bool unused = path.ends_with("patching.tga") || path.ends_with("progress_full.tga") ||
                            path.ends_with("slider_image.tga");
        EXPECT_EQ(named.count(path), unused ? 0u : 1u) << path;
    }
}

TEST(EmbeddedDocument, ButtonsHoverThroughTheInterpolatorAndShowThePointer)
{
    const std::string sheet = EmbeddedText("assets/css/window.rcss");
    struct Button
    {
        const char* selector;
        const char* normal;
        const char* hover;
        const char* pressed;
    };
    const Button buttons[] = {
        {.selector = ".window .actions .minimize",
         .normal = "min.tga",
         .hover = "min-1.tga",
         .pressed = "min-2.tga"},
        {.selector = ".window .actions .close", .normal = "x.tga", .hover = "x-1.tga", .pressed = "x-2.tga"},
        {.selector = ".buttons .settings",
         .normal = "settings.tga",
         .hover = "settings-1.tga",
         .pressed = "settings-2.tga"},
        {.selector = ".buttons .start",
         .normal = "big_button.tga",
         .hover = "big_button-1.tga",
         .pressed = "big_button-2.tga"},
    };
    // Finds a rule by its exact text as written in the sheet: CRLF, the selector, CRLF, "{", CRLF.
    // This relies on window.rcss being CRLF-only, which was asserted earlier. It returns the body
    // up to the first '}', or an empty string if no match exists, which makes the later find
    // checks fail.
    auto rule = [&](const std::string& selector)
    {
        // The block of the rule whose whole selector is this one (not one of a selector list).
        const std::string head = "\r\n" + selector + "\r\n{\r\n";
        // Restarts one byte past each hit, so later occurrences of the same head are tried.
        for (size_t at = sheet.find(head); at != std::string::npos; at = sheet.find(head, at + 1))
        {
            // The character before the leading CRLF ends the previous line. A comma there means
            // this selector is the last line of a selector list, so that match is skipped.
            if (at > 0 && sheet[at - 1] == ',')
                continue;
            const size_t open = at + head.size();
            return sheet.substr(open, sheet.find('}', open) - open);
        }
        return std::string();
    };
    for (const Button& b : buttons)
    {
        SCOPED_TRACE(b.selector);
        const std::string base = rule(b.selector);
        // The base rule must interpolate between the normal and the hover image.
        EXPECT_NE(base.find(std::string("decorator: image-interpolator( /assets/img/") + b.normal +
                            ", /assets/img/" + b.hover + " );"),
                  std::string::npos)
            << base;
        const std::string hover = rule(std::string(b.selector) + ":hover");
        // Hovering drives the interpolation fully to the hover image.
        EXPECT_NE(hover.find("image-interpolation: 1;"), std::string::npos);
        // Pressing swaps in the plain pressed image instead of interpolating.
        const std::string active = rule(std::string(b.selector) + ":active");
        EXPECT_NE(active.find(std::string("decorator: image( /assets/img/") + b.pressed + " );"),
                  std::string::npos);
    }
    // Transitions and pointer cursors sit on the base rules, so leaving a button animates back.
    EXPECT_NE(rule(".buttons .start").find("transition: image-interpolation 0.3s linear-in-out;"),
              std::string::npos);
    EXPECT_NE(rule(".buttons .start").find("cursor: pointer;"), std::string::npos);
    EXPECT_NE(rule(".buttons .settings").find("cursor: pointer;"), std::string::npos);
    EXPECT_NE(rule(".nav li").find("cursor: pointer;"), std::string::npos);
    // The disabled start button shows its own image and must not set a cursor at all.
    const std::string disabled = rule(".buttons .start_disabled");
    EXPECT_NE(disabled.find("decorator: image( /assets/img/big_button_disabled.tga );"), std::string::npos);
    EXPECT_EQ(disabled.find("cursor"), std::string::npos);
    // The blue bar's fill draws its image unscaled and anchored left.
    EXPECT_NE(rule(".progress-blue fill").find("progress_full_blue.tga scale-none left"), std::string::npos);
}
