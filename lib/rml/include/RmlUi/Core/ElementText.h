#pragma once
// A run of text inside an element.

#include "RmlUi/Core/Element.h"

namespace Rml {

struct TextLayout;

class ElementText : public Element {
public:
    ElementText();
    ~ElementText() override;

    void SetText(const String& text);
    const String& GetText() const { return text; }

private:
    friend class ElementAccess;
    String text;
    UniquePtr<TextLayout> text_layout;  // the laid-out lines, made by the inline layout
};

}  // namespace Rml
