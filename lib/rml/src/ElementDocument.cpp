/*
 * Implements a document element: showing and hiding through its visibility property plus show and
 * hide events, choosing focus on show, moving and closing through its context, creating elements,
 * and the per-frame update. UpdateDocument runs the style cascade only when it reports pending
 * work. It lays out when styles changed or layout was marked dirty. The constructor makes the
 * document its own owner, and the destructor releases children while that still holds.
 */
#include "RmlUi/Core/ElementDocument.h"

#include "DocumentBuilder.h"
#include "ElementAccess.h"
#include "InteractionHooks.h"
#include "LayoutEngine.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/Core.h"
#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/StyleSheetSpecification.h"
#include "RmlUi/Core/SystemInterface.h"
#include "StyleCascade.h"

namespace Rml {

namespace {

void SetVisibility(ElementDocument* document, bool visible) {
    Property property(int(visible ? Style::Visibility::Visible : Style::Visibility::Hidden), Property::KEYWORD);
    document->SetProperty(PropertyId::Visibility, property);
}

// Depth-first in document order, children before later siblings. The element passed in is not
// tested itself, so the document never matches.
Element* FindAutofocus(Element* element) {
    for (int i = 0; i < element->GetNumChildren(); ++i) {
        Element* child = element->GetChild(i);
        if (child->HasAttribute("autofocus")) return child;
        if (Element* found = FindAutofocus(child)) return found;
    }
    return nullptr;
}

}  // namespace

ElementDocument::ElementDocument(const String& tag_) : Element(tag_) { ElementAccess::Of(this).owner_document = this; }

// Pops from the back, so children are destroyed last-first while the document's own state is still
// alive.
ElementDocument::~ElementDocument() {
    // Children reference the document through their owner pointer: destroy them while it is intact.
    auto& children = ElementAccess::Of(this).children;
    while (!children.empty()) children.pop_back();
}

void ElementDocument::SetTitle(const String& new_title) { document_state.title = new_title; }

void ElementDocument::Show(ModalFlag modal_flag, FocusFlag focus_flag) {
    // Any other modal flag keeps the previous modal state.
    if (modal_flag == ModalFlag::Modal)
        document_state.modal = true;
    else if (modal_flag == ModalFlag::None)
        document_state.modal = false;
    SetVisibility(this, true);
    DispatchEvent("show", Dictionary());
    // Auto prefers the first autofocus element in document order, else the document; other focus
    // flags leave focus unchanged.
    if (focus_flag == FocusFlag::Auto) {
        if (Element* target = FindAutofocus(this))
            target->Focus();
        else
            Focus();
    } else if (focus_flag == FocusFlag::Document) {
        Focus();
    }
}

void ElementDocument::Hide() {
    SetVisibility(this, false);
    DispatchEvent("hide", Dictionary());
}

void ElementDocument::Close() {
    if (Context* context = GetContext()) context->UnloadDocument(this);
}

void ElementDocument::PullToFront() {
    if (Context* context = GetContext()) context->MoveDocument(this, true);
}

void ElementDocument::PushToBack() {
    if (Context* context = GetContext()) context->MoveDocument(this, false);
}

ElementPtr ElementDocument::CreateElement(const String& name) {
    // A custom element registered for the name takes precedence over a plain Element.
    if (ElementPtr custom = Detail::InstanceCustomElement(name)) return custom;
    return MakeUnique<Element>(name);
}

ElementPtr ElementDocument::CreateTextNode(const String& text) {
    auto node = MakeUnique<ElementText>();
    node->SetText(text);
    return node;
}

void ElementDocument::UpdateDocument() {
    // An untouched document (no dirty style anywhere, no running transition) is skipped whole.
    bool changed = false;
    if (StyleCascade::NeedsUpdate(this)) {
        SystemInterface* system = GetSystemInterface();
        // Without a system interface the cascade is given time zero.
        changed = StyleCascade::UpdateDocument(this, system ? system->GetElapsedTime() : 0.0);
    }
    if (changed || document_state.layout_dirty) {
        LayoutEngine::LayoutDocument(this);
        // Cleared only after a layout has run, so a dirty mark set with no style change still gets
        // laid out.
        document_state.layout_dirty = false;
    }
}

}  // namespace Rml
