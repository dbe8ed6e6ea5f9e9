#pragma once
// <progress value="" max="" direction="">: a bar whose non-DOM "fill" child covers value / max
// of the content box. The fill is styled by selectors such as "progress fill".

#include "RmlUi/Core/Element.h"

namespace Rml {

class ElementProgressFill;

class ElementProgress : public Element {
public:
    explicit ElementProgress(const String& tag);
    ~ElementProgress() override;

    // The value clamped to [0, max].
    float GetValue() const;
    // Writes the attribute; the fill follows.
    void SetValue(float value);
    // The max attribute; a value <= 0 counts as 1.
    float GetMax() const;
    void SetMax(float max_value);

    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;

    // The fill's box and its border-box position relative to the progress element's border box,
    // for the current value.
    void GetFillPlacement(Box& box, Vector2f& offset);

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;
    void OnLayout() override;

private:
    void PlaceFill();

    ElementProgressFill* fill_ = nullptr;
};

}  // namespace Rml
