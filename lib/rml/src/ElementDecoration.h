#pragma once
// Per-element state of the interaction code that rml1's Element keeps behind an opaque pointer:
// the element's decorators with their data, and its running transitions.

#include "RmlUi/Core/Decorator.h"
#include "RmlUi/Core/ID.h"
#include "RmlUi/Core/Property.h"
#include "RmlUi/Core/Tween.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class DecoratorInstancer;

struct ElementTransition {
    PropertyId id;
    Property start;
    Property target;
    Tween tween;
    float duration = 0;
    float elapsed = 0;     // seconds; negative during a delay
    double last_time = 0;  // clock reading at the start or the last advance
};

class ElementDecoration {
public:
    ~ElementDecoration() = default;

    // Decorators
    Variant value;  // the declaration as last instanced, and its file
    String source;
    bool instanced = false;
    float dp_ratio = 0;
    Vector<SharedPtr<Decorator>> decorators;
    Vector<DecoratorDataHandle> data;
    bool data_valid = false;
    Vector2f padding_size{-1, -1};
    Vector2f border_size{-1, -1};
    float opacity = -1;
    Colourb image_color{0, 0, 0, 0};

    // Transitions
    Vector<ElementTransition> transitions;

    void ReleaseData(Element* element);
};

ElementDecoration& GetDecoration(Element* element);

// The built-in "image" decorator's instancer.
DecoratorInstancer* GetImageDecoratorInstancer();
// True for decorators made by that instancer (their drawing only changes with the element).
bool IsImageDecorator(const Decorator* decorator);

}  // namespace Rml
