#pragma once
// Test-only views of engine state that the public API does not show. Needs the library's src/ on
// the include path.

#include "ElementAccess.h"

namespace rmltest {

// The laid-out lines of a text element; none before its first layout.
inline const Rml::Vector<Rml::TextFragment>& Fragments(const Rml::ElementText* text) {
    static const Rml::Vector<Rml::TextFragment> none;
    const Rml::TextLayout* layout = Rml::ElementAccess::FindTextLayout(text);
    return layout ? layout->fragments : none;
}

}  // namespace rmltest
