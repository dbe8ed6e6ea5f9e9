/*
 * Text node element that stores its string and marks paint and layout dirty only when the text
 * really changes.
 */
#include "RmlUi/Core/ElementText.h"

#include "ElementAccess.h"
#include "TextLayout.h"

namespace Rml {

ElementText::ElementText() : Element("#text") {}
ElementText::~ElementText() = default;

void ElementText::SetText(const String& new_text) {
    if (new_text == text) return;
    text = new_text;
    ElementAccess::MarkPaintDirty(this);
    DirtyLayout();
}

}  // namespace Rml
