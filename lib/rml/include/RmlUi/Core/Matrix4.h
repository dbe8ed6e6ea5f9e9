/*
 * Sixteen floats, all zero by default. Identity and FromColumnMajor build matrices, the call
 * operator reads or writes one element by row and column, and data exposes the raw array in
 * storage order. Every member is constexpr.
 */
#pragma once
// 4 x 4 float matrix, column-major: row i, column j at index 4j + i.

namespace Rml {

class Matrix4f {
public:
    constexpr Matrix4f() = default;

    static constexpr Matrix4f Identity() {
        Matrix4f m;
        // Index 5i moves down one row and across one column at once, so 0, 5, 10 and 15 are the
        // diagonal.
        for (int i = 0; i < 4; ++i) m.values[5 * i] = 1.0f;
        return m;
    }
    static constexpr Matrix4f FromColumnMajor(const float* v) {
        Matrix4f m;
        // v must hold at least 16 floats, already in column-major order; they are copied
        // unchanged.
        for (int i = 0; i < 16; ++i) m.values[i] = v[i];
        return m;
    }

    constexpr float& operator()(int row, int column) { return values[4 * column + row]; }
    constexpr float operator()(int row, int column) const { return values[4 * column + row]; }
    constexpr const float* data() const { return values; }
    constexpr float* data() { return values; }

    // Exact element-wise float comparison with no tolerance, so a NaN element never compares
    // equal.
    constexpr bool operator==(const Matrix4f& o) const {
        for (int i = 0; i < 16; ++i)
            if (values[i] != o.values[i]) return false;
        return true;
    }

private:
    float values[16] = {};
};

}  // namespace Rml
