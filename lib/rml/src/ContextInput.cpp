// Context's input calls: hover chain, mouse buttons, wheel, keys and text, focus and the cursor.

#include <algorithm>

#include "ContextInteraction.h"
#include "DataModel.h"
#include "ElementAccess.h"
#include "EventDispatcher.h"
#include "FrameState.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/Core.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/StringUtilities.h"
#include "RmlUi/Core/SystemInterface.h"

namespace Rml {

namespace {
// A function-local static, built on first use. Every ContextInteraction adds itself on
// construction and removes itself on destruction, and GetAllInteractions exposes the list.
Vector<ContextInteraction*>& Registry() {
    static Vector<ContextInteraction*> registry;
    return registry;
}

// A second press counts as a double click only within 0.5 s. The 3 dp distance is scaled by the
// density ratio, so a ratio of 2 allows 6 px.
constexpr double kDoubleClickTime = 0.5;     // seconds
constexpr float kDoubleClickDistance = 3.f;  // dp

bool Contains(const ElementList& list, const Element* element) {
    return std::find(list.begin(), list.end(), element) != list.end();
}

// Lists the element first, then each ancestor up to the top. A null element gives an empty list.
ElementList ChainOf(Element* element) {
    ElementList chain;
    for (Element* e = element; e; e = e->GetParentNode()) chain.push_back(e);
    return chain;
}

// Each modifier flag becomes an int of 0 or 1.
void AddModifierParameters(Dictionary& parameters, int modifiers) {
    parameters["ctrl_key"] = int((modifiers & Input::KM_CTRL) != 0);
    parameters["shift_key"] = int((modifiers & Input::KM_SHIFT) != 0);
    parameters["alt_key"] = int((modifiers & Input::KM_ALT) != 0);
    parameters["meta_key"] = int((modifiers & Input::KM_META) != 0);
    parameters["caps_lock_key"] = int((modifiers & Input::KM_CAPSLOCK) != 0);
    parameters["num_lock_key"] = int((modifiers & Input::KM_NUMLOCK) != 0);
    parameters["scroll_lock_key"] = int((modifiers & Input::KM_SCROLLLOCK) != 0);
}

// Uses the last stored mouse position, not a position passed by the caller.
Dictionary MouseParameters(const ContextInteraction& state, int modifiers) {
    Dictionary parameters;
    parameters["mouse_x"] = state.mouse_position.x;
    parameters["mouse_y"] = state.mouse_position.y;
    AddModifierParameters(parameters, modifiers);
    return parameters;
}

// A token that expires with the element, for checks after handlers ran.
std::weak_ptr<const void> LifeOf(Element* element) { return GetEventDispatcher(element).GetLifetimeToken(); }

// The right and bottom edges count as inside. For example, with origin (10,10) and size (20,5),
// the point (30,15) is contained.
bool BorderBoxContains(Element* element, Vector2f point) {
    const Vector2f origin = element->GetAbsoluteOffset(Box::BORDER);
    const Vector2f size = element->GetBox().GetSize(Box::BORDER);
    return point.x >= origin.x && point.y >= origin.y && point.x <= origin.x + size.x && point.y <= origin.y + size.y;
}

// Dereferences without a check, so the context must have an interaction.
ContextInteraction& StateOf(const Context* context) { return *ElementAccess::InteractionOf(context); }

// With no hover element the name is empty. The name is cached even while the cursor is disabled,
// and SetMouseCursor is called only when the name changes and the cursor is enabled.
void UpdateCursor(ContextInteraction& state) {
    String name;
    if (state.hover) name = state.hover->GetComputedValues().cursor();
    if (name == state.cursor) return;
    state.cursor = name;
    if (state.cursor_enabled) {
        if (SystemInterface* system = GetSystemInterface()) system->SetMouseCursor(name);
    }
}

// Hit-tests the mouse, sends mouseout / mouseover for the elements that left / joined the chain
// and sets :hover on the chain.
void UpdateHoverChain(ContextInteraction& state, int modifiers) {
    Context* context = state.context;
    Element* new_hover = nullptr;
    // With the mouse inactive there is no hover element, so every element in the old chain counts
    // as leaving.
    if (state.mouse_active)
        new_hover = context->GetElementAtPoint(Vector2f(float(state.mouse_position.x), float(state.mouse_position.y)));
    ElementList new_chain = ChainOf(new_hover);
    const Dictionary parameters = MouseParameters(state, modifiers);

    // Elements found in both chains get no events. For example, moving from C to its sibling S
    // under P changes [C,P] to [S,P], giving left = [C] and joined = [S].
    ElementList left, joined;
    for (Element* e : state.hover_chain)
        if (!Contains(new_chain, e)) left.push_back(e);
    for (Element* e : new_chain)
        if (!Contains(state.hover_chain, e)) joined.push_back(e);

    // State is updated before any event, so handlers already see the new hover element.
    state.hover = new_hover;
    state.hover_chain = new_chain;

    // Lifetime tokens are taken before the first dispatch, because any handler may destroy
    // elements; expired ones are skipped. All mouseout events fire before mouseover, each going
    // from the innermost element outward.
    Vector<std::weak_ptr<const void>> left_life, joined_life;
    for (Element* e : left) left_life.push_back(LifeOf(e));
    for (Element* e : joined) joined_life.push_back(LifeOf(e));

    for (size_t i = 0; i < left.size(); ++i) {
        if (left_life[i].expired()) continue;
        left[i]->DispatchEvent("mouseout", parameters);
        if (!left_life[i].expired()) left[i]->SetPseudoClass("hover", false);
    }
    for (size_t i = 0; i < joined.size(); ++i) {
        if (joined_life[i].expired()) continue;
        joined[i]->DispatchEvent("mouseover", parameters);
        // :hover is set only if the element is still in the chain, in case a handler has since
        // replaced it.
        if (!joined_life[i].expired() && Contains(state.hover_chain, joined[i]))
            joined[i]->SetPseudoClass("hover", true);
    }
    UpdateCursor(state);
}

void SetFocusChain(ContextInteraction& state, Element* new_focus) {
    if (new_focus == state.focus) return;
    Element* old_focus = state.focus;
    ElementList new_chain = ChainOf(new_focus);
    ElementList old_chain = state.focus_chain;
    state.focus = new_focus;
    state.focus_chain = new_chain;
    // Only the difference between the old and new chains changes :focus; shared ancestors keep it
    // untouched.
    for (Element* e : old_chain)
        if (!Contains(new_chain, e)) e->SetPseudoClass("focus", false);
    for (Element* e : new_chain)
        if (!Contains(old_chain, e)) e->SetPseudoClass("focus", true);
    // A blur handler may destroy the element that gains focus.
    auto new_life = new_focus ? LifeOf(new_focus) : std::weak_ptr<const void>();
    if (old_focus) old_focus->DispatchEvent("blur", Dictionary());
    // The focus event is also dropped if a blur handler moved focus elsewhere.
    if (new_focus && !new_life.expired() && state.focus == new_focus) new_focus->DispatchEvent("focus", Dictionary());
}

// Encodes one code point as UTF-8. For example, U+00E9 gives 0xC3 0xA9. Values of 0x110000 and
// above give an empty string.
String EncodeUtf8(char32_t c) {
    String out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The mouse is interacting while hover or active is set to any element other than the root. The
// input calls return the negation to say whether the input was left unconsumed.
bool IsInteracting(const ContextInteraction& state) {
    const Element* root = state.context->GetRootElement();
    return (state.hover && state.hover != root) || (state.active && state.active != root);
}

// Key and text events go to the focused element, otherwise to the root.
Element* KeyTarget(const ContextInteraction& state) {
    return state.focus ? state.focus : state.context->GetRootElement();
}

}  // namespace

// ---- ContextInteraction --------------------------------------------------------------------------

ContextInteraction::ContextInteraction(Context* context_) : context(context_) { Registry().push_back(this); }

ContextInteraction::~ContextInteraction() {
    // std::erase removes every occurrence of this pointer.
    std::erase(Registry(), this);
    data_models.clear();
}

// Drops every reference to the element. Clearing drag also resets drag_started, so no dragend is
// later sent to it.
void ContextInteraction::Forget(const Element* element) {
    auto drop = [element](ElementList& list) { std::erase(list, element); };
    drop(hover_chain);
    drop(active_chain);
    drop(focus_chain);
    if (hover == element) hover = nullptr;
    if (active == element) active = nullptr;
    if (focus == element) focus = nullptr;
    if (last_click_element == element) last_click_element = nullptr;
    if (drag == element) {
        drag = nullptr;
        drag_started = false;
    }
}

const Vector<ContextInteraction*>& GetAllInteractions() { return Registry(); }

namespace Detail {

ContextInteraction* CreateContextInteraction(Context* context) { return new ContextInteraction(context); }

void DestroyContextInteraction(Context*, ContextInteraction* interaction) { delete interaction; }

void OnDocumentUnloaded(Context* context, ElementDocument* document) {
    ContextInteraction* interaction = ElementAccess::InteractionOf(context);
    if (!interaction) return;
    ContextInteraction& state = *interaction;
    auto in_document = [document](const Element* e) { return e && e->GetOwnerDocument() == document; };
    // The candidates are copied into one list first, because Forget edits the very chains that
    // would otherwise be iterated. Null entries match neither test.
    ElementList all = state.hover_chain;
    all.insert(all.end(), state.active_chain.begin(), state.active_chain.end());
    all.insert(all.end(), state.focus_chain.begin(), state.focus_chain.end());
    for (Element* e : {state.hover, state.active, state.focus, state.last_click_element, state.drag}) all.push_back(e);
    for (Element* e : all)
        if (in_document(e) || e == document) state.Forget(e);
}

void UpdateInteraction(Context* context) {
    ContextInteraction* interaction = ElementAccess::InteractionOf(context);
    if (!interaction) return;
    ContextInteraction& state = *interaction;
    if (state.mouse_active) {
        const uint64_t change_epoch = ElementAccess::FrameOf(context).change_epoch;
        // Hover is recomputed when the mouse has moved, or when the frame's change epoch differs
        // from the one last seen, so content changing under a still mouse still updates hover.
        if (state.hover_epoch != change_epoch || state.hover_position != state.mouse_position) {
            state.hover_epoch = change_epoch;
            state.hover_position = state.mouse_position;
            UpdateHoverChain(state, state.modifiers);
        }
    } else {
        // With the mouse inactive, only the cursor is refreshed.
        UpdateCursor(state);
    }
    UpdateContextDataModels(context, true);
}

}  // namespace Detail

// ---- Context's input calls -----------------------------------------------------------------------

bool Context::ProcessMouseMove(int x, int y, int key_modifier_state) {
    ContextInteraction& state = StateOf(this);
    // The first move after a mouse leave counts as movement even at the same position.
    const bool moved = !state.mouse_active || state.mouse_position != Vector2i(x, y);
    const Vector2i previous = state.mouse_position;
    state.mouse_position = {x, y};
    state.mouse_active = true;
    state.modifiers = key_modifier_state;

    if (state.drag && moved) {
        Element* drag = state.drag;
        auto life = LifeOf(drag);
        // The first movement with a drag candidate fires dragstart carrying the previous mouse
        // position, followed by drag.
        if (!state.drag_started) {
            state.drag_started = true;
            Dictionary start = MouseParameters(state, key_modifier_state);
            start["mouse_x"] = previous.x;
            start["mouse_y"] = previous.y;
            drag->DispatchEvent("dragstart", start);
        }
        // drag fires only if the dragstart handler neither destroyed nor replaced the candidate.
        if (!life.expired() && state.drag == drag)
            drag->DispatchEvent("drag", MouseParameters(state, key_modifier_state));
    }

    // Hover is updated after the drag events, so mousemove goes to the element now under the
    // pointer, not to the dragged one.
    UpdateHoverChain(state, key_modifier_state);
    if (moved && state.hover) state.hover->DispatchEvent("mousemove", MouseParameters(state, key_modifier_state));
    return !IsInteracting(state);
}

bool Context::ProcessMouseButtonDown(int button_index, int key_modifier_state) {
    ContextInteraction& state = StateOf(this);
    state.modifiers = key_modifier_state;
    Dictionary parameters = MouseParameters(state, key_modifier_state);
    parameters["button"] = button_index;

    // Buttons other than 0 only send mousedown to the hover element; they change no focus, active,
    // double-click or drag state.
    if (button_index != 0) {
        if (state.hover) state.hover->DispatchEvent("mousedown", parameters);
        return !IsInteracting(state);
    }

    Element* target = state.hover;
    auto life = target ? LifeOf(target) : std::weak_ptr<const void>();
    // Focus goes to the nearest element that can take it.
    Element* focus_target = target;
    // When no element up the chain accepts focus, focus stays where it is.
    while (focus_target && focus_target->GetComputedValues().focus() == Style::Focus::None)
        focus_target = focus_target->GetParentNode();
    if (focus_target) SetFocusChain(state, focus_target);
    // The blur and focus handlers may have destroyed the pressed element.
    if (target && life.expired()) target = nullptr;

    state.active = target;
    if (target) {
        // :active is set only if the event was not stopped and the target is still alive and still
        // active. It goes only to the chain members whose border box contains the pointer.
        const bool propagating = target->DispatchEvent("mousedown", parameters);
        if (propagating && !life.expired() && state.active == target) {
            const Vector2f point(float(state.mouse_position.x), float(state.mouse_position.y));
            for (Element* e : ChainOf(target)) {
                if (BorderBoxContains(e, point)) {
                    e->SetPseudoClass("active", true);
                    state.active_chain.push_back(e);
                }
            }
        }

        if (!life.expired()) {
            // Without a system interface the time is always 0, so any second press on the same
            // element within the distance counts as a double click.
            const double now = GetSystemInterface() ? GetSystemInterface()->GetElapsedTime() : 0.0;
            const float limit = kDoubleClickDistance * GetDensityIndependentPixelRatio();
            const Vector2f delta = Vector2f(state.mouse_position - state.last_click_position);
            // A double click needs the same element, a recorded earlier press (time of at least
            // 0), and limits on both time and distance. After a dblclick the record is reset, so a
            // third quick press starts a new pair. For example, presses at 1.0 s and 1.3 s give
            // dblclick; one at 1.5 s is recorded afresh.
            const bool double_click = state.last_click_element == target && state.last_click_time >= 0.0 &&
                                      now - state.last_click_time < kDoubleClickTime && delta.Magnitude() <= limit;
            if (double_click) {
                state.last_click_element = nullptr;
                state.last_click_time = -1.0;
                target->DispatchEvent("dblclick", parameters);
            } else {
                state.last_click_element = target;
                state.last_click_time = now;
                state.last_click_position = state.mouse_position;
            }
        }

        // The drag candidate: the nearest element that can be dragged.
        if (!life.expired()) {
            // The nearest element that can be dragged becomes the candidate, and dragstart waits
            // for the first movement.
            Element* drag = target;
            while (drag && drag->GetComputedValues().drag() == Style::Drag::None) drag = drag->GetParentNode();
            state.drag = drag;
            state.drag_started = false;
            state.drag_start_position = state.mouse_position;
        }
    }
    return !IsInteracting(state);
}

bool Context::ProcessMouseButtonUp(int button_index, int key_modifier_state) {
    ContextInteraction& state = StateOf(this);
    state.modifiers = key_modifier_state;
    // Computed before any state changes, so the result reflects the interaction as the button was
    // released.
    const bool result = !IsInteracting(state);
    Dictionary parameters = MouseParameters(state, key_modifier_state);
    parameters["button"] = button_index;

    if (button_index != 0) {
        if (state.hover) state.hover->DispatchEvent("mouseup", parameters);
        return result;
    }

    // Taken before any handler runs, with tokens: the handlers may destroy any of these.
    ElementList active_chain = std::move(state.active_chain);
    // Leaves the moved-from member as a valid empty list.
    state.active_chain.clear();
    Vector<std::weak_ptr<const void>> active_life;
    for (Element* e : active_chain) active_life.push_back(LifeOf(e));

    if (state.hover) state.hover->DispatchEvent("mouseup", parameters);

    Element* active = state.active;
    // click fires only when the release lands on the pressed element or one of its descendants.
    // For example, pressing a button and releasing over its inner span still clicks the button.
    if (active && Contains(state.hover_chain, active)) active->DispatchEvent("click", parameters);

    for (size_t i = 0; i < active_chain.size(); ++i)
        if (!active_life[i].expired()) active_chain[i]->SetPseudoClass("active", false);
    state.active = nullptr;

    if (state.drag) {
        Element* drag = state.drag;
        const bool started = state.drag_started;
        // Drag state is cleared before dragend, so handlers see no drag in progress. dragend fires
        // only if a drag actually started.
        state.drag = nullptr;
        state.drag_started = false;
        if (started) drag->DispatchEvent("dragend", parameters);
    }
    return result;
}

bool Context::ProcessMouseWheel(float wheel_delta, int key_modifier_state) {
    return ProcessMouseWheel(Vector2f(0.f, wheel_delta), key_modifier_state);
}

bool Context::ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state) {
    ContextInteraction& state = StateOf(this);
    state.modifiers = key_modifier_state;
    // With no hover element, the wheel input is reported as unconsumed.
    if (!state.hover) return true;
    Dictionary parameters;
    AddModifierParameters(parameters, key_modifier_state);
    parameters["wheel_delta_x"] = wheel_delta.x;
    parameters["wheel_delta_y"] = wheel_delta.y;
    // No element of this engine scrolls, so an unstopped wheel event always reports "not consumed".
    return state.hover->DispatchEvent("mousescroll", parameters);
}

bool Context::ProcessMouseLeave() {
    ContextInteraction& state = StateOf(this);
    state.mouse_active = false;
    // With mouse_active false, the update sends mouseout to the whole chain and clears :hover.
    UpdateHoverChain(state, state.modifiers);
    return !IsInteracting(state);
}

bool Context::ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state) {
    ContextInteraction& state = StateOf(this);
    Dictionary parameters;
    AddModifierParameters(parameters, key_modifier_state);
    parameters["key_identifier"] = int(key_identifier);
    Element* target = KeyTarget(state);
    // With no target the key is reported as unconsumed.
    return target ? target->DispatchEvent("keydown", parameters) : true;
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state) {
    ContextInteraction& state = StateOf(this);
    Dictionary parameters;
    AddModifierParameters(parameters, key_modifier_state);
    parameters["key_identifier"] = int(key_identifier);
    Element* target = KeyTarget(state);
    return target ? target->DispatchEvent("keyup", parameters) : true;
}

