/*
 * Implements a progress bar whose single fill child is sized and placed here instead of by the
 * layout engine. The value and max attributes give a fraction, and the direction attribute picks
 * the edge the fill grows from. The fill's own margin, border and padding are resolved against the
 * bar's content width. Placement is redone after each layout and whenever value, max or direction
 * changes.
 */
#include "RmlUi/Core/ElementProgress.h"

#include <algorithm>

#include "ElementAccess.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

// The fill child: a plain element whose box the progress element sets.
class ElementProgressFill final : public Element {
public:
    ElementProgressFill() : Element("fill") {}
    void Place(const Box& new_box, Vector2f absolute_border_position) {
        auto& e = ElementAccess::Of(this);
        // Returns early when nothing moved and the fill is already in the layout, so an unchanged
        // bar causes no repaint.
        if (e.box == new_box && e.absolute_position == absolute_border_position && e.in_layout) return;
        e.box = new_box;
        e.absolute_position = absolute_border_position;
        // Entering the layout updates the document's painting order before the paint is marked
        // dirty.
        ElementAccess::SetInLayout(this, true);
        ElementAccess::MarkPaintDirty(this);
    }
};

namespace {
float Resolve(const Style::LengthPercentage& v, float reference) {
    return v.type == Style::LengthPercentage::Percentage ? v.value * reference * 0.01f : v.value;
}
// Auto resolves to zero here.
float Resolve(const Style::LengthPercentageAuto& v, float reference) {
    switch (v.type) {
        case Style::LengthPercentageAuto::Length:
            return v.value;
        case Style::LengthPercentageAuto::Percentage:
            return v.value * reference * 0.01f;
        case Style::LengthPercentageAuto::Auto:
            return 0.f;
    }
    return 0.f;
}
}  // namespace

ElementProgress::ElementProgress(const String& tag_name) : Element(tag_name) {
    auto fill = MakeUnique<ElementProgressFill>();
    // Non-owning pointer; the child is owned by the element tree after AppendChild.
    fill_ = fill.get();
    AppendChild(std::move(fill), false);
}

ElementProgress::~ElementProgress() = default;

float ElementProgress::GetMax() const {
    const float max_value = GetAttribute<float>("max", 1.f);
    // A missing, zero or negative max falls back to 1, so the division in GetFillPlacement never
    // divides by zero.
    return max_value > 0.f ? max_value : 1.f;
}

void ElementProgress::SetMax(float max_value) { SetAttribute("max", max_value); }

float ElementProgress::GetValue() const {
    const float value = GetAttribute<float>("value", 0.f);
    // Values below zero or above max are clamped, so the fraction stays within 0 to 1.
    return std::clamp(value, 0.f, GetMax());
}

void ElementProgress::SetValue(float value) { SetAttribute("value", value); }

bool ElementProgress::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) {
    // A default size of 256 by 16 pixels, with height over width as the ratio.
    dimensions = {256.f, 16.f};
    ratio = 16.f / 256.f;
    return true;
}

void ElementProgress::GetFillPlacement(Box& fill_box, Vector2f& offset) {
    const Box& own = GetBox();
    const Vector2f content = own.GetSize();
    const auto& cv = fill_->GetComputedValues();
    const float w = content.x;
    // Every edge, the vertical ones too, takes its percentage of the bar's content width.
    const float margin[4] = {Resolve(cv.margin_top(), w), Resolve(cv.margin_right(), w), Resolve(cv.margin_bottom(), w),
                             Resolve(cv.margin_left(), w)};
    const float padding[4] = {Resolve(cv.padding_top(), w), Resolve(cv.padding_right(), w),
                              Resolve(cv.padding_bottom(), w), Resolve(cv.padding_left(), w)};
    const float border[4] = {cv.border_top_width(), cv.border_right_width(), cv.border_bottom_width(),
                             cv.border_left_width()};
    fill_box = Box();
    for (int e = 0; e < 4; ++e) {
        fill_box.SetEdge(Box::MARGIN, Box::Edge(e), margin[e]);
        fill_box.SetEdge(Box::BORDER, Box::Edge(e), border[e]);
        fill_box.SetEdge(Box::PADDING, Box::Edge(e), padding[e]);
    }
    Vector2f full = content - Vector2f(margin[1] + margin[3] + border[1] + border[3] + padding[1] + padding[3],
                                       margin[0] + margin[2] + border[0] + border[2] + padding[0] + padding[2]);
    // Edges wider than the content give a zero fill size instead of a negative one.
    full.x = std::max(full.x, 0.f);
    full.y = std::max(full.y, 0.f);
    const float fraction = GetValue() / GetMax();
    offset = own.GetPosition(Box::CONTENT) + Vector2f(margin[3], margin[0]);

    const String direction = StringUtilities::ToLower(GetAttribute<String>("direction", "right"));
    Vector2f size = full;
    // Example: content 200x20, 2px margins, 1px borders and no padding give full 194x14. Value
    // 0.25 of max 1 makes the fill 48.5 wide, and "left" moves its offset right by 145.5.
    if (direction == "left") {
        size.x = full.x * fraction;
        offset.x += full.x - size.x;
    } else if (direction == "top") {
        size.y = full.y * fraction;
        offset.y += full.y - size.y;
    } else if (direction == "bottom") {
        size.y = full.y * fraction;
    } else if (direction == "clockwise" || direction == "counter-clockwise") {
        // The circular forms keep the fill whole; only fill-image sweeps, which this engine does not draw.
    } else {
        // Any other direction, "right" included, grows from the left edge.
        size.x = full.x * fraction;
    }
    fill_box.SetContent(size);
}

void ElementProgress::PlaceFill() {
    Box fill_box;
    Vector2f offset;
    GetFillPlacement(fill_box, offset);
    // The fill's absolute position is the bar's border-box offset plus the content-relative
    // offset.
    fill_->Place(fill_box, GetAbsoluteOffset(Box::BORDER) + offset);
}

void ElementProgress::OnAttributeChange(const ElementAttributes& changed_attributes) {
    Element::OnAttributeChange(changed_attributes);
    if (changed_attributes.count("value") || changed_attributes.count("max") || changed_attributes.count("direction"))
        PlaceFill();
}

void ElementProgress::OnLayout() { PlaceFill(); }

}  // namespace Rml
