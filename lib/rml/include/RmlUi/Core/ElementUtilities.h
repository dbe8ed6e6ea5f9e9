#pragma once
// Helpers on elements.

#include "RmlUi/Core/Types.h"

namespace Rml {

class ElementUtilities {
public:
    // The context's density-independent pixel ratio, or 1 when the element has no context.
    static float GetDensityIndependentPixelRatio(Element* element);
    static Element* GetElementById(Element* root_element, const String& id);
    static void GetElementsByTagName(ElementList& elements, Element* root_element, const String& tag);
    static void GetElementsByClassName(ElementList& elements, Element* root_element, const String& class_name);
    static float GetLineHeight(Element* element);
};

}  // namespace Rml