bool Context::ProcessTextInput(Character character) {
    const char32_t c = char32_t(character);
    // Surrogates and values beyond Unicode are not characters.
    if ((c >= 0xD800 && c <= 0xDFFF) || c >= 0x110000) return true;
    // Valid code points are passed on as a one-character UTF-8 string.
    return ProcessTextInput(EncodeUtf8(c));
}

bool Context::ProcessTextInput(const String& string) {
    ContextInteraction& state = StateOf(this);
    Dictionary parameters;
    // Uses the modifiers stored by the last mouse call, since the key calls do not update
    // state.modifiers.
    AddModifierParameters(parameters, state.modifiers);
    parameters["text"] = string;
    Element* target = KeyTarget(state);
    return target ? target->DispatchEvent("textinput", parameters) : true;
}

bool Context::IsMouseInteracting() const { return IsInteracting(StateOf(this)); }

void Context::EnableMouseCursor(bool enable) {
    ContextInteraction& state = StateOf(this);
    state.cursor_enabled = enable;
    // Clearing the cached name forces UpdateCursor to send the cursor again, even if the name is
    // unchanged.
    state.cursor.clear();
    UpdateCursor(state);
}

Element* Context::GetHoverElement() { return StateOf(this).hover; }
Element* Context::GetFocusElement() { return StateOf(this).focus; }

// ---- Element's focus calls -----------------------------------------------------------------------

void Element::Focus() {
    ContextInteraction* interaction = ElementAccess::InteractionOf(GetContext());
    // Without an interaction state, Focus does nothing.
    if (!interaction) return;
    SetFocusChain(*interaction, this);
}

void Element::Blur() {
    ContextInteraction* interaction = ElementAccess::InteractionOf(GetContext());
    if (!interaction || interaction->focus != this) return;
    // Only the focused element can blur. Focus then moves to its owner document, or to no element
    // when it is the document itself or has no owner.
    SetFocusChain(*interaction, GetOwnerDocument() && GetOwnerDocument() != this ? GetOwnerDocument() : nullptr);
}

// Sends a synthetic click with button 0 only. It carries no mouse position or modifiers, and it
// fires no mousedown or mouseup and sets no :active.
void Element::Click() {
    Dictionary parameters;
    parameters["button"] = 0;
    DispatchEvent("click", parameters);
}

}  // namespace Rml
