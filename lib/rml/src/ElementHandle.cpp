/*
 * Implements a drag handle that listens to its own dragstart and drag events. It moves and resizes
 * other elements through inline left, top, width and height properties. The move_target and
 * size_target attributes name the targets, resolved on the first event and again after either
 * attribute changes. Dragstart records the mouse, the move target's offset and the size target's
 * size. Each drag adds the mouse delta to these and dispatches handledrag with the delta.
 */
#include "RmlUi/Core/ElementHandle.h"

#include <algorithm>
#include <deque>

#include "EventDispatcher.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/Event.h"
#include "RmlUi/Core/Math.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

ElementHandle::ElementHandle(const String& tag_name) : Element(tag_name) {
    SetProperty("drag", "drag");
    AddEventListener("dragstart", this);
    AddEventListener("drag", this);
}

ElementHandle::~ElementHandle() {
    RemoveEventListener("dragstart", this);
    RemoveEventListener("drag", this);
}

void ElementHandle::OnAttributeChange(const ElementAttributes& changed_attributes) {
    Element::OnAttributeChange(changed_attributes);
    // Makes the next ProcessEvent look both targets up again.
    if (changed_attributes.count("move_target") || changed_attributes.count("size_target")) targets_resolved_ = false;
}

Element* ElementHandle::FindTarget(const String& name) {
    if (name.empty()) return nullptr;
    if (name == "#self") return this;
    if (name == "#parent") return GetParentNode();
    if (name == "#document") return GetOwnerDocument();
    // Breadth-first through the document.
    Element* root = GetOwnerDocument();
    if (!root) return nullptr;
    std::deque<Element*> queue{root};
    while (!queue.empty()) {
        Element* e = queue.front();
        queue.pop_front();
        if (e->GetId() == name) return e;
        for (int i = 0; i < e->GetNumChildren(); ++i) queue.push_back(e->GetChild(i));
    }
    return nullptr;
}

ElementHandle::Target ElementHandle::Resolve(const String& name) {
    Target target;
    target.element = FindTarget(name);
    // The target dispatcher's lifetime token is kept alongside the pointer.
    if (target.element) target.life = GetEventDispatcher(target.element).GetLifetimeToken();
    return target;
}

void ElementHandle::ProcessEvent(Event& event) {
    if (event.GetTargetElement() != this && event.GetCurrentElement() != this) return;
    if (!targets_resolved_) {
        // Looked up once; a target that is missing stays null until the attribute changes.
        move_target_ = Resolve(GetAttribute<String>("move_target", ""));
        size_target_ = Resolve(GetAttribute<String>("size_target", ""));
        targets_resolved_ = true;
    }
    Element* move_target = move_target_.Get();
    Element* size_target = size_target_.Get();
    const Vector2f mouse(event.GetParameter<float>("mouse_x", 0.f), event.GetParameter<float>("mouse_y", 0.f));
    if (event == EventId::Dragstart) {
        drag_start_ = mouse;
        if (move_target)
            move_start_ = move_target->GetAbsoluteOffset(Box::BORDER) -
                          (move_target->GetParentNode() ? move_target->GetParentNode()->GetAbsoluteOffset(Box::BORDER)
                                                        : Vector2f(0, 0));
        if (size_target) {
            // Under border-box sizing, width and height set the border box, so the start size is
            // read from the box those properties will set.
            const bool border_box = size_target->GetComputedValues().box_sizing() == Style::BoxSizing::BorderBox;
            size_start_ = size_target->GetBox().GetSize(border_box ? Box::BORDER : Box::CONTENT);
        }
        return;
    }
    if (event != EventId::Drag) return;
    const Vector2f delta = mouse - drag_start_;
    if (move_target) {
        // Example: drag_start (100,50), move_start (20,10) and mouse (130,40) give a delta of
        // (30,-10), so left 50px and top 0px.
        const Vector2f position = Math::Round(move_start_ + delta);
        move_target->SetProperty("left", CreateString(32, "%dpx", int(position.x)));
        move_target->SetProperty("top", CreateString(32, "%dpx", int(position.y)));
    }
    if (size_target) {
        const Vector2f size = Math::Round(size_start_ + delta);
        // A drag past the start size's negative gives 0px rather than a negative size.
        size_target->SetProperty("width", CreateString(32, "%dpx", std::max(0, int(size.x))));
        size_target->SetProperty("height", CreateString(32, "%dpx", std::max(0, int(size.y))));
    }
    Dictionary parameters;
    parameters["handle_x"] = delta.x;
    parameters["handle_y"] = delta.y;
    DispatchEvent("handledrag", parameters);
}

}  // namespace Rml
