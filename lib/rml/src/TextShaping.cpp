/*
 * Turns an element's font properties into a primary face plus the database's fallback list,
 * remembers recent answers, and shapes UTF-32 text into glyphs with pen positions. ResolveFontSet
 * first checks eight memo slots keyed on family, style, weight, whole-pixel size and font
 * generation, and asks the font database only on a miss. ShapeText then chooses a face for each
 * code point through FaceFor, and applies kerning only between neighbours drawn by the same face.
 */
#include "TextShaping.h"

#include <cmath>

#include "CoreState.h"
#include "FontDatabase.h"
#include "RmlUi/Core/Log.h"

namespace Rml {

namespace {

FontSet LookUpFontSet(const Style::ComputedValuesData& values) {
    FontSet set;
    FontDatabase* fonts = GetCoreState().fonts.get();
    // With no font database or an empty family the set stays empty, and callers test for this
    // through FontSet's bool conversion.
    if (!fonts || values.font_family.empty()) return set;
    const int size = int(values.font_size);
    set.primary = fonts->GetFaceHandle(values.font_family, values.font_style, values.font_weight, size);
    if (!set.primary) {
        // The static set lasts for the whole process, so a family that matches no face is warned
        // about once, not on every lookup.
        static UnorderedSet<String> reported;
        if (reported.insert(values.font_family).second)
            Log::Message(Log::LT_WARNING, "No font face matches the family '%s'; its text is not drawn.",
                         values.font_family.c_str());
        return set;
    }
    set.fallbacks = &fonts->GetFallbackHandles(size);
    return set;
}

// The last answers, valid while the faces stay the same.
struct FontSetMemo {
    String family;
    Style::FontStyle style;
    Style::FontWeight weight;
    int size = 0;
    uint64_t generation = 0;
    FontSet set;
};

}  // namespace

FontSet ResolveFontSet(const Style::ComputedValuesData& values) {
    // Slots are reused round-robin, so the ninth distinct lookup overwrites the first. A slot
    // whose generation is 0 never matches, which keeps zero-initialised slots from counting as
    // hits.
    static FontSetMemo memo[8];
    static size_t next = 0;
    const int size = int(values.font_size);
    for (const FontSetMemo& m : memo)
        if (m.generation == font_generation && m.generation != 0 && m.size == size && m.style == values.font_style &&
            m.weight == values.font_weight && m.family == values.font_family)
            return m.set;
    const FontSet set = LookUpFontSet(values);
    // Answers are stored only while a font database exists.
    if (!GetCoreState().fonts) return set;
    FontSetMemo& m = memo[next++ % std::size(memo)];
    m = {values.font_family, values.font_style, values.font_weight, size, font_generation, set};
    return set;
}

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The face that draws the code point: the primary face, else the first fallback that has it, else
// U+FFFD from either; null when nothing can draw it.
FontFaceHandle* FaceFor(const FontSet& fonts, char32_t code, const FontGlyph*& glyph) {
    if ((glyph = fonts.primary->GetGlyph(code))) return fonts.primary;
    if (fonts.fallbacks)
        for (FontFaceHandle* fallback : *fonts.fallbacks)
            if ((glyph = fallback->GetGlyph(code))) return fallback;
    // Ends the recursion: when no face has U+FFFD either, the code point is dropped.
    if (code == 0xFFFD) return nullptr;
    return FaceFor(fonts, 0xFFFD, glyph);
}

}  // namespace

LineExtent FontLineExtent(const FontSet& fonts, float font_size) {
    // Without a face, a 20 px font gives ascent 16 and descent 4.
    if (!fonts) return {font_size * 0.8f, font_size * 0.2f};
    return {std::floor(fonts.primary->GetAscent() + 0.5f), std::floor(fonts.primary->GetDescent() + 0.5f)};
}

float ShapeText(const FontSet& fonts, const std::u32string& text, Vector<ShapedGlyph>* out) {
    if (!fonts) return 0;
    float x = 0;
    FontFaceHandle* previous_face = nullptr;
    char32_t previous = 0;
    for (char32_t code : text) {
        // Control characters are skipped without any advance.
        if (IsControl(code)) continue;
        const FontGlyph* glyph = nullptr;
        // A no-break space is drawn with an ordinary space's glyph, but kerning and the previous
        // code still use U+00A0.
        FontFaceHandle* face = FaceFor(fonts, code == 0xA0 ? U' ' : code, glyph);
        if (!face) continue;
        if (face == previous_face && previous) x += face->GetKerning(previous, code);
        if (out) out->push_back({face, glyph, x});
        x += glyph->advance;
        previous_face = face;
        previous = code;
    }
    return x;
}

}  // namespace Rml
