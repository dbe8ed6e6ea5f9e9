/*
 * Wrappers over element queries that accept a null element. Each forwards to the element, or to
 * the element's context, when one is present. Otherwise it returns a neutral value: 1.0 for the
 * pixel ratio, null for an id lookup and 0 for line height, and the list lookups leave the output
 * list untouched.
 */
#include "RmlUi/Core/ElementUtilities.h"

#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/Element.h"

namespace Rml {

float ElementUtilities::GetDensityIndependentPixelRatio(Element* element) {
    Context* context = element ? element->GetContext() : nullptr;
    return context ? context->GetDensityIndependentPixelRatio() : 1.0f;
}

Element* ElementUtilities::GetElementById(Element* root_element, const String& id) {
    return root_element ? root_element->GetElementById(id) : nullptr;
}

void ElementUtilities::GetElementsByTagName(ElementList& elements, Element* root_element, const String& tag) {
    if (root_element) root_element->GetElementsByTagName(elements, tag);
}

void ElementUtilities::GetElementsByClassName(ElementList& elements, Element* root_element, const String& class_name) {
    if (root_element) root_element->GetElementsByClassName(elements, class_name);
}

float ElementUtilities::GetLineHeight(Element* element) { return element ? element->GetLineHeight() : 0.0f; }

}  // namespace Rml
