#pragma once
// The laid-out lines of a text element.

#include "RmlUi/Core/ComputedValues.h"
#include "RmlUi/Core/Types.h"
#include "TextShaping.h"

namespace Rml {

struct TextFragment {
    std::u32string text;  // after white-space processing and text-transform
    Vector2f position;    // pen start on the baseline, from the text element's border-box origin
    float width = 0;
    bool operator==(const TextFragment&) const = default;
};

// The text's line-breaking units as last made, kept while its text, font and white-space handling
// stay the same.
struct TextUnits {
    struct Unit {
        uint8_t kind;  // Piece::Kind of the inline layout
        std::u32string text;
        float width;
    };
    bool valid = false;
    String source;
    bool after_space = false, ends_after_space = false;  // collapsible space before and after
    Style::WhiteSpace white_space = Style::WhiteSpace::Normal;
    Style::TextTransform transform = Style::TextTransform::None;
    String font_family;
    Style::FontStyle font_style = Style::FontStyle::Normal;
    Style::FontWeight font_weight = Style::FontWeight::Auto;
    int font_size = 0;
    uint64_t font_generation = 0;
    FontSet fonts;
    Vector<Unit> units;
};

struct TextLayout {
    Vector<TextFragment> fragments;
    TextUnits units;
    // Inline layout's scratch: the lines before the current layout, and which run last took the text.
    Vector<TextFragment> previous;
    uint64_t run = 0;
};

}  // namespace Rml
