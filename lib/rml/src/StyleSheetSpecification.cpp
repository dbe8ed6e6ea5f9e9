// The built-in properties and shorthands of style sheets, with their defaults and parsers.

#include "RmlUi/Core/StyleSheetSpecification.h"

#include "StyleSheetSpecificationInternal.h"

namespace Rml {

namespace {

// Holds the one shared specification: null until CreateStyleSheetSpecification runs, and null
// again after DestroyStyleSheetSpecification.
UniquePtr<PropertySpecification>& Instance() {
    static UniquePtr<PropertySpecification> specification;
    return specification;
}

// Registers the built-in properties, each with its default text, inherited flag, layout flag and
// fixed id, then the shorthands built from them; parsers are chained onto each definition.
void RegisterBuiltins(PropertySpecification& s) {
    using P = PropertyId;
    using S = ShorthandId;
    // Wraps RegisterProperty with the argument order name, default, inherited, forces layout, id,
    // and returns the definition so that AddParser calls can be chained onto it.
    auto reg = [&](const char* name, const char* def, bool inherited, bool layout,
                   PropertyId id) -> PropertyDefinition& {
        return s.RegisterProperty(name, def, inherited, layout, id);
    };

    // Box edges.
    const char* sides[4] = {"top", "right", "bottom", "left"};
    // The four id arrays are parallel to sides, so index 1 pairs "right" with MarginRight,
    // PaddingRight, BorderRightWidth and BorderRightColor.
    const P margins[4] = {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
    const P paddings[4] = {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
    const P widths[4] = {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
    const P colours[4] = {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
    for (int i = 0; i < 4; ++i) {
        // Held as a String so that '+' builds names such as "border-right-width"; each temporary
        // name lives until the end of its registration statement, which covers the c_str call.
        const String side = sides[i];
        // Margins take the keyword auto or the length_percent parser, where padding uses
        // non_negative_length_percent and no keyword.
        reg(("margin-" + side).c_str(), "0px", false, true, margins[i])
            .AddParser("keyword", "auto")
            .AddParser("length_percent");
        reg(("padding-" + side).c_str(), "0px", false, true, paddings[i]).AddParser("non_negative_length_percent");
        // Border widths use a length parser with no percentage and force layout, while the colours
        // registered next do not.
        reg(("border-" + side + "-width").c_str(), "0px", false, true, widths[i]).AddParser("non_negative_length");
        reg(("border-" + side + "-color").c_str(), "black", false, false, colours[i]).AddParser("color");
    }
    // Corner radii are separate properties that do not force layout; the border-radius shorthand
    // below lists them clockwise from top-left.
    reg("border-top-left-radius", "0px", false, false, P::BorderTopLeftRadius).AddParser("non_negative_length");
    reg("border-top-right-radius", "0px", false, false, P::BorderTopRightRadius).AddParser("non_negative_length");
    reg("border-bottom-right-radius", "0px", false, false, P::BorderBottomRightRadius).AddParser("non_negative_length");
    reg("border-bottom-left-radius", "0px", false, false, P::BorderBottomLeftRadius).AddParser("non_negative_length");

    // Each box shorthand names its four sides in top, right, bottom, left order, the same order as
    // the arrays above.
    s.RegisterShorthand("margin", "margin-top, margin-right, margin-bottom, margin-left", ShorthandType::Box,
                        S::Margin);
    s.RegisterShorthand("padding", "padding-top, padding-right, padding-bottom, padding-left", ShorthandType::Box,
                        S::Padding);
    s.RegisterShorthand("border-width", "border-top-width, border-right-width, border-bottom-width, border-left-width",
                        ShorthandType::Box, S::BorderWidth);
    s.RegisterShorthand("border-color", "border-top-color, border-right-color, border-bottom-color, border-left-color",
                        ShorthandType::Box, S::BorderColor);
    // Each side shorthand covers only that side's width and colour.
    s.RegisterShorthand("border-top", "border-top-width, border-top-color", ShorthandType::FallThrough, S::BorderTop);
    s.RegisterShorthand("border-right", "border-right-width, border-right-color", ShorthandType::FallThrough,
                        S::BorderRight);
    s.RegisterShorthand("border-bottom", "border-bottom-width, border-bottom-color", ShorthandType::FallThrough,
                        S::BorderBottom);
    s.RegisterShorthand("border-left", "border-left-width, border-left-color", ShorthandType::FallThrough,
                        S::BorderLeft);
    // border is built from the four side shorthands registered just above, not from the longhand
    // properties.
    s.RegisterShorthand("border", "border-top, border-right, border-bottom, border-left",
                        ShorthandType::RecursiveRepeat, S::Border);
    s.RegisterShorthand(
        "border-radius",
        "border-top-left-radius, border-top-right-radius, border-bottom-right-radius, border-bottom-left-radius",
        ShorthandType::Box, S::BorderRadius);

    // Visual formatting.
    reg("display", "inline", false, true, P::Display)
        .AddParser("keyword",
                   "none, block, inline, inline-block, flex, table, table-row, table-row-group, table-column, "
                   "table-column-group, table-cell");
    reg("position", "static", false, true, P::Position).AddParser("keyword", "static, relative, absolute, fixed");
    // Offsets default to auto and are registered without the layout flag, unlike width and height.
    reg("top", "auto", false, false, P::Top).AddParser("keyword", "auto").AddParser("length_percent");
    reg("right", "auto", false, false, P::Right).AddParser("keyword", "auto").AddParser("length_percent");
    reg("bottom", "auto", false, false, P::Bottom).AddParser("keyword", "auto").AddParser("length_percent");
    reg("left", "auto", false, false, P::Left).AddParser("keyword", "auto").AddParser("length_percent");
    reg("float", "none", false, true, P::Float).AddParser("keyword", "none, left, right");
    reg("clear", "none", false, true, P::Clear).AddParser("keyword", "none, left, right, both");
    reg("box-sizing", "content-box", false, true, P::BoxSizing).AddParser("keyword", "content-box, border-box");
    // Either the keyword auto or a plain number.
    reg("z-index", "auto", false, false, P::ZIndex).AddParser("keyword", "auto").AddParser("number");
    // Sizes use the non-negative parser; the min sizes default to 0px and the max sizes to the
    // keyword none.
    reg("width", "auto", false, true, P::Width).AddParser("keyword", "auto").AddParser("non_negative_length_percent");
    reg("min-width", "0px", false, true, P::MinWidth).AddParser("non_negative_length_percent");
    reg("max-width", "none", false, true, P::MaxWidth)
        .AddParser("keyword", "none")
        .AddParser("non_negative_length_percent");
    reg("height", "auto", false, true, P::Height).AddParser("keyword", "auto").AddParser("non_negative_length_percent");
    reg("min-height", "0px", false, true, P::MinHeight).AddParser("non_negative_length_percent");
    reg("max-height", "none", false, true, P::MaxHeight)
        .AddParser("keyword", "none")
        .AddParser("non_negative_length_percent");
    // Inherited, with the unitless number 1.2 as default; its parser also takes lengths and
    // percentages.
    reg("line-height", "1.2", true, true, P::LineHeight).AddParser("non_negative_number_length_percent");
    // Accepts one of the listed keywords or a length or percentage.
    reg("vertical-align", "baseline", false, true, P::VerticalAlign)
        .AddParser("keyword", "baseline, middle, sub, super, text-top, text-bottom, top, bottom")
        .AddParser("length_percent");
    reg("overflow-x", "visible", false, true, P::OverflowX).AddParser("keyword", "visible, hidden, auto, scroll");
    reg("overflow-y", "visible", false, true, P::OverflowY).AddParser("keyword", "visible, hidden, auto, scroll");
    // overflow is a Replicate shorthand over x and y, and gap below is the same kind over the row
    // and column gaps.
    s.RegisterShorthand("overflow", "overflow-x, overflow-y", ShorthandType::Replicate, S::Overflow);
    // clip is inherited and takes auto, none, always or a number.
    reg("clip", "auto", true, false, P::Clip).AddParser("keyword", "auto, none, always").AddParser("number");
    reg("visibility", "visible", false, false, P::Visibility).AddParser("keyword", "visible, hidden");

    // Colours and effects.
    reg("background-color", "transparent", false, false, P::BackgroundColor).AddParser("color");
    // background covers only background-color.
    s.RegisterShorthand("background", "background-color", ShorthandType::FallThrough, S::Background);
    // Text colour is inherited with default white; image-color has the same default but is not
    // inherited.
    reg("color", "white", true, false, P::Color).AddParser("color");
    reg("image-color", "white", false, false, P::ImageColor).AddParser("color");
    // opacity is inherited, with default 1.
    reg("opacity", "1", true, false, P::Opacity).AddParser("number");

    // Fonts and text.
    reg("font-family", "", true, true, P::FontFamily).AddParser("string");
    // Every font property, font-family with its empty default included, is inherited and forces
    // layout.
    reg("font-style", "normal", true, true, P::FontStyle).AddParser("keyword", "normal, italic");
    reg("font-weight", "normal", true, true, P::FontWeight).AddParser("keyword", "normal, bold").AddParser("number");
    // Inherited, with 12px as the default size.
    reg("font-size", "12px", true, true, P::FontSize).AddParser("non_negative_length_percent");
    // font lists style, weight, size and family in that order.
    s.RegisterShorthand("font", "font-style, font-weight, font-size, font-family", ShorthandType::FallThrough, S::Font);
    reg("text-align", "left", true, true, P::TextAlign).AddParser("keyword", "left, right, center, justify");
    reg("text-decoration", "none", true, false, P::TextDecoration)
        .AddParser("keyword", "none, underline, overline, line-through");
    reg("text-transform", "none", true, true, P::TextTransform)
        .AddParser("keyword", "none, capitalize, uppercase, lowercase");
    reg("white-space", "normal", true, true, P::WhiteSpace)
        .AddParser("keyword", "normal, pre, nowrap, pre-wrap, pre-line");
    reg("word-break", "normal", true, true, P::WordBreak).AddParser("keyword", "normal, break-all, break-word");
    reg("row-gap", "0px", false, true, P::RowGap).AddParser("non_negative_length_percent");
    reg("column-gap", "0px", false, true, P::ColumnGap).AddParser("non_negative_length_percent");
    s.RegisterShorthand("gap", "row-gap, column-gap", ShorthandType::Replicate, S::Gap);

    // Interaction.
    reg("cursor", "", true, false, P::Cursor).AddParser("string");
    // cursor, pointer-events and focus are inherited; drag and tab-index are not, so each of those
    // two must be set on the element itself.
    reg("drag", "none", false, false, P::Drag).AddParser("keyword", "none, drag, drag-drop, block, clone");
    reg("tab-index", "none", false, false, P::TabIndex).AddParser("keyword", "none, auto");
    reg("pointer-events", "auto", true, false, P::PointerEvents).AddParser("keyword", "none, auto");
    reg("focus", "auto", true, false, P::Focus).AddParser("keyword", "none, auto");

    // Transforms, animation and decoration: kept as text for the code that interprets them.
    reg("perspective", "none", false, false, P::Perspective)
        .AddParser("keyword", "none")
        .AddParser("non_negative_length");
    // Origins default to 50% on x and y and accept only the side keywords of their own axis, so
    // left is valid for x but not for y.
    reg("perspective-origin-x", "50%", false, false, P::PerspectiveOriginX)
        .AddParser("keyword", "left, center, right")
        .AddParser("length_percent");
    reg("perspective-origin-y", "50%", false, false, P::PerspectiveOriginY)
        .AddParser("keyword", "top, center, bottom")
        .AddParser("length_percent");
    s.RegisterShorthand("perspective-origin", "perspective-origin-x, perspective-origin-y", ShorthandType::FallThrough,
                        S::PerspectiveOrigin);
    // transform, transition, animation and decorator each use a parser of the same name, and
    // font-effect uses font_effect.
    reg("transform", "none", false, false, P::Transform).AddParser("transform");
    reg("transform-origin-x", "50%", false, false, P::TransformOriginX)
        .AddParser("keyword", "left, center, right")
        .AddParser("length_percent");
    reg("transform-origin-y", "50%", false, false, P::TransformOriginY)
        .AddParser("keyword", "top, center, bottom")
        .AddParser("length_percent");
    // Unlike x and y, z defaults to 0px and takes a length only, with no keyword or percentage.
    reg("transform-origin-z", "0px", false, false, P::TransformOriginZ).AddParser("length");
    s.RegisterShorthand("transform-origin", "transform-origin-x, transform-origin-y, transform-origin-z",
                        ShorthandType::FallThrough, S::TransformOrigin);
    // Among the transform, animation and decoration properties only font-effect is inherited, and
    // none of them forces layout.
    reg("transition", "none", false, false, P::Transition).AddParser("transition");
    reg("animation", "none", false, false, P::Animation).AddParser("animation");
    reg("decorator", "none", false, false, P::Decorator).AddParser("decorator");
    reg("font-effect", "none", true, false, P::FontEffect).AddParser("font_effect");
    // fill-image is free text with an empty default.
    reg("fill-image", "", false, false, P::FillImage).AddParser("string");

    // Flexible boxes.
    reg("align-content", "stretch", false, true, P::AlignContent)
        .AddParser("keyword", "flex-start, flex-end, center, space-between, space-around, stretch");
    // align-content and align-items default to stretch, while align-self defaults to auto.
    reg("align-items", "stretch", false, true, P::AlignItems)
        .AddParser("keyword", "flex-start, flex-end, center, baseline, stretch");
    reg("align-self", "auto", false, true, P::AlignSelf)
        .AddParser("keyword", "auto, flex-start, flex-end, center, baseline, stretch");
    reg("flex-basis", "auto", false, true, P::FlexBasis)
        .AddParser("keyword", "auto")
        .AddParser("non_negative_length_percent");
    reg("flex-direction", "row", false, true, P::FlexDirection)
        .AddParser("keyword", "row, row-reverse, column, column-reverse");
    // flex-grow defaults to 0 and flex-shrink to 1, both parsed as non-negative numbers.
    reg("flex-grow", "0", false, true, P::FlexGrow).AddParser("non_negative_number");
    reg("flex-shrink", "1", false, true, P::FlexShrink).AddParser("non_negative_number");
    reg("flex-wrap", "nowrap", false, true, P::FlexWrap).AddParser("keyword", "nowrap, wrap, wrap-reverse");
    reg("justify-content", "flex-start", false, true, P::JustifyContent)
        .AddParser("keyword", "flex-start, flex-end, center, space-between, space-around");
    // flex lists grow, shrink and basis in that order; flex-flow uses its own FlexFlow type over
    // direction and wrap.
    s.RegisterShorthand("flex", "flex-grow, flex-shrink, flex-basis", ShorthandType::FallThrough, S::Flex);
    s.RegisterShorthand("flex-flow", "flex-direction, flex-wrap", ShorthandType::FlexFlow, S::FlexFlow);
}

}  // namespace

// Does nothing when the instance already exists, so calling it again keeps any properties
// registered since then.
void CreateStyleSheetSpecification() {
    auto& instance = Instance();
    if (instance) return;
    // The specification is constructed with the built-in property and shorthand counts plus 16 and
    // 8.
    instance = MakeUnique<PropertySpecification>(size_t(PropertyId::NumDefinedIds) + 16,
                                                 size_t(ShorthandId::NumDefinedIds) + 8);
    // Built-ins are registered right after creation; custom registrations go through Get, which
    // creates the instance first, so they always come after this.
    RegisterBuiltins(*instance);
}

// Resetting drops custom registrations too; the next Get builds a fresh instance that holds only
// the built-ins.
void DestroyStyleSheetSpecification() { Instance().reset(); }

// Every static accessor below goes through here, so the first call to any of them creates the
// instance.
PropertySpecification& StyleSheetSpecification::Get() {
    // Usable before Initialise too (custom properties may be registered early).
    CreateStyleSheetSpecification();
    return *Instance();
}

// Registers without a fixed id, unlike the built-ins, which pass one through reg.
PropertyDefinition& StyleSheetSpecification::RegisterProperty(const String& property_name, const String& default_value,
                                                              bool inherited, bool forces_layout) {
    return Get().RegisterProperty(property_name, default_value, inherited, forces_layout);
}

const PropertyDefinition* StyleSheetSpecification::GetProperty(const String& property_name) {
    return Get().GetProperty(property_name);
}
const PropertyDefinition* StyleSheetSpecification::GetProperty(PropertyId id) { return Get().GetProperty(id); }
PropertyId StyleSheetSpecification::GetPropertyId(const String& property_name) {
    return Get().GetPropertyId(property_name);
}
String StyleSheetSpecification::GetPropertyName(PropertyId id) { return Get().GetPropertyName(id); }
const PropertyIdSet& StyleSheetSpecification::GetRegisteredProperties() { return Get().GetRegisteredProperties(); }
const PropertyIdSet& StyleSheetSpecification::GetRegisteredInheritedProperties() {
    return Get().GetRegisteredInheritedProperties();
}
const PropertyIdSet& StyleSheetSpecification::GetRegisteredPropertiesForcingLayout() {
    return Get().GetRegisteredPropertiesForcingLayout();
}
ShorthandId StyleSheetSpecification::RegisterShorthand(const String& shorthand_name, const String& property_names,
                                                       ShorthandType type) {
    return Get().RegisterShorthand(shorthand_name, property_names, type);
}
ShorthandId StyleSheetSpecification::GetShorthandId(const String& shorthand_name) {
    return Get().GetShorthandId(shorthand_name);
}

// Called by the style sheet parser once per declaration; a shorthand name may fill several entries
// of dictionary.
bool StyleSheetSpecification::ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& property_name,
                                                       const String& property_value) {
    return Get().ParsePropertyDeclaration(dictionary, property_name, property_value);
}

}  // namespace Rml
