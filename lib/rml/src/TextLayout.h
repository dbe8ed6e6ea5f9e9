#pragma once
// The laid-out lines of a text element.

#include "RmlUi/Core/Types.h"

namespace Rml {

struct TextFragment {
    std::u32string text;  // after white-space processing and text-transform
    Vector2f position;    // pen start on the baseline, from the text element's border-box origin
    float width = 0;
    bool operator==(const TextFragment&) const = default;
};

struct TextLayout {
    Vector<TextFragment> fragments;
};

}  // namespace Rml
