#pragma once
// A value of one of a few simple types: attributes, event parameters, property values, data values.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <variant>

#include "RmlUi/Core/Types.h"

namespace Rml {

class Variant {
public:
    enum Type {
        NONE = '-',
        BOOL = 'B',
        BYTE = 'b',
        CHAR = 'c',
        FLOAT = 'f',
        DOUBLE = 'd',
        INT = 'i',
        INT64 = 'I',
        UINT = 'u',
        UINT64 = 'U',
        STRING = 's',
        VECTOR2 = '2',
        COLOURB = 'g',
        VOIDPTR = '*',
    };

    Variant() = default;
    Variant(bool v) : data(v) {}
    Variant(byte v) : data(v) {}
    Variant(char v) : data(v) {}
    Variant(float v) : data(v) {}
    Variant(double v) : data(v) {}
    Variant(int v) : data(v) {}
    Variant(long v) : data(int64_t(v)) {}
    Variant(long long v) : data(int64_t(v)) {}
    Variant(unsigned v) : data(v) {}
    Variant(unsigned long v) : data(uint64_t(v)) {}
    Variant(unsigned long long v) : data(uint64_t(v)) {}
    Variant(short v) : data(int(v)) {}
    Variant(unsigned short v) : data(unsigned(v)) {}
    Variant(const char* v) : data(String(v ? v : "")) {}
    Variant(const String& v) : data(v) {}
    Variant(String&& v) : data(std::move(v)) {}
    Variant(Vector2f v) : data(v) {}
    Variant(Colourb v) : data(v) {}
    Variant(void* v) : data(v) {}

    Type GetType() const;
    void Clear() { data = std::monostate{}; }

    // The value converted to T; default_value when it does not convert.
    template <typename T>
    T Get(T default_value = T()) const {
        GetInto(default_value);
        return default_value;
    }

    // Converts into value and answers true, or leaves value alone and answers false.
    template <typename T>
    bool GetInto(T& value) const;

    bool operator==(const Variant& other) const { return data == other.data; }
    bool operator!=(const Variant& other) const { return !(data == other.data); }

    // Text form of any value: numbers in decimal (floats with up to three decimals, trailing zeros cut).
    String ToString() const;

private:
    bool ToDouble(double& out) const;

    std::variant<std::monostate, bool, byte, char, float, double, int, int64_t, unsigned, uint64_t, String, Vector2f,
                 Colourb, void*>
        data;
};

template <typename T>
bool Variant::GetInto(T& value) const {
    if (std::holds_alternative<std::monostate>(data)) return false;
    if constexpr (std::is_same_v<T, String>) {
        value = ToString();
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (auto s = std::get_if<String>(&data)) {
            if (*s == "true" || *s == "1") {
                value = true;
                return true;
            }
            if (*s == "false" || *s == "0") {
                value = false;
                return true;
            }
            return false;
        }
        double d;
        if (!ToDouble(d)) return false;
        value = d != 0.0;
        return true;
    } else if constexpr (std::is_arithmetic_v<T>) {
        double d;
        if (!ToDouble(d)) return false;
        if constexpr (std::is_integral_v<T>) {
            // Bounds one past the range: the max of a 64-bit type rounds up to a double outside it.
            if (!(d > double(std::numeric_limits<T>::lowest()) - 1.0 &&
                  d < double(std::numeric_limits<T>::max()) + 1.0))
                return false;
        } else if (std::isfinite(d) && std::abs(d) > double(std::numeric_limits<T>::max())) {
            return false;  // a double beyond the range of float
        }
        value = T(d);
        return true;
    } else if constexpr (std::is_same_v<T, Vector2f> || std::is_same_v<T, Colourb>) {
        if (auto v = std::get_if<T>(&data)) {
            value = *v;
            return true;
        }
        return false;
    } else if constexpr (std::is_pointer_v<T>) {
        if (auto v = std::get_if<void*>(&data)) {
            value = static_cast<T>(*v);
            return true;
        }
        return false;
    } else {
        static_assert(sizeof(T) == 0, "Variant cannot convert to this type");
        return false;
    }
}

}  // namespace Rml
