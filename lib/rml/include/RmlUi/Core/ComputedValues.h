/*
 * Holds one element's resolved style as plain values. Small structs pair a type tag with a float
 * for properties that may be a length, a percentage, auto or none, and scoped enums with narrow
 * underlying types hold the keyword properties. ComputedValuesData lists the fields with their
 * starting values, so a default-constructed object is already a complete style. ComputedValues
 * wraps it in the public member d and offers getters, mostly returning copies. Equality is defined
 * field by field down through every nested type, so two whole styles can be compared with one ==.
 */
#pragma once
// The computed style of one element: every property resolved to its final value (lengths in px
// where they do not depend on the containing block).

#include <cstdint>

#include "RmlUi/Core/Types.h"

namespace Rml {
namespace Style {

// When type is Length, value is a resolved length; when Percentage, it is a percentage that
// depends on the containing block and so is kept unresolved.
struct LengthPercentage {
    enum Type : uint8_t { Length, Percentage };
    constexpr LengthPercentage() = default;
    constexpr LengthPercentage(Type type_, float value_) : type(type_), value(value_) {}
    Type type = Length;
    float value = 0;
    // Type and value are both compared, so a Length of 0 and a Percentage of 0 are unequal even
    // though both may come to 0 px.
    bool operator==(const LengthPercentage& o) const { return type == o.type && value == o.value; }
};

struct LengthPercentageAuto {
    enum Type : uint8_t { Auto, Length, Percentage };
    constexpr LengthPercentageAuto() = default;
    // Not explicit and value defaults to 0, so a bare Type converts:
    // margin_top{LengthPercentageAuto::Length} below yields a Length of 0, while default
    // construction yields Auto.
    constexpr LengthPercentageAuto(Type type_, float value_ = 0) : type(type_), value(value_) {}
    Type type = Auto;
    float value = 0;
    bool operator==(const LengthPercentageAuto& o) const { return type == o.type && value == o.value; }
};

// max-width / max-height: None or a length/percentage.
struct MaxSize {
    // No constructors, so a default MaxSize is None with value 0; other values are set field by
    // field or by aggregate initialisation.
    enum Type : uint8_t { None, Length, Percentage };
    Type type = None;
    float value = 0;
    bool operator==(const MaxSize& o) const { return type == o.type && value == o.value; }
};

struct LineHeight {
    // 14.4 px, the default font_size of 12 px times the default factor 1.2 held in inherit_value,
    // so the three defaults agree with each other.
    float value = 12.0f * 1.2f;  // px
    enum InheritType : uint8_t { Number, Length } inherit_type = Number;
    float inherit_value = 1.2f;  // the factor, when inherit_type is Number
    // All three fields count, so two equal pixel heights recorded with different inherit types or
    // factors compare unequal.
    bool operator==(const LineHeight& o) const {
        return value == o.value && inherit_type == o.inherit_type && inherit_value == o.inherit_value;
    }
};

struct ZIndex {
    enum Type : uint8_t { Auto, Number };
    Type type = Auto;
    float value = 0;
    bool operator==(const ZIndex& o) const { return type == o.type && value == o.value; }
};

enum class Display : uint8_t {
    None,
    Block,
    Inline,
    InlineBlock,
    Flex,
    Table,
    TableRow,
    TableRowGroup,
    TableColumn,
    TableColumnGroup,
    TableCell
};
enum class Position : uint8_t { Static, Relative, Absolute, Fixed };
enum class Float : uint8_t { None, Left, Right };
enum class Clear : uint8_t { None, Left, Right, Both };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class Overflow : uint8_t { Visible, Hidden, Auto, Scroll };
enum class Visibility : uint8_t { Visible, Hidden };
enum class FontStyle : uint8_t { Normal, Italic };
// Values are CSS numeric weights, and 700 exceeds 255, so the underlying type must be 16-bit. Auto
// is 0, outside the CSS range; Core's LoadFontFace takes it to mean the weight comes from the
// face.
enum class FontWeight : uint16_t { Auto = 0, Normal = 400, Bold = 700 };
enum class TextAlign : uint8_t { Left, Right, Center, Justify };
enum class TextDecoration : uint8_t { None, Underline, Overline, LineThrough };
enum class TextTransform : uint8_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : uint8_t { Normal, Pre, Nowrap, Prewrap, Preline };
enum class WordBreak : uint8_t { Normal, BreakAll, BreakWord };
// Length is the one member whose offset is held apart, in
// ComputedValuesData::vertical_align_length.
enum class VerticalAlign : uint8_t { Baseline, Middle, Sub, Super, TextTop, TextBottom, Top, Bottom, Length };
enum class Drag : uint8_t { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : uint8_t { None, Auto };
enum class Focus : uint8_t { None, Auto };
enum class PointerEvents : uint8_t { None, Auto };
enum class FlexDirection : uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : uint8_t { Nowrap, Wrap, WrapReverse };
enum class JustifyContent : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround };
enum class AlignItems : uint8_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignContent : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, Stretch };
enum class AlignSelf : uint8_t { Auto, FlexStart, FlexEnd, Center, Baseline, Stretch };

// Field storage; the engine fills it, everyone else reads it through ComputedValues' accessors.
struct ComputedValuesData {
    // Each field starts at a default, so a default-constructed object is a full style; display
    // starts as Inline.
    Display display = Display::Inline;
    Position position = Position::Static;
    Float float_ = Float::None;
    Clear clear = Clear::None;
    BoxSizing box_sizing = BoxSizing::ContentBox;
    ZIndex z_index;

