#pragma once
// Per-element listener lists and the dispatch of one event through capture, target and bubble.

#include <memory>

#include "RmlUi/Core/Event.h"
#include "RmlUi/Core/EventListener.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class EventDispatcher {
public:
    explicit EventDispatcher(Element* element) : element_(element) {}
    // Tells every listener that is still alive that it is detached.
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void AttachEvent(EventId id, EventListener* listener, bool in_capture_phase);
    void DetachEvent(EventId id, EventListener* listener, bool in_capture_phase);

    // True while (id, listener, phase) is attached and the listener alive.
    bool IsAttached(EventId id, const EventListener* listener, bool in_capture_phase) const;

    struct Entry {
        EventId id;
        EventListener* listener;
        std::weak_ptr<const void> listener_life;
        bool in_capture_phase;
    };
    const Vector<Entry>& GetEntries() const { return entries_; }

    // Expires with the dispatcher, that is with its element.
    std::weak_ptr<const void> GetLifetimeToken() const { return life_; }

    // Sends the event from target along its ancestors. Returns false when a listener stopped it.
    static bool Dispatch(Element* target, const EventSpecification& event_spec, const Dictionary& parameters);

private:
    void Prune();

    Element* element_;
    Vector<Entry> entries_;
    std::shared_ptr<const void> life_ = std::make_shared<char>(0);
};

// The element's dispatcher, made on first use.
EventDispatcher& GetEventDispatcher(Element* element);
// The element's dispatcher or null.
EventDispatcher* FindEventDispatcher(const Element* element);

}  // namespace Rml
