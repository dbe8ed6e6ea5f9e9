#pragma once
// <handle move_target="id" size_target="id">: dragging it moves or resizes its targets. A target
// is an element id, "#document", "#parent" or "#self"; one that does not exist is ignored.

#include <memory>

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
    // A target destroyed after it was found reads as none (until the attribute changes).
    struct Target {
        Element* element = nullptr;
        std::weak_ptr<const void> life;
        Element* Get() const { return element && !life.expired() ? element : nullptr; }
    };
    Target Resolve(const String& name);
    Target move_target_;
    Target size_target_;
    Vector2f drag_start_{0, 0};
    Vector2f move_start_{0, 0};
    Vector2f size_start_{0, 0};
};

}  // namespace Rml
