#pragma once
// Numeric helpers.

#include <cmath>

#include "RmlUi/Core/Types.h"

namespace Rml {
namespace Math {

template <typename T>
inline T Max(T a, T b) {
    return a > b ? a : b;
}
template <typename T>
inline T Min(T a, T b) {
    return a < b ? a : b;
}
template <typename T>
inline T Clamp(T value, T lo, T hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}
template <typename T>
inline T Absolute(T value) {
    return value < 0 ? -value : value;
}

// Nearest integer, halves away from zero.
inline float Round(float value) { return std::round(value); }
inline Vector2f Round(Vector2f value) { return {std::round(value.x), std::round(value.y)}; }
inline float RoundFloat(float value) { return std::round(value); }
inline float RoundUpFloat(float value) { return std::ceil(value); }
inline float RoundDownFloat(float value) { return std::floor(value); }
inline int RoundToInteger(float value) { return int(std::round(value)); }
inline int RoundUpToInteger(float value) { return int(std::ceil(value)); }
inline int RoundDownToInteger(float value) { return int(std::floor(value)); }

// Rounds the start and the far edge separately, then recomputes the size from them.
inline void SnapToPixelGrid(Vector2f& offset, Vector2f& size) {
    const Vector2f end = Round(offset + size);
    offset = Round(offset);
    size = end - offset;
}
// Floors the start and ceils the far edge.
inline void ExpandToPixelGrid(Vector2f& offset, Vector2f& size) {
    const Vector2f end = {std::ceil(offset.x + size.x), std::ceil(offset.y + size.y)};
    offset = {std::floor(offset.x), std::floor(offset.y)};
    size = end - offset;
}

}  // namespace Math
}  // namespace Rml
