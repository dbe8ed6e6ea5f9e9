/*
 * Rasterises a line of text with FreeType into a float coverage mask, measures text the same way,
 * and blurs masks. Face owns a FreeType library and one face for a single call. Walk steps through
 * the text, adding kerning and tracking to a pen position, and gives each rendered glyph and its
 * pen offset to a callback. Sharing Walk is what keeps MeasureText and RenderText in step.
 */
#include "Lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace assetgen
{

namespace
{

// One FreeType face for the life of a call.
class Face
{
public:
    Face(const std::string& path, int pixelSize)
    {
        // Every Face starts its own FreeType library, so nothing is shared between calls.
        if (FT_Init_FreeType(&library_) != 0)
            throw std::runtime_error("FreeType does not start");
        if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0)
        {
            // The library is released here because the destructor never runs when the constructor
            // throws.
            FT_Done_FreeType(library_);
            throw std::runtime_error("cannot read font " + path);
        }
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
    }
    ~Face()
    {
        // The face must be freed before the library that created it.
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    FT_Face get() const { return face_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

template <typename Glyph> float Walk(const Face& face, const std::string& text, float tracking, Glyph glyph)
{
    float pen = 0;
    FT_UInt previous = 0;
    // Each byte is looked up as its own character code, so text is read byte by byte.
    for (unsigned char c : text)
    {
        FT_UInt index = FT_Get_Char_Index(face.get(), c);
        if (previous != 0 && FT_HAS_KERNING(face.get()))
        {
            FT_Vector kerning;
            FT_Get_Kerning(face.get(), previous, index, FT_KERNING_DEFAULT, &kerning);
            // Kerning and advances come in 26.6 fixed point, so dividing by 64 gives pixels.
            pen += static_cast<float>(kerning.x) / 64.0f;
        }
        // A glyph that fails to load is skipped without moving the pen or changing previous, so
        // the next kerning pair uses the last drawn glyph.
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER) != 0)
            continue;
        glyph(pen, face.get()->glyph);
        pen += static_cast<float>(face.get()->glyph->advance.x) / 64.0f + tracking;
        previous = index;
    }
    // Tracking is added after every glyph; taking one off here counts it only between letters.
    return pen - tracking;
}

} // namespace

float MeasureText(const std::string& fontPath, int pixelSize, const std::string& text, float tracking)
{
    Face face(fontPath, pixelSize);
    // Measuring runs the same walk with a callback that draws nothing, so the width includes the
    // same kerning and tracking as the drawn text.
    return Walk(face, text, tracking, [](float, FT_GlyphSlot) {});
}

TextMask RenderText(int width, int height, const std::string& fontPath, int pixelSize,
                    const std::string& text, float x, float baseline, float tracking)
{
    TextMask mask;
    mask.width = width;
    mask.height = height;
    // The mask starts at zero coverage everywhere, and each glyph's pixels are merged into it.
    mask.coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
    Face face(fontPath, pixelSize);
    Walk(face, text, tracking,
         [&](float pen, FT_GlyphSlot slot)
         {
             const FT_Bitmap& bitmap = slot->bitmap;
             // The pen is truncated to a whole pixel, and bitmap_left shifts the glyph bitmap from
             // the pen.
             const int left = static_cast<int>(x + pen) + slot->bitmap_left;
             // bitmap_top counts upward from the baseline, while mask rows count downward, hence
             // the subtraction.
             const int top = static_cast<int>(baseline) - slot->bitmap_top;
             for (unsigned row = 0; row < bitmap.rows; ++row)
                 for (unsigned col = 0; col < bitmap.width; ++col)
                 {
                     const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
                     // Glyph pixels outside the mask are clipped, not wrapped.
                     if (px < 0 || py < 0 || px >= width || py >= height)
                         continue;
                     float& cell = mask.coverage[static_cast<size_t>(py) * static_cast<size_t>(width) +
                                                 static_cast<size_t>(px)];
                     const float value =
                         static_cast<float>(bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col]) /
                         255.0f;
                     // Overlapping glyphs merge by maximum, so kerned letters that touch never add
                     // up past 1.
                     cell = std::max(cell, value);
                 }
         });
    return mask;
}

TextMask Blur(const TextMask& mask, int radius)
{
    TextMask out = mask;
    std::vector<float> line;
    // Every window is divided by the full 2 * radius + 1, even near edges where some samples fall
    // outside; with radius 2 the first pixel sums only 3 of 5 samples, so coverage fades toward
    // the border.
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    // Three box passes along each axis approach a Gaussian-shaped blur.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            const int lines = axis == 0 ? out.height : out.width;
            const int length = axis == 0 ? out.width : out.height;
            line.resize(static_cast<size_t>(length));
            for (int l = 0; l < lines; ++l)
            {
                // at maps a position along the current row (axis 0) or column (axis 1) onto the
                // mask storage.
                auto at = [&](int i) -> float&
                {
                    const int px = axis == 0 ? i : l, py = axis == 0 ? l : i;
                    return out.coverage[static_cast<size_t>(py) * static_cast<size_t>(out.width) +
                                        static_cast<size_t>(px)];
                };
                for (int i = 0; i < length; ++i)
                {
                    float sum = 0;
                    for (int k = -radius; k <= radius; ++k)
                    {
                        const int j = i + k;
                        if (j >= 0 && j < length)
                            sum += at(j);
                    }
                    // Results go to a separate line buffer, since writing in place would feed
                    // already blurred values into later sums.
                    line[static_cast<size_t>(i)] = sum * norm;
                }
                for (int i = 0; i < length; ++i)
                    at(i) = line[static_cast<size_t>(i)];
            }
        }
    }
    return out;
}

} // namespace assetgen
