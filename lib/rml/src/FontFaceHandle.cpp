/*
 * Sized view of one FreeType face that renders glyphs on demand into RGBA atlas pages and uploads
 * each page as a texture per render interface. LoadGlyph caches a glyph's metrics per code point
 * and calls Place. Place packs the bitmaps row by row, adds a page when one fills and bumps the
 * page's version. GetTexture makes a new texture when the version has moved and then drops the
 * page's pixels; EnsurePixels redraws them from the page's list of codes when they are needed
 * again. Loading and measuring set the pixel size first, because the FT_Face is shared by every
 * size of the face.
 */
#include "FontFaceHandle.h"

#include <cmath>
#include <cstring>

#include "FrameState.h"
#include "RmlUi/Core/RenderInterface.h"

namespace Rml {

FontFaceHandle::FontFaceHandle(FT_Face face_, int size_) : face(face_), size(size_) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    const FT_Size_Metrics& m = face->size->metrics;
    if (FT_IS_SCALABLE(face)) {
        // The size metrics are rounded outward to whole pixels; the design units scaled are not.
        units_to_px = float(size) / float(face->units_per_EM);
        ascent = float(face->ascender) * units_to_px;
        // FreeType's descender is negative, so the sign flip stores descent as a positive distance
        // below the baseline.
        descent = -float(face->descender) * units_to_px;
        line_height = float(face->height) * units_to_px;
        underline_position = -float(face->underline_position) * units_to_px;
    } else {
        // Bitmap-only faces give metrics in 26.6 fixed point, so they are divided by 64 to get
        // pixels.
        ascent = float(m.ascender) / 64.0f;
        descent = -float(m.descender) / 64.0f;
        line_height = float(m.height) / 64.0f;
    }
    has_kerning = FT_HAS_KERNING(face);
}

FontFaceHandle::~FontFaceHandle() {
    // A page may hold one texture per render interface, and each one is released through the
    // interface that made it.
    for (auto& page : pages)
        for (auto& texture : page->textures)
            if (texture.handle && texture.render_interface) texture.render_interface->ReleaseTexture(texture.handle);
}

bool FontFaceHandle::HasGlyph(char32_t code) { return FT_Get_Char_Index(face, FT_ULong(code)) != 0; }

namespace {

// Copies a FreeType bitmap into an RGBA page at the position: white, coverage in alpha (straight
// alpha; the text colour comes from the vertices).
void Blit(GlyphPage& page, Vector2i position, const FT_Bitmap& bitmap) {
    const int w = int(bitmap.width), h = int(bitmap.rows);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = bitmap.buffer + long(y) * bitmap.pitch;
        // Four bytes per pixel, rows of GlyphPage::size pixels, row-major.
        byte* out = &page.pixels[(size_t(position.y + y) * GlyphPage::size + size_t(position.x)) * 4];
        for (int x = 0; x < w; ++x, out += 4) {
            byte alpha = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                alpha = row[x];
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                alpha = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA)
                alpha = row[x * 4 + 3];
            out[0] = out[1] = out[2] = 255;
            out[3] = alpha;
        }
    }
}

}  // namespace

bool FontFaceHandle::Render(FT_UInt index) {
    // The size is set again because other sizes' handles share the FT_Face and may have changed
    // it.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    // Bitmap-format glyphs are already rasterised; outlines are rendered to 8-bit grey coverage.
    return slot->format == FT_GLYPH_FORMAT_BITMAP || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0;
}

const FontGlyph* FontFaceHandle::LoadGlyph(char32_t code) {
    // A cached entry whose exists flag is false marks a code already found missing, so the lookup
    // is not repeated.
    if (auto it = glyphs.find(code); it != glyphs.end()) return it->second.exists ? &it->second : nullptr;
    // The entry is created before the lookups, so a failed lookup still leaves a cached entry
    // behind.
    FontGlyph& glyph = glyphs[code];
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
    if (index == 0) return nullptr;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return nullptr;
    FT_GlyphSlot slot = face->glyph;
    glyph.exists = true;
    // The advance of the outline before hinting (16.16 px): text is laid out at fractions of a
    // pixel, as browsers do; each glyph's bitmap is placed on the pixel grid when drawn.
    glyph.advance = FT_IS_SCALABLE(face) ? float(slot->linearHoriAdvance) / 65536.0f : float(slot->advance.x) / 64.0f;
    // A glyph larger than an atlas page is never drawn, so it is not rasterised either (at huge sizes
    // that would take seconds and gigabytes).
    const FT_Pos page_extent = FT_Pos(GlyphPage::size) * 64;
    const bool fits = slot->metrics.width < page_extent && slot->metrics.height < page_extent;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && (!fits || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0))
        return &glyph;
    glyph.bearing = {slot->bitmap_left, slot->bitmap_top};
    glyph.dimensions = {int(slot->bitmap.width), int(slot->bitmap.rows)};
    // Glyphs with an empty bitmap, such as a space, take no place on a page.
    if (glyph.dimensions.x > 0 && glyph.dimensions.y > 0) Place(code, index, glyph);
    return &glyph;
}

