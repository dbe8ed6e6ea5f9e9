/*
 * A value type holding two components of type T, with component-wise arithmetic and comparison,
 * index access, rounding, dot product and length, and an explicit conversion between element
 * types. Vector2f and Vector2i are its float and int forms.
 */
#pragma once
// Two-component vector.

#include <cmath>

namespace Rml {

template <typename T>
struct Vector2 {
    T x{};
    T y{};

    constexpr Vector2() = default;
    constexpr explicit Vector2(T v) : x(v), y(v) {}
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
    constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vector2& operator/=(T s) {
        x /= s;
        y /= s;
        return *this;
    }
    // Exact comparison with no tolerance, so float vectors that differ only by rounding error
    // compare unequal.
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }
    // Index 0 selects x and any other index selects y, so 1, 2 and -1 all give y.
    constexpr T& operator[](int i) { return i == 0 ? x : y; }
    constexpr const T& operator[](int i) const { return i == 0 ? x : y; }

    // Each component rounded to the nearest integer, halves away from zero.
    Vector2 Round() const { return {T(std::round(x)), T(std::round(y))}; }
    T DotProduct(const Vector2& o) const { return x * o.x + y * o.y; }
    T SquaredMagnitude() const { return x * x + y * y; }
    // For integer T the square root is truncated by the conversion back to T. For example, (3,4)
    // gives 5, but (1,1) gives 1 rather than 1.414.
    T Magnitude() const { return T(std::sqrt(SquaredMagnitude())); }

    template <typename U>
    constexpr explicit operator Vector2<U>() const {
        return {U(x), U(y)};
    }
};

// Lets the scalar stand on the left, as in 2.f * v. T is deduced from both arguments, so the
// scalar must already have the vector's element type.
template <typename T>
constexpr Vector2<T> operator*(T s, const Vector2<T>& v) {
    return v * s;
}

using Vector2f = Vector2<float>;
using Vector2i = Vector2<int>;

}  // namespace Rml
