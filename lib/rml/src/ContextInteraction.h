#pragma once
// Per-context input state: mouse position, hover/active/focus chains, click timing, cursor, drag,
// and the context's data models.

#include <cstdint>
#include <memory>

#include "RmlUi/Core/Types.h"

namespace Rml {

class DataModel;

class ContextInteraction {
public:
    explicit ContextInteraction(Context* context);
    ~ContextInteraction();
    ContextInteraction(const ContextInteraction&) = delete;
    ContextInteraction& operator=(const ContextInteraction&) = delete;

    // Drops every reference to the element (it is being destroyed or leaves the context).
    void Forget(const Element* element);

    Context* context;
    Vector2i mouse_position{0, 0};
    bool mouse_active = false;
    int modifiers = 0;

    // The hover chain is tested again only when the mouse moved or something changed since.
    uint64_t hover_epoch = 0;
    Vector2i hover_position{0, 0};

    Element* hover = nullptr;
    Element* active = nullptr;
    Element* focus = nullptr;
    ElementList hover_chain;   // elements with :hover
    ElementList active_chain;  // elements with :active
    ElementList focus_chain;   // elements with :focus

    Element* last_click_element = nullptr;
    double last_click_time = -1.0;
    Vector2i last_click_position{0, 0};

    String cursor;
    bool cursor_enabled = true;

    Element* drag = nullptr;
    bool drag_started = false;
    Vector2i drag_start_position{0, 0};

    UnorderedMap<String, UniquePtr<DataModel>> data_models;
};

// Every live interaction state, for dropping references to destroyed elements.
const Vector<ContextInteraction*>& GetAllInteractions();

}  // namespace Rml
