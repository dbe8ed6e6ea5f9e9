#include "RmlUi/Core/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Rml {

namespace {

String FormatFloat(double value) {
    char buffer[64];
    // Three decimals, rounded: a value of 8/3 prints as "2.667".
    std::snprintf(buffer, sizeof(buffer), "%.3f", value);
    String text = buffer;
    // Trailing zeros, then a bare dot, are cut: "2.500" -> "2.5", "3.000" -> "3".
    if (text.find('.') != String::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // A small negative value such as -0.0004 prints "-0.000", is cut down to "-0" and then becomes
    // "0".
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

Variant::Type Variant::GetType() const {
    static constexpr Type types[] = {NONE,  BOOL, BYTE,   CHAR,   FLOAT,   DOUBLE,  INT,
                                     INT64, UINT, UINT64, STRING, VECTOR2, COLOURB, VOIDPTR};
    return types[data.index()];
}

bool Variant::ToDouble(double& out) const {
    switch (data.index()) {
        case 1:
            out = std::get<bool>(data) ? 1.0 : 0.0;
            return true;
        case 2:
            out = std::get<byte>(data);
            return true;
        case 3:
            out = std::get<char>(data);
            return true;
        case 4:
            out = std::get<float>(data);
            return true;
        case 5:
            out = std::get<double>(data);
            return true;
        case 6:
            out = std::get<int>(data);
            return true;
        case 7:
            out = double(std::get<int64_t>(data));
            return true;
        case 8:
            out = std::get<unsigned>(data);
            return true;
        case 9:
            out = double(std::get<uint64_t>(data));
            return true;
        case 10: {
            const String& s = std::get<String>(data);
            size_t begin = s.find_first_not_of(" \t\r\n");
            if (begin == String::npos) return false;
            const char* first = s.data() + begin;
            const char* last = s.data() + s.size();
            // std::from_chars refuses a leading '+', so it is skipped here; leading whitespace was
            // skipped above, and parsing stops at the first character that cannot continue a
            // number, so "12px" gives 12.
            if (*first == '+') ++first;
            double value = 0;
            auto [ptr, ec] = std::from_chars(first, last, value);
            // Text stands for finite numbers only: "nan" and "inf" do not convert.
            if (ec != std::errc() || ptr == first || !std::isfinite(value)) return false;
            out = value;
            return true;
        }
        // None, Vector2f, Colourb and void* have no numeric value; out is left unchanged.
        default:
            return false;
    }
}

String Variant::ToString() const {
    switch (data.index()) {
        case 0:
            return String();
        case 1:
            return std::get<bool>(data) ? "1" : "0";
        case 3:
            return String(1, std::get<char>(data));
        case 4:
            return FormatFloat(std::get<float>(data));
        case 5:
            return FormatFloat(std::get<double>(data));
        case 10:
            return std::get<String>(data);
        case 11: {
            const Vector2f v = std::get<Vector2f>(data);
            return FormatFloat(v.x) + ", " + FormatFloat(v.y);
        }
        case 12: {
            const Colourb c = std::get<Colourb>(data);
            return std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ", " +
                   std::to_string(c.alpha);
        }
        case 13: {
            char buffer[32];
            std::snprintf(buffer, sizeof(buffer), "%p", std::get<void*>(data));
            return buffer;
        }
        default: {
            double d = 0;
            ToDouble(d);
            char buffer[32];
            if (data.index() == 7)
                std::snprintf(buffer, sizeof(buffer), "%lld", (long long)std::get<int64_t>(data));
            else if (data.index() == 9)
                std::snprintf(buffer, sizeof(buffer), "%llu", (unsigned long long)std::get<uint64_t>(data));
            else
                std::snprintf(buffer, sizeof(buffer), "%.0f", d);
            return buffer;
        }
    }
}

}  // namespace Rml