    // Margins start as a Length of 0, whereas the offsets and width and height below start as Auto
    // through LengthPercentageAuto's default constructor.
    LengthPercentageAuto margin_top{LengthPercentageAuto::Length}, margin_right{LengthPercentageAuto::Length},
        margin_bottom{LengthPercentageAuto::Length}, margin_left{LengthPercentageAuto::Length};
    // Default construction makes each padding a Length of 0.
    LengthPercentage padding_top, padding_right, padding_bottom, padding_left;
    float border_top_width = 0, border_right_width = 0, border_bottom_width = 0, border_left_width = 0;
    // Border colours start as opaque black (alpha 255), while the widths above start at 0.
    Colourb border_top_color{0, 0, 0, 255}, border_right_color{0, 0, 0, 255}, border_bottom_color{0, 0, 0, 255},
        border_left_color{0, 0, 0, 255};
    float border_top_left_radius = 0, border_top_right_radius = 0, border_bottom_right_radius = 0,
          border_bottom_left_radius = 0;

    LengthPercentageAuto top, right, bottom, left;
    LengthPercentageAuto width, height;
    // Minimums start as a Length of 0 and maximums as None.
    LengthPercentage min_width, min_height;
    MaxSize max_width, max_height;

    LineHeight line_height;
    VerticalAlign vertical_align = VerticalAlign::Baseline;
    // Paired with VerticalAlign::Length; the enum holds no offset, so it is kept in this separate
    // float.
    float vertical_align_length = 0;
    Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
    Visibility visibility = Visibility::Visible;

    // Background starts fully transparent (alpha 0); text and image colours start opaque white
    // (alpha 255).
    Colourb background_color{0, 0, 0, 0};
    Colourb color{255, 255, 255, 255};
    Colourb image_color{255, 255, 255, 255};
    // 1 is fully opaque.
    float opacity = 1;

    String font_family;
    FontStyle font_style = FontStyle::Normal;
    FontWeight font_weight = FontWeight::Normal;
    // In px; line_height's default value of 14.4 is derived from this 12.
    float font_size = 12;

    TextAlign text_align = TextAlign::Left;
    TextDecoration text_decoration = TextDecoration::None;
    TextTransform text_transform = TextTransform::None;
    WhiteSpace white_space = WhiteSpace::Normal;
    WordBreak word_break = WordBreak::Normal;

    // Both gaps start as a Length of 0.
    LengthPercentage row_gap, column_gap;

    String cursor;
    Drag drag = Drag::None;
    TabIndex tab_index = TabIndex::None;
    Focus focus = Focus::Auto;
    PointerEvents pointer_events = PointerEvents::Auto;

    // Content and items start as Stretch; align_self starts Auto, which in CSS defers to the
    // container's align_items.
    AlignContent align_content = AlignContent::Stretch;
    AlignItems align_items = AlignItems::Stretch;
    AlignSelf align_self = AlignSelf::Auto;
    // flex_basis starts Auto; with flex_grow 0 and flex_shrink 1 an item may shrink but not grow,
    // as in CSS.
    LengthPercentageAuto flex_basis;
    FlexDirection flex_direction = FlexDirection::Row;
    float flex_grow = 0;
    float flex_shrink = 1;
    FlexWrap flex_wrap = FlexWrap::Nowrap;
    JustifyContent justify_content = JustifyContent::FlexStart;

    bool has_decorator = false;

