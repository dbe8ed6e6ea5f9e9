#pragma once
// Matching of style sheet rules to elements and computation of their style values.

#include "RmlUi/Core/Element.h"

namespace Rml {

class StyleCascade {
public:
    // Brings the matched rules and computed values of the whole document up to date. Returns true
    // when anything changed that needs a new layout.
    static bool UpdateDocument(ElementDocument* document, double time);
    // False when no element of the document has dirty style or a running transition.
    static bool NeedsUpdate(const ElementDocument* document);
    // Brings one element's computed values (and its ancestors') up to date.
    static void UpdateElement(Element* element);
    // The property in force for the element: inline, sheet rule, inherited, default.
    static const Property* GetProperty(Element* element, PropertyId id);
    // Resolves a length property to pixels for the element (percentages against base).
    static float ResolveLength(Element* element, const Property& property, float base = 0);
};

}  // namespace Rml
