/*
 * Keeps each element's listener entries and delivers one event along the target's ancestor chain.
 * Dispatch first walks the parents to build the chain. It then plans every call up front in
 * capture order (root down to the target's parent), then the target, then bubble order, and only
 * afterwards runs the calls. Before each call it rechecks the lifetime tokens and the attachment,
 * so a handler that removes listeners or destroys elements does not cause a later call into them.
 * The Element methods at the end resolve names to ids and create a dispatcher only when a listener
 * is first added.
 */
#include "EventDispatcher.h"

#include <algorithm>

#include "ElementAccess.h"
#include "RmlUi/Core/Element.h"

namespace Rml {

EventDispatcher::~EventDispatcher() {
    // Move the list out first: a listener's OnDetach may touch this element again.
    Vector<Entry> entries = std::move(entries_);
    // Leaves the moved-from member in a known empty state before any listener code runs.
    entries_.clear();
    for (const Entry& entry : entries) {
        // An expired token means the listener object is gone, so it is not called.
        if (!entry.listener_life.expired()) entry.listener->OnDetach(element_);
    }
}

void EventDispatcher::Prune() {
    // Drops entries whose listener has died; it runs before each attach and detach, so dead
    // entries do not pile up.
    std::erase_if(entries_, [](const Entry& e) { return e.listener_life.expired(); });
}

void EventDispatcher::AttachEvent(EventId id, EventListener* listener, bool in_capture_phase) {
    Prune();
    // Duplicates are not checked: attaching the same id, listener and phase twice adds two
    // entries, and the dispatch calls both.
    entries_.push_back(Entry{id, listener, listener->GetLifetimeToken(), in_capture_phase});
    listener->OnAttach(element_);
}

void EventDispatcher::DetachEvent(EventId id, EventListener* listener, bool in_capture_phase) {
    Prune();
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.id == id && e.listener == listener && e.in_capture_phase == in_capture_phase;
    });
    // Only the first matching entry is removed, and OnDetach is sent only then; no match means no
    // callback.
    if (it == entries_.end()) return;
    entries_.erase(it);
    listener->OnDetach(element_);
}

bool EventDispatcher::IsAttached(EventId id, const EventListener* listener, bool in_capture_phase) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.id == id && e.listener == listener && e.in_capture_phase == in_capture_phase &&
               !e.listener_life.expired();
    });
}

namespace {
// One listener call planned before the dispatch starts. Both tokens are checked before the call,
// so a listener or element deleted by an earlier handler is skipped.
struct PlannedCall {
    Element* element;
    std::weak_ptr<const void> element_life;
    EventListener* listener;
    std::weak_ptr<const void> listener_life;
    bool in_capture_phase;
    EventPhase phase;
    size_t level;  // 0 = target
};
}  // namespace

bool EventDispatcher::Dispatch(Element* target, const EventSpecification& event_spec, const Dictionary& parameters) {
    Vector<Element*> chain;
    // chain[0] is the target and the last entry is the root.
    for (Element* e = target; e; e = e->GetParentNode()) chain.push_back(e);

    Vector<PlannedCall> calls;
    auto plan = [&](size_t level, EventPhase phase) {
        EventDispatcher* dispatcher = ElementAccess::Of(chain[level]).event_dispatcher;
        if (!dispatcher) return;
        for (const Entry& entry : dispatcher->entries_) {
            if (entry.id != event_spec.id || entry.listener_life.expired()) continue;
            // At the target every entry matches, whatever its phase flag. Elsewhere, capture-phase
            // entries run only while capturing and the others only while bubbling.
            const bool wanted = phase == EventPhase::Target || (phase == EventPhase::Capture) == entry.in_capture_phase;
            if (wanted)
                calls.push_back(PlannedCall{chain[level], dispatcher->life_, entry.listener, entry.listener_life,
                                            entry.in_capture_phase, phase, level});
        }
    };
    // Counts down from the root to level 1. For example, a chain of 3 plans levels 2 then 1 and
    // skips the target, which is planned next.
    for (size_t level = chain.size(); level-- > 1;) plan(level, EventPhase::Capture);
    plan(0, EventPhase::Target);
    // Events whose specification does not bubble end after the target.
    if (event_spec.bubbles) {
        for (size_t level = 1; level < chain.size(); ++level) plan(level, EventPhase::Bubble);
    }

    Event event(target, event_spec, parameters);
    // Level and phase start from the first planned call, so the first call is not treated as
    // moving to a new element.
    size_t current_level = calls.empty() ? 0 : calls.front().level;
    EventPhase current_phase = calls.empty() ? EventPhase::None : calls.front().phase;
    for (const PlannedCall& call : calls) {
        if (call.level != current_level || call.phase != current_phase) {
            // Moving to the next element: StopPropagation takes effect here.
            if (!event.IsPropagating()) break;
            current_level = call.level;
            current_phase = call.phase;
        }
        // StopImmediatePropagation ends the whole dispatch at once, even among the listeners of
        // the same element.
        if (!event.IsImmediatePropagating()) break;
        // The tokens are checked before the element pointer is used, because an earlier handler
        // may have destroyed that element or listener.
        if (call.element_life.expired() || call.listener_life.expired()) continue;
        EventDispatcher* dispatcher = ElementAccess::Of(call.element).event_dispatcher;
        if (!dispatcher || !dispatcher->IsAttached(event_spec.id, call.listener, call.in_capture_phase))
            continue;  // removed by an earlier handler
        event.SetPhase(call.phase);
        event.SetCurrentElement(call.element);
        call.listener->ProcessEvent(event);
    }
    // False once any listener stopped propagation, even if it did so at the last element.
    return event.IsPropagating();
}

EventDispatcher& GetEventDispatcher(Element* element) {
    EventDispatcher*& dispatcher = ElementAccess::Of(element).event_dispatcher;
    // Created on the first request and kept in the element's state, so later calls return the same
    // dispatcher.
    if (!dispatcher) dispatcher = new EventDispatcher(element);
    return *dispatcher;
}

EventDispatcher* FindEventDispatcher(const Element* element) { return ElementAccess::Of(element).event_dispatcher; }

// ---- Element's event members ---------------------------------------------------------------------

void Element::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
    if (!listener) return;
    // An unknown event name is registered here as a custom event, so a listener can be added for
    // any name.
    const EventSpecification& spec = EventSpecificationInterface::GetOrInsert(event);
    GetEventDispatcher(this).AttachEvent(spec.id, listener, in_capture_phase);
}

void Element::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
    // No dispatcher means nothing was ever attached, so none is created just to remove a listener.
    EventDispatcher* dispatcher = state.event_dispatcher;
    if (!dispatcher || !listener) return;
    // GetOrInsert is used even for removal, so an unknown name gets registered as a custom event
    // here too.
    const EventSpecification& spec = EventSpecificationInterface::GetOrInsert(event);
    dispatcher->DetachEvent(spec.id, listener, in_capture_phase);
}

bool Element::DispatchEvent(const String& type, const Dictionary& parameters) {
    // Dispatching an unknown type registers it as a custom event, which bubbles and can be
    // stopped.
    return EventDispatcher::Dispatch(this, EventSpecificationInterface::GetOrInsert(type), parameters);
}

}  // namespace Rml
