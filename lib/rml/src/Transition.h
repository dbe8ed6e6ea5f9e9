#pragma once
// Parsing of "transition" values and blending of property values.

#include "RmlUi/Core/ID.h"
#include "RmlUi/Core/Property.h"
#include "RmlUi/Core/Tween.h"

namespace Rml {

struct TransitionSpec {
    PropertyId id = PropertyId::Invalid;  // Invalid for "all"
    float duration = 0;
    float delay = 0;
    Tween tween;  // linear by default
    float reverse_adjustment_factor = 0;
};

// "none", or comma-separated items of property names (or "all"), a duration, an optional delay,
// tween and reverse-adjustment factor in any order. False, with error set, for an invalid item.
bool ParseTransitionList(const String& text, Vector<TransitionSpec>& out, bool& all, String& error);

// a blended towards b by t; numbers and lengths of one unit and colours (in linear light) blend,
// other values switch at t = 0.5 (the function then answers false).
bool InterpolateProperty(const Property& a, const Property& b, float t, Property& out);

}  // namespace Rml
