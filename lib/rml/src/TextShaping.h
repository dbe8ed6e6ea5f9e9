#pragma once
// Turning text into positioned glyphs: the element's face, fallback faces for missing glyphs,
// kerning, and measurement.

#include "FontFaceHandle.h"
#include "RmlUi/Core/ComputedValues.h"

namespace Rml {

struct FontSet {
    FontFaceHandle* primary = nullptr;
    const Vector<FontFaceHandle*>* fallbacks = nullptr;
    explicit operator bool() const { return primary != nullptr; }
};

struct ShapedGlyph {
    FontFaceHandle* face;
    const FontGlyph* glyph;
    float x;  // pen position of the glyph's origin from the start of the run
};

// The faces for the element's font-family, font-style, font-weight and font-size; empty (and logged
// once per family) when no face matches.
FontSet ResolveFontSet(const Style::ComputedValuesData& values);

// The height text of the faces takes in a line box above and below its baseline: the primary face's
// ascent and descent each rounded to whole pixels, as browsers lay out lines (advances stay
// fractional); without a face, 0.8 and 0.2 of the font size.
struct LineExtent {
    float ascent = 0, descent = 0;
};
LineExtent FontLineExtent(const FontSet& fonts, float font_size);

// Positions every drawable glyph of the text; returns the run's advance width.
float ShapeText(const FontSet& fonts, const std::u32string& text, Vector<ShapedGlyph>* out);

}  // namespace Rml
