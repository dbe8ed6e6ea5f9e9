/*
 * Holds the process-wide table of event specifications and the Event object passed to listeners.
 * The table is built on first use from a fixed list of rows and is indexed both by EventId and by
 * name. Unknown names are appended as custom events with fresh ids until MaxNumIds is reached.
 * Event copies the specification's type, id and interruptibility when it is constructed. Its stop
 * methods only clear the propagation flags that the dispatcher reads between calls.
 */
#include "RmlUi/Core/Event.h"

namespace Rml {

namespace {
struct SpecificationTable {
    Vector<EventSpecification> by_id;
    UnorderedMap<String, size_t> by_name;

    SpecificationTable() {
        // clang-format off
        struct Row { EventId id; const char* name; bool interruptible; bool bubbles; };
        static const Row rows[] = {
            {EventId::Mousedown, "mousedown", true, true},     {EventId::Mouseup, "mouseup", true, true},
            {EventId::Click, "click", true, true},             {EventId::Dblclick, "dblclick", true, true},
            {EventId::Mouseover, "mouseover", true, true},     {EventId::Mouseout, "mouseout", true, true},
            {EventId::Mousemove, "mousemove", true, true},     {EventId::Mousescroll, "mousescroll", true, true},
            {EventId::Keydown, "keydown", true, true},         {EventId::Keyup, "keyup", true, true},
            {EventId::Textinput, "textinput", true, true},     {EventId::Dragmove, "dragmove", true, true},
            {EventId::Dragover, "dragover", true, true},       {EventId::Dragout, "dragout", true, true},
            {EventId::Dragdrop, "dragdrop", true, true},       {EventId::Dragend, "dragend", true, true},
            {EventId::Submit, "submit", true, true},
            {EventId::Drag, "drag", false, true},              {EventId::Dragstart, "dragstart", false, true},
            {EventId::Handledrag, "handledrag", false, true},  {EventId::Scroll, "scroll", false, true},
            {EventId::Change, "change", false, true},          {EventId::Animationend, "animationend", false, true},
            {EventId::Transitionend, "transitionend", false, true},
            {EventId::Focus, "focus", false, false},           {EventId::Blur, "blur", false, false},
            {EventId::Load, "load", false, false},             {EventId::Unload, "unload", false, false},
            {EventId::Show, "show", false, false},             {EventId::Hide, "hide", false, false},
            {EventId::Resize, "resize", false, false},
        };
        // clang-format on
        by_id.resize(size_t(EventId::NumDefinedIds));
        // Slot 0 is the invalid specification that every failed lookup returns; ids below
        // NumDefinedIds that have no row keep a default-constructed specification.
        by_id[0] = EventSpecification{EventId::Invalid, "invalid", false, false};
        for (const Row& row : rows) {
            // Ids index the vector directly, so every row id must be below NumDefinedIds.
            by_id[size_t(row.id)] = EventSpecification{row.id, row.name, row.interruptible, row.bubbles};
            by_name.emplace(row.name, size_t(row.id));
        }
    }
};

SpecificationTable& Table() {
    // Function-local static, so the table is built on the first call from either lookup.
    static SpecificationTable table;
    return table;
}
}  // namespace

namespace EventSpecificationInterface {

const EventSpecification& GetOrInsert(const String& type) {
    SpecificationTable& table = Table();
    auto it = table.by_name.find(type);
    if (it != table.by_name.end()) return table.by_id[it->second];
    // Once the table holds MaxNumIds entries, new names map to the invalid specification and are
    // not stored, so the same name is looked up and rejected again on every call.
    if (table.by_id.size() >= size_t(EventId::MaxNumIds)) return table.by_id[0];
    // The new id is the next free index: with NumDefinedIds equal to 40, the first custom name
    // gets id 40 and the next one 41.
    const size_t index = table.by_id.size();
    // Custom events bubble and can be stopped.
    table.by_id.push_back(EventSpecification{EventId(index), type, true, true});
    table.by_name.emplace(type, index);
    return table.by_id[index];
}

const EventSpecification& Get(EventId id) {
    SpecificationTable& table = Table();
    const size_t index = size_t(id);
    // Ids beyond the table fall back to the invalid specification instead of reading past the
    // vector.
    return index < table.by_id.size() ? table.by_id[index] : table.by_id[0];
}

}  // namespace EventSpecificationInterface

Event::Event(Element* target, const EventSpecification& specification, const Dictionary& parameters)
    : target_(target),
      parameters_(parameters),
      type_(specification.type),
      id_(specification.id),
      interruptible_(specification.interruptible) {}

void Event::StopPropagation() {
    // Non-interruptible events, such as focus or scroll in the table above, ignore the request and
    // keep propagating.
    if (interruptible_) propagating_ = false;
}

void Event::StopImmediatePropagation() {
    if (interruptible_) {
        propagating_ = false;
        immediate_propagating_ = false;
    }
}

Vector2f Event::GetUnprojectedMouseScreenPos() const {
    // Reads the mouse_x and mouse_y parameters, each 0 when absent.
    return {GetParameter<float>("mouse_x", 0.f), GetParameter<float>("mouse_y", 0.f)};
}

}  // namespace Rml
