#pragma once
// One font face at one pixel size: metrics, glyphs rasterised on demand into atlas pages, and the
// textures of those pages (made through the render interface, kept until the page changes).

#include <ft2build.h>

#include <array>
#include FT_FREETYPE_H

#include "RmlUi/Core/Types.h"

namespace Rml {

struct FontGlyph {
    bool exists = false;
    float advance = 0;    // px, fractional
    Vector2i bearing;     // left, top (from the baseline, up positive)
    Vector2i dimensions;  // bitmap size
    int page = -1;        // atlas page, -1 without bitmap
    Vector2i atlas_position;
};

// The pixels of a page exist only while a texture is to be made from them: once its texture is
// made they are dropped, and drawn again from the face when the page changes or a texture must be
// made anew.
struct GlyphPage {
    // A quarter of a 512 px page holds the glyphs of a face size in a user interface's texts; a
    // face that needs more opens further pages.
    static constexpr int size = 256;
    Vector<byte> pixels;     // RGBA, size x size; empty when dropped
    Vector<char32_t> codes;  // the glyphs placed on the page, in placing order
    int cursor_x = 1, cursor_y = 1, row_height = 0;
    uint32_t version = 1;
    struct Texture {
        RenderInterface* render_interface;
        TextureHandle handle;
        uint32_t version;
    };
    Vector<Texture> textures;
};

class FontFaceHandle {
public:
    FontFaceHandle(FT_Face face, int size);
    ~FontFaceHandle();
    FontFaceHandle(const FontFaceHandle&) = delete;
    FontFaceHandle& operator=(const FontFaceHandle&) = delete;

    int GetSize() const { return size; }
    float GetAscent() const { return ascent; }
    float GetDescent() const { return descent; }
    float GetLineHeight() const { return line_height; }
    float GetUnderlinePosition() const { return underline_position; }

    bool HasGlyph(char32_t code);
    // The glyph, rasterised into an atlas page on first use; null when the face lacks it.
    const FontGlyph* GetGlyph(char32_t code) {
        if (code < latin.size() && latin_known[code]) return latin[code];
        const FontGlyph* glyph = LoadGlyph(code);
        if (code < latin.size()) {
            latin[code] = glyph;
            latin_known[code] = true;
        }
        return glyph;
    }
    float GetKerning(char32_t left, char32_t right);

    // The page's texture for the render interface, made again when the page gained glyphs.
    TextureHandle GetTexture(int page, RenderInterface* render_interface);
    uint32_t GetPageVersion(int page) const { return pages[size_t(page)]->version; }
    // Whether the page holds its pixels on the CPU (only until its texture is made).
    bool HoldsPagePixels(int page) const { return !pages[size_t(page)]->pixels.empty(); }
    void ReleaseTextures(RenderInterface* render_interface);

private:
    const FontGlyph* LoadGlyph(char32_t code);
    bool Place(char32_t code, FT_UInt index, FontGlyph& glyph);
    // Renders the glyph's bitmap into the face's glyph slot; false when FreeType cannot.
    bool Render(FT_UInt index);
    // Gives the page its pixels again, drawing every glyph placed on it.
    void EnsurePixels(GlyphPage& page);
    float LoadKerning(char32_t left, char32_t right);

    FT_Face face;
    int size;
    float ascent = 0, descent = 0, line_height = 0, underline_position = 0;  // px, fractional
    float units_to_px = 0;  // scalable faces: pixels per design unit at this size
    bool has_kerning = false;
    UnorderedMap<char32_t, FontGlyph> glyphs;   // nodes stay put: pointers to them are kept
    std::array<const FontGlyph*, 256> latin{};  // GetGlyph's answers for the first 256 code points
    std::array<bool, 256> latin_known{};
    UnorderedMap<uint64_t, float> kerning;  // pair of code points -> px
    Vector<UniquePtr<GlyphPage>> pages;
};

}  // namespace Rml
