#pragma once
// Small helpers the engine's modules use on element state.

#include "FrameState.h"
#include "Painter.h"
#include "RmlUi/Core/Element.h"

namespace Rml {

class ElementAccess {
public:
    static Element& Of(Element* element) { return *element; }
    // Any child, DOM or not.
    static Element* Child(Element* element, int index) { return element->children[size_t(index)].get(); }
    static int NumChildren(const Element* element) { return int(element->children.size()); }
    static void MarkPaintDirty(Element* element) {
        if (!element->paint_data) element->paint_data = MakeUnique<ElementPaintData>();
        element->paint_data->dirty = true;
        Detail::NoteChange();
    }
};

}  // namespace Rml
