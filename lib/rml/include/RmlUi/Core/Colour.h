/*
 * A colour of four channels of one type T, with alpha defaulting to AlphaDefault: Colourb uses
 * bytes where 255 is opaque, and Colourf uses floats where 1 is opaque.
 */
#pragma once
// RGBA colour; Colourb holds straight (not premultiplied) alpha in bytes.

namespace Rml {

template <typename T, int AlphaDefault>
struct Colour {
    T red{};
    T green{};
    T blue{};
    T alpha = T(AlphaDefault);

    constexpr Colour() : red(0), green(0), blue(0), alpha(T(AlphaDefault)) {}
    constexpr explicit Colour(T rgb, T a = T(AlphaDefault)) : red(rgb), green(rgb), blue(rgb), alpha(a) {}
    constexpr Colour(T r, T g, T b, T a = T(AlphaDefault)) : red(r), green(g), blue(b), alpha(a) {}

    constexpr bool operator==(const Colour& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const Colour& o) const { return !(*this == o); }
    // Indices 0, 1 and 2 give red, green and blue; every other index, negative or above 3
    // included, gives alpha.
    constexpr T& operator[](int i) { return i == 0 ? red : i == 1 ? green : i == 2 ? blue : alpha; }
    constexpr const T& operator[](int i) const { return i == 0 ? red : i == 1 ? green : i == 2 ? blue : alpha; }
};

using Colourb = Colour<unsigned char, 255>;
using Colourf = Colour<float, 1>;

}  // namespace Rml
