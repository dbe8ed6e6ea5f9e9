#pragma once
// The engine's way to the private state of elements (tree, style, layout and paint data, the
// interaction code's storage), documents, texts and contexts. Only the library's own modules
// include this.

#include "FrameState.h"
#include "Painter.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/ElementText.h"
#include "TextLayout.h"

namespace Rml {

class ElementAccess {
public:
    using State = Element::State;
    using DocumentState = ElementDocument::DocumentState;

    static State& Of(Element* element) { return element->state; }
    static const State& Of(const Element* element) { return element->state; }

    // What a document keeps besides its element state: context, sources, style sheets, layout sets.
    static DocumentState& DocumentOf(ElementDocument* document) { return document->document_state; }

    // The context's input and data-model state; null without a context and while one is destroyed.
    static ContextInteraction* InteractionOf(const Context* context) {
        return context ? context->interaction : nullptr;
    }

    // The context's change counter and the draw calls of its last full frame.
    static ContextFrame& FrameOf(const Context* context) { return *context->frame; }

    // Any child, DOM or not.
    static Element* Child(const Element* element, int index) { return element->state.children[size_t(index)].get(); }
    static int NumChildren(const Element* element) { return int(element->state.children.size()); }

    // The text's laid-out lines, made on first use.
    static TextLayout& TextLayoutOf(ElementText* text) {
        if (!text->text_layout) text->text_layout = MakeUnique<TextLayout>();
        return *text->text_layout;
    }
    // Null before the text's first layout.
    static const TextLayout* FindTextLayout(const ElementText* text) { return text->text_layout.get(); }

    static void DirtyStyleAncestors(Element* element) { element->DirtyStyleAncestors(); }
    static void MarkPaintDirty(Element* element) {
        auto& paint_data = element->state.paint_data;
        if (!paint_data) paint_data = MakeUnique<ElementPaintData>();
        paint_data->dirty = true;
        Detail::NoteChange(element);
    }
    // An element entering or leaving the layout changes its document's painting order.
    static void SetInLayout(Element* element, bool in_layout) {
        auto& e = element->state;
        if (e.in_layout == in_layout) return;
        e.in_layout = in_layout;
        if (e.owner_document) Painter::OnTreeChange(e.owner_document);
    }
};

}  // namespace Rml
