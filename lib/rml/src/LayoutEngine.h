#pragma once
// Layout of documents: block and inline formatting, floats, positioning and flexible boxes.

#include "RmlUi/Core/ElementDocument.h"

namespace Rml {

class LayoutEngine {
public:
    // Lays out the document inside its context's size and places every element.
    static void LayoutDocument(ElementDocument* document);
};

}  // namespace Rml
