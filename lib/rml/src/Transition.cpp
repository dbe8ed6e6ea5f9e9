// Transitions: started when an element's matched rules change, advanced in Context::Update.

#include "Transition.h"

#include <algorithm>
#include <cmath>

#include "ContextInteraction.h"
#include "ElementAccess.h"
#include "ElementDecoration.h"
#include "InteractionHooks.h"
#include "PropertyParser.h"
#include "RmlUi/Core/Core.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"
#include "RmlUi/Core/StyleSheetSpecification.h"
#include "RmlUi/Core/SystemInterface.h"

namespace Rml {

namespace {
// Because each step is capped, a two-second stall between updates moves a transition forward by
// only 0.1 s, so it carries on instead of jumping to its end.
constexpr double kMaxStep = 0.1;  // seconds an animation advances per update at most

bool ParseSeconds(const String& word, float& out) {
    // The word needs at least one character before a final 's': '0.5s' gives 0.5, and a bare 's'
    // is rejected.
    if (word.size() < 2 || word.back() != 's') return false;
    return PropertyParsing::ParseFloat(word.substr(0, word.size() - 1), out);
}

bool ParseFactor(const String& word, float& out) {
    // Only numbers from 0 to 1 count as a factor; any other number falls through to the
    // property-name check.
    return PropertyParsing::ParseFloat(word, out) && out >= 0.f && out <= 1.f;
}

// These sRGB transfer curves let colour channels blend in linear light: halfway between 0 and 255
// gives about 188 rather than 128.
float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float LinearToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f; }

// Rounds to the nearest whole number and clamps it to 0–255, so overshooting tweens cannot wrap
// around.
unsigned char ToByte(float v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

// The value in force from a sheet dictionary: the sheet's own, else the parent's (inherited
// properties), else the default.
Property SheetValue(Element* element, PropertyId id, const PropertyDictionary& sheet) {
    if (const Property* p = sheet.GetProperty(id)) return *p;
    const PropertyDefinition* definition = StyleSheetSpecification::GetProperty(id);
    if (definition && definition->IsInherited() && element->GetParentNode())
        if (const Property* p = element->GetParentNode()->GetProperty(id)) return *p;
    if (definition) return *definition->GetDefaultValue();
    // An id with no definition gives an empty Property.
    return Property();
}
}  // namespace

// Each comma-separated item is read word by word, in any order: 'all' or property names, a first
// time as duration and a second as delay, a tween, and a factor from 0 to 1. For example, 'opacity
// color 0.3s 0.1s' gives two specs, each with duration 0.3 and delay 0.1. Returns false with a
// message at the first bad item.
bool ParseTransitionList(const String& text, Vector<TransitionSpec>& out, bool& all, String& error) {
    out.clear();
    all = false;
    const String trimmed = StringUtilities::StripWhitespace(text);
    if (trimmed.empty() || trimmed == "none") return true;
    StringList items;
    StringUtilities::ExpandString(items, trimmed, ',');
    for (const String& item : items) {
        StringList words;
        StringUtilities::ExpandString(words, item, ' ');
        Vector<PropertyId> ids;
        bool item_all = false;
        int times = 0;
        TransitionSpec spec;
        for (const String& word : words) {
            float seconds = 0, factor = 0;
            Tween tween;
            if (word == "all") {
                item_all = true;
            } else if (ParseSeconds(word, seconds)) {
                if (times == 0)
                    spec.duration = seconds;
                else if (times == 1)
                    spec.delay = seconds;
                else {
                    error = "too many times in '" + item + "'";
                    // One bad item fails the whole list. Specs from earlier items may already be
                    // in out, so the caller clears it.
                    return false;
                }
                ++times;
            } else if (Tween::Parse(word, tween)) {
                spec.tween = tween;
            } else if (ParseFactor(word, factor)) {
                spec.reverse_adjustment_factor = factor;
            } else if (PropertyId id = StyleSheetSpecification::GetPropertyId(word); id != PropertyId::Invalid) {
                ids.push_back(id);
            } else {
                error = "unknown word '" + word + "'";
                return false;
            }
        }
        // Each item needs either 'all' or property names, never both, and a duration above zero.
        // The negated comparison also rejects NaN.
        if ((ids.empty() && !item_all) || (item_all && !ids.empty()) || !(spec.duration > 0.f)) {
            error = "invalid transition '" + item + "'";
            return false;
        }
        if (item_all) {
            all = true;
            // PropertyId::Invalid marks an 'all' spec, and OnStyleDefinitionChange expands it into
            // the properties that change.
            spec.id = PropertyId::Invalid;
            out.push_back(spec);
        }
        for (PropertyId id : ids) {
            spec.id = id;
            out.push_back(spec);
        }
    }
    return true;
}

bool InterpolateProperty(const Property& a, const Property& b, float t, Property& out) {
    if (a.unit == Property::COLOUR && b.unit == Property::COLOUR) {
        const Colourb ca = a.Get<Colourb>(), cb = b.Get<Colourb>();
        Colourb c;
        for (int i = 0; i < 3; ++i) {
            const float la = SrgbToLinear(float(ca[i]) / 255.f), lb = SrgbToLinear(float(cb[i]) / 255.f);
            c[i] = ToByte(LinearToSrgb(la + (lb - la) * t) * 255.f);
        }
        c.alpha = ToByte(float(ca.alpha) + (float(cb.alpha) - float(ca.alpha)) * t);
        out = Property(c, Property::COLOUR);
        return true;
    }
    const uint32_t numeric = Property::NUMBER_LENGTH_PERCENT | Property::ANGLE;
    if (a.unit == b.unit && (a.unit & numeric)) {
        const float va = a.Get<float>(), vb = b.Get<float>();
        out = Property(va + (vb - va) * t, a.unit);
        return true;
    }
    // Values that do not blend switch halfway.
    out = t < 0.5f ? a : b;
    return false;
}

namespace Detail {

void OnStyleDefinitionChange(Element* element, const PropertyDictionary& old_sheet,
                             const PropertyDictionary& new_sheet) {
    const Property* transition = new_sheet.GetProperty(PropertyId::Transition);
    const ElementDecoration* decoration = ElementAccess::Of(element).decoration;
    const bool has_running = decoration && !decoration->transitions.empty();
    // Stops early when there is no valid transition property and nothing is running.
    if ((!transition || transition->unit != Property::TRANSITION) && !has_running) return;

    Vector<TransitionSpec> specs;
    bool all = false;
    if (transition && transition->unit == Property::TRANSITION) {
        String error;
        if (!ParseTransitionList(transition->value.Get<String>(), specs, all, error)) {
            Log::Message(Log::LT_WARNING, "Transition ignored: %s.", error.c_str());
            specs.clear();
        }
    }
    // With no usable specs, transitions already running are left alone, even if the transition
    // property has been removed.
    if (specs.empty()) return;

    SystemInterface* system = GetSystemInterface();
    // Without a system interface the clock reads 0.
    const double now = system ? system->GetElapsedTime() : 0.0;
    ElementDecoration& state = GetDecoration(element);

    auto start = [&](PropertyId id, const TransitionSpec& spec) {
        Property target = SheetValue(element, id, new_sheet);
        auto running = std::find_if(state.transitions.begin(), state.transitions.end(),
                                    [id](const ElementTransition& t) { return t.id == id; });
        Property from;
        float duration = spec.duration;
        if (running != state.transitions.end()) {
            // Start from the value on screen. Heading back to where the running one began takes
            // as long as it has run so far (scaled by the reverse adjustment factor).
            const Property* current = element->GetInlineProperties().GetProperty(id);
            // A running transition writes its value as an inline property on each advance, so that
            // value is what is on screen now.
            from = current ? *current : running->start;
            if (target == running->start && running->duration > 0) {
                const float done = std::clamp(running->elapsed / running->duration, 0.f, 1.f);
                // Example: a 1 s spec with factor 0.5, reversing a transition that is 40% done,
                // lasts 1 × (1 − 0.5 × 0.6) = 0.7 s. With factor 1 it would last 0.4 s.
                duration = spec.duration * (1.f - spec.reverse_adjustment_factor * (1.f - done));
            }
            // The old entry is erased before the new one is added, so the find above meets at most
            // one entry per property.
            state.transitions.erase(running);
        } else {
            from = SheetValue(element, id, old_sheet);
        }
        // When nothing would change, the inline value is dropped and no transition starts, so the
        // sheet value shows at once.
        if (from == target) {
            element->RemoveProperty(id);
            return;
        }
        ElementTransition t;
        t.id = id;
        t.start = from;
        t.target = target;
        t.tween = spec.tween;
        t.duration = duration;
        // A negative start time is the delay: with a 0.2 s delay, UpdateAnimations leaves the
        // value alone until 0.2 s have passed.
        t.elapsed = -spec.delay;
        // The first advance measures time from the moment the transition began.
        t.last_time = now;
        state.transitions.push_back(t);
        // Hold the old value until the first advance.
        element->SetProperty(id, from);
    };

    for (const TransitionSpec& spec : specs) {
        if (spec.id != PropertyId::Invalid) {
            start(spec.id, spec);
            continue;
        }
        // "all": every property whose sheet value changes.
        UnorderedSet<PropertyId> ids;
        // Only ids listed in either sheet are considered. Their values in force are then compared,
        // with inheritance and defaults included.
        for (const auto& [id, p] : old_sheet.GetProperties()) ids.insert(id);
        for (const auto& [id, p] : new_sheet.GetProperties()) ids.insert(id);
        for (PropertyId id : ids) {
            // The transition property itself is never animated.
            if (id == PropertyId::Transition) continue;
            if (SheetValue(element, id, old_sheet) != SheetValue(element, id, new_sheet)) start(id, spec);
        }
    }
}

bool UpdateAnimations(Element* element, double time) {
    ElementDecoration* decoration = ElementAccess::Of(element).decoration;
    if (!decoration || decoration->transitions.empty()) return false;
    auto& transitions = decoration->transitions;
    Vector<PropertyId> finished;
    for (ElementTransition& t : transitions) {
        // A clock that runs backwards gives a step of 0.
        const double dt = std::clamp(time - t.last_time, 0.0, kMaxStep);
        t.last_time = time;
        t.elapsed += float(dt);
        // Still within the delay.
        if (t.elapsed < 0.f) continue;
        // This check comes before the division below, so a zero duration finishes at once instead
        // of dividing by zero. A full reverse adjustment made at 0% done can give such a duration.
        if (t.elapsed >= t.duration) {
            finished.push_back(t.id);
            continue;
        }
        Property value;
        // The tween maps linear progress from 0 to 1 to eased progress before the values are
        // blended.
        InterpolateProperty(t.start, t.target, t.tween(t.elapsed / t.duration), value);
        element->SetProperty(t.id, value);
    }
    if (finished.empty()) return true;
    // Finished entries are erased before any event is dispatched, so transitions that handlers
    // start are not removed by this loop.
    for (PropertyId id : finished) std::erase_if(transitions, [id](const ElementTransition& t) { return t.id == id; });
    // Read before the handlers run: they may drop the element.
    const bool running = !transitions.empty();
    for (PropertyId id : finished) {
        // Dropping the inline value lets the sheet's own value apply again.
        element->RemoveProperty(id);
        Dictionary parameters;
        parameters["property"] = StyleSheetSpecification::GetPropertyName(id);
        element->DispatchEvent("transitionend", parameters);
    }
    // The result counts only the transitions left before the handlers ran, not any that a handler
    // starts.
    return running;
}
}  // namespace Detail
}  // namespace Rml