// The face's glyph slot holds the glyph's bitmap.
bool FontFaceHandle::Place(char32_t code, FT_UInt index, FontGlyph& glyph) {
    const int w = glyph.dimensions.x, h = glyph.dimensions.y;
    // One pixel of margin on each side, hence the +2.
    if (w + 2 > GlyphPage::size || h + 2 > GlyphPage::size) return false;
    if (pages.empty()) pages.push_back(MakeUnique<GlyphPage>());
    GlyphPage* page = pages.back().get();
    // Row full: wrap to a new row below the tallest glyph of the current one, with a one-pixel
    // gap.
    if (page->cursor_x + w + 1 > GlyphPage::size) {
        page->cursor_x = 1;
        page->cursor_y += page->row_height + 1;
        page->row_height = 0;
    }
    // Page full: start a new page and place the glyph at that page's starting cursor.
    if (page->cursor_y + h + 1 > GlyphPage::size) {
        pages.push_back(MakeUnique<GlyphPage>());
        page = pages.back().get();
    }
    // The pixels are empty on a new page, or after GetTexture uploaded them; they are rebuilt
    // before this glyph is added.
    if (page->pixels.empty()) {
        // Drawing the page's earlier glyphs again takes the glyph slot: render this one once more.
        const bool redrawn = !page->codes.empty();
        EnsurePixels(*page);
        if (redrawn && !Render(index)) return false;
    }
    // The glyph always lands on the last page.
    glyph.page = int(pages.size()) - 1;
    glyph.atlas_position = {page->cursor_x, page->cursor_y};
    Blit(*page, glyph.atlas_position, face->glyph->bitmap);
    page->codes.push_back(code);
    page->cursor_x += w + 1;
    page->row_height = std::max(page->row_height, h);
    // The version bump makes GetTexture upload this page again for every render interface.
    ++page->version;
    Detail::NoteSharedChange();
    return true;
}

void FontFaceHandle::EnsurePixels(GlyphPage& page) {
    if (!page.pixels.empty()) return;
    // Starts fully zeroed, that is transparent, before the earlier glyphs are drawn again.
    page.pixels.assign(size_t(GlyphPage::size) * GlyphPage::size * 4, 0);
    for (char32_t code : page.codes) {
        const FontGlyph& glyph = glyphs[code];
        // A glyph is redrawn only if the new bitmap has the size recorded when it was placed, so a
        // different render never spills over its neighbours.
        if (Render(FT_Get_Char_Index(face, FT_ULong(code))) && int(face->glyph->bitmap.width) == glyph.dimensions.x &&
            int(face->glyph->bitmap.rows) == glyph.dimensions.y)
            Blit(page, glyph.atlas_position, face->glyph->bitmap);
    }
}

float FontFaceHandle::GetKerning(char32_t left, char32_t right) {
    if (!has_kerning) return 0;
    // Both code points packed into one 64-bit key, with the left one in the high half.
    const uint64_t key = (uint64_t(left) << 32) | uint64_t(right);
    if (auto it = kerning.find(key); it != kerning.end()) return it->second;
    const float value = LoadKerning(left, right);
    // Pairs are few in practice; the cap only bounds a pathological text.
    if (kerning.size() < 65536) kerning.emplace(key, value);
    return value;
}

float FontFaceHandle::LoadKerning(char32_t left, char32_t right) {
    const FT_UInt l = FT_Get_Char_Index(face, FT_ULong(left));
    const FT_UInt r = FT_Get_Char_Index(face, FT_ULong(right));
    // Index 0 is FreeType's missing glyph, so such a pair gets no kerning.
    if (!l || !r) return 0;
    FT_Vector delta;
    if (FT_IS_SCALABLE(face)) {
        // Design units scaled by the same factor as the other metrics, so kerning keeps its
        // fractions of a pixel.
        if (FT_Get_Kerning(face, l, r, FT_KERNING_UNSCALED, &delta) != 0) return 0;
        return float(delta.x) * units_to_px;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    if (FT_Get_Kerning(face, l, r, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    // Bitmap faces report kerning in 26.6 pixels.
    return float(delta.x) / 64.0f;
}

TextureHandle FontFaceHandle::GetTexture(int page_index, RenderInterface* render_interface) {
    if (page_index < 0 || page_index >= int(pages.size()) || !render_interface) return 0;
    GlyphPage& page = *pages[size_t(page_index)];
    GlyphPage::Texture* entry = nullptr;
    for (auto& t : page.textures)
        if (t.render_interface == render_interface) entry = &t;
    // Up to date: the existing texture is returned without touching the pixels.
    if (entry && entry->version == page.version && entry->handle) return entry->handle;
    if (!entry) {
        page.textures.push_back({render_interface, 0, 0});
        entry = &page.textures.back();
    }
    // A stale texture is released before the page is uploaded again.
    if (entry->handle) render_interface->ReleaseTexture(entry->handle);
    entry->handle = 0;
    EnsurePixels(page);
    TextureHandle handle = 0;
    if (render_interface->GenerateTexture(handle, page.pixels.data(), Vector2i(GlyphPage::size, GlyphPage::size)))
        entry->handle = handle;
    entry->version = page.version;
    // The texture holds the pixels now; they are drawn again if the page changes.
    if (entry->handle) Vector<byte>().swap(page.pixels);
    return entry->handle;
}

void FontFaceHandle::ReleaseTextures(RenderInterface* render_interface) {
    Detail::NoteSharedChange();
    for (auto& page : pages) {
        for (auto& t : page->textures) {
            // A null interface releases the textures of every interface; otherwise only the
            // textures made by the given one.
            if ((render_interface && t.render_interface != render_interface) || !t.handle) continue;
            t.render_interface->ReleaseTexture(t.handle);
            t.handle = 0;
            // With the handle and version both zero, the next GetTexture uploads the page again.
            t.version = 0;
        }
    }
}

}  // namespace Rml
