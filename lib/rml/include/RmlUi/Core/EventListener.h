#pragma once
// Receives the events of the elements it is attached to.

#include <memory>

#include "RmlUi/Core/Types.h"

namespace Rml {

class Event;
class Element;

class EventListener {
public:
    EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;
    virtual ~EventListener() = default;

    virtual void ProcessEvent(Event& event) = 0;
    // Called when the listener is added to an element, and when it is removed or the element goes.
    virtual void OnAttach(Element* /*element*/) {}
    virtual void OnDetach(Element* /*element*/) {}

    // A token that expires with the listener, so that elements never call a deleted listener.
    std::weak_ptr<const void> GetLifetimeToken() const { return life_; }

private:
    std::shared_ptr<const void> life_ = std::make_shared<char>(0);
};

}  // namespace Rml
