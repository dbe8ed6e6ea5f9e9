#pragma once
// The range that every length is kept in once resolved to pixels, so that no box reaches infinity
// however large the numbers of a style sheet are. Browsers keep layout lengths in about the same
// range (2^25 px).

namespace Rml {

constexpr float max_length = 33554432.0f;

// The length limited to [-max_length, max_length]; a NaN becomes 0.
inline float ClampLength(float v) {
    if (v >= -max_length && v <= max_length) return v;
    return v > 0 ? max_length : v < 0 ? -max_length : 0.0f;
}

}  // namespace Rml
