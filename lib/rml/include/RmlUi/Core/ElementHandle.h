#pragma once
// <handle move_target="id" size_target="id">: dragging it moves or resizes its targets. A target
// is an element id, "#document", "#parent" or "#self"; one that does not exist is ignored.

#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/EventListener.h"

namespace Rml {

class ElementHandle : public Element, private EventListener {
public:
    explicit ElementHandle(const String& tag);
    ~ElementHandle() override;

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;

private:
    void ProcessEvent(Event& event) override;
    Element* FindTarget(const String& name);

    bool targets_resolved_ = false;
    Element* move_target_ = nullptr;
    Element* size_target_ = nullptr;
    Vector2f drag_start_{0, 0};
    Vector2f move_start_{0, 0};
    Vector2f size_start_{0, 0};
};

}  // namespace Rml
