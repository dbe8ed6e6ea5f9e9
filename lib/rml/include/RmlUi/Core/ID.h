/*
 * Both enumerations are stored in one byte and use 0 for Invalid. Their built-in values run
 * contiguously after Invalid. NumDefinedIds ends the built-in range, and identifiers registered at
 * run time start from FirstCustomId, which has the same value. MaxNumIds caps each enumeration at
 * 0xff. The std::hash specialization lets PropertyId key standard unordered containers directly.
 */
#pragma once
// Identifiers of the built-in style properties and shorthands.

#include <cstdint>
#include <functional>

namespace Rml {

// Built-in properties are numbered in declaration order, starting at 1, so inserting a name in the
// middle renumbers every id after it.
enum class PropertyId : uint8_t {
    Invalid = 0,

    MarginTop, MarginRight, MarginBottom, MarginLeft,
    PaddingTop, PaddingRight, PaddingBottom, PaddingLeft,
    BorderTopWidth, BorderRightWidth, BorderBottomWidth, BorderLeftWidth,
    BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor,
    BorderTopLeftRadius, BorderTopRightRadius, BorderBottomRightRadius, BorderBottomLeftRadius,
    Display, Position, Top, Right, Bottom, Left, Float, Clear, BoxSizing, ZIndex,
    Width, MinWidth, MaxWidth, Height, MinHeight, MaxHeight,
    LineHeight, VerticalAlign, OverflowX, OverflowY, Clip, Visibility,
    BackgroundColor, Color, ImageColor, Opacity,
    FontFamily, FontStyle, FontWeight, FontSize,
    TextAlign, TextDecoration, TextTransform, WhiteSpace, WordBreak,
    RowGap, ColumnGap,
    Cursor, Drag, TabIndex, PointerEvents, Focus,
    Perspective, PerspectiveOriginX, PerspectiveOriginY,
    Transform, TransformOriginX, TransformOriginY, TransformOriginZ,
    Transition, Animation, Decorator, FontEffect, FillImage,
    AlignContent, AlignItems, AlignSelf, FlexBasis, FlexDirection, FlexGrow, FlexShrink, FlexWrap, JustifyContent,

    // NumDefinedIds equals the number of built-in properties plus one for Invalid, so it doubles
    // as the size of an array indexed by built-in id.
    NumDefinedIds,
    FirstCustomId = NumDefinedIds,
    MaxNumIds = 0xff,
};

// Shorthands follow the same layout as PropertyId, but in a separate numbering, so a ShorthandId
// and a PropertyId with equal values are unrelated.
enum class ShorthandId : uint8_t {
    Invalid = 0,

    Margin, Padding, BorderWidth, BorderColor,
    BorderTop, BorderRight, BorderBottom, BorderLeft, Border, BorderRadius,
    Overflow, Background, Font, Gap, PerspectiveOrigin, TransformOrigin, Flex, FlexFlow,

    NumDefinedIds,
    FirstCustomId = NumDefinedIds,
    MaxNumIds = 0xff,
};

}  // namespace Rml

// The hash is the id's numeric value itself, so distinct ids always hash differently.
template <>
struct std::hash<Rml::PropertyId> {
    size_t operator()(Rml::PropertyId id) const noexcept { return size_t(id); }
};