    // Defaulted, so members are compared in declaration order with their own ==. That is why
    // LengthPercentage, MaxSize, LineHeight, ZIndex and Colour each define one; adding a field
    // whose type has no == makes this operator deleted.
    bool operator==(const ComputedValuesData&) const = default;
};

// A read-only view over d. Each getter copies a small value out, except font_family and cursor,
// which return references into d that stay valid while this object lives.
class ComputedValues {
public:
    Display display() const { return d.display; }
    Position position() const { return d.position; }
    Float float_() const { return d.float_; }
    Clear clear() const { return d.clear; }
    BoxSizing box_sizing() const { return d.box_sizing; }
    ZIndex z_index() const { return d.z_index; }

    LengthPercentageAuto margin_top() const { return d.margin_top; }
    LengthPercentageAuto margin_right() const { return d.margin_right; }
    LengthPercentageAuto margin_bottom() const { return d.margin_bottom; }
    LengthPercentageAuto margin_left() const { return d.margin_left; }
    LengthPercentage padding_top() const { return d.padding_top; }
    LengthPercentage padding_right() const { return d.padding_right; }
    LengthPercentage padding_bottom() const { return d.padding_bottom; }
    LengthPercentage padding_left() const { return d.padding_left; }
    float border_top_width() const { return d.border_top_width; }
    float border_right_width() const { return d.border_right_width; }
    float border_bottom_width() const { return d.border_bottom_width; }
    float border_left_width() const { return d.border_left_width; }
    Colourb border_top_color() const { return d.border_top_color; }
    Colourb border_right_color() const { return d.border_right_color; }
    Colourb border_bottom_color() const { return d.border_bottom_color; }
    Colourb border_left_color() const { return d.border_left_color; }
    float border_top_left_radius() const { return d.border_top_left_radius; }
    float border_top_right_radius() const { return d.border_top_right_radius; }
    float border_bottom_right_radius() const { return d.border_bottom_right_radius; }
    float border_bottom_left_radius() const { return d.border_bottom_left_radius; }

    LengthPercentageAuto top() const { return d.top; }
    LengthPercentageAuto right() const { return d.right; }
    LengthPercentageAuto bottom() const { return d.bottom; }
    LengthPercentageAuto left() const { return d.left; }
    LengthPercentageAuto width() const { return d.width; }
    LengthPercentageAuto height() const { return d.height; }
    LengthPercentage min_width() const { return d.min_width; }
    LengthPercentage min_height() const { return d.min_height; }
    MaxSize max_width() const { return d.max_width; }
    MaxSize max_height() const { return d.max_height; }

    LineHeight line_height() const { return d.line_height; }
    VerticalAlign vertical_align() const { return d.vertical_align; }
    Overflow overflow_x() const { return d.overflow_x; }
    Overflow overflow_y() const { return d.overflow_y; }
    Visibility visibility() const { return d.visibility; }

    Colourb background_color() const { return d.background_color; }
    Colourb color() const { return d.color; }
    Colourb image_color() const { return d.image_color; }
    float opacity() const { return d.opacity; }

    const String& font_family() const { return d.font_family; }
    FontStyle font_style() const { return d.font_style; }
    FontWeight font_weight() const { return d.font_weight; }
    float font_size() const { return d.font_size; }

    TextAlign text_align() const { return d.text_align; }
    TextDecoration text_decoration() const { return d.text_decoration; }
    TextTransform text_transform() const { return d.text_transform; }
    WhiteSpace white_space() const { return d.white_space; }
    WordBreak word_break() const { return d.word_break; }

    LengthPercentage row_gap() const { return d.row_gap; }
    LengthPercentage column_gap() const { return d.column_gap; }

    const String& cursor() const { return d.cursor; }
    Drag drag() const { return d.drag; }
    TabIndex tab_index() const { return d.tab_index; }
    Focus focus() const { return d.focus; }
    PointerEvents pointer_events() const { return d.pointer_events; }

    AlignContent align_content() const { return d.align_content; }
    AlignItems align_items() const { return d.align_items; }
    AlignSelf align_self() const { return d.align_self; }
    LengthPercentageAuto flex_basis() const { return d.flex_basis; }
    FlexDirection flex_direction() const { return d.flex_direction; }
    float flex_grow() const { return d.flex_grow; }
    float flex_shrink() const { return d.flex_shrink; }
    FlexWrap flex_wrap() const { return d.flex_wrap; }
    JustifyContent justify_content() const { return d.justify_content; }

    // Only a flag; no decorator data is kept in this class.
    bool has_decorator() const { return d.has_decorator; }

    // Written by the engine's style computation only.
    ComputedValuesData d;
};

}  // namespace Style
}  // namespace Rml
