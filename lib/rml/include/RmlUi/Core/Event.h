#pragma once
// An event on its way through the element tree: capture, target, then bubble phase.

#include <cstdint>

#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Variant.h"

namespace Rml {

class Element;

enum class EventPhase { None = 0, Capture = 1, Target = 2, Bubble = 4 };

enum class EventId : uint16_t {
    Invalid = 0,
    Mousedown,
    Mouseup,
    Click,
    Dblclick,
    Mouseover,
    Mouseout,
    Mousemove,
    Mousescroll,
    Keydown,
    Keyup,
    Textinput,
    Dragmove,
    Dragover,
    Dragout,
    Dragdrop,
    Dragend,
    Submit,
    Drag,
    Dragstart,
    Handledrag,
    Scroll,
    Change,
    Animationend,
    Transitionend,
    Focus,
    Blur,
    Load,
    Unload,
    Show,
    Hide,
    Resize,
    NumDefinedIds,
    FirstCustomId = NumDefinedIds,
    MaxNumIds = 0xFFFF
};

// What the engine knows about an event type.
struct EventSpecification {
    EventId id = EventId::Invalid;
    String type;
    bool interruptible = true;
    bool bubbles = true;
};

namespace EventSpecificationInterface {
// The specification of a type; an unknown name becomes a custom event that bubbles and can be stopped.
const EventSpecification& GetOrInsert(const String& type);
const EventSpecification& Get(EventId id);
}  // namespace EventSpecificationInterface

class Event {
public:
    Event(Element* target, const EventSpecification& specification, const Dictionary& parameters);
    virtual ~Event() = default;

    EventPhase GetPhase() const { return phase_; }
    void SetPhase(EventPhase phase) { phase_ = phase; }
    Element* GetCurrentElement() const { return current_; }
    void SetCurrentElement(Element* element) { current_ = element; }
    Element* GetTargetElement() const { return target_; }

    const String& GetType() const { return type_; }
    EventId GetId() const { return id_; }
    bool operator==(EventId id) const { return id_ == id; }
    bool operator==(const String& type) const { return type_ == type; }

    // Stops the event after the listeners of the current element; no effect on events that
    // cannot be interrupted.
    void StopPropagation();
    // Stops the event at once, before the remaining listeners of the current element.
    void StopImmediatePropagation();
    bool IsPropagating() const { return propagating_; }
    bool IsImmediatePropagating() const { return immediate_propagating_; }
    bool IsInterruptible() const { return interruptible_; }

    const Dictionary& GetParameters() const { return parameters_; }
    // The parameter converted to T, or default_value when the event has no such parameter.
    template <typename T>
    T GetParameter(const String& key, const T& default_value) const {
        auto it = parameters_.find(key);
        if (it == parameters_.end()) return default_value;
        return it->second.template Get<T>(default_value);
    }
    Vector2f GetUnprojectedMouseScreenPos() const;

private:
    Element* target_;
    Element* current_ = nullptr;
    Dictionary parameters_;
    String type_;
    EventId id_;
    EventPhase phase_ = EventPhase::None;
    bool interruptible_;
    bool propagating_ = true;
    bool immediate_propagating_ = true;
};

}  // namespace Rml
