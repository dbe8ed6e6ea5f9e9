// The built-in value parsers: numbers with units, keywords, strings, colours, and raw texts for the
// values that other code interprets (decorator, transition, animation, transform, font effect).

#include <charconv>
#include <cmath>
#include <cstring>

#include "PropertyParser.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

namespace PropertyParsing {

namespace {

// Pairs a unit's text suffix with its unit, for both parsing and printing.
struct UnitName {
    const char* suffix;
    Property::Unit unit;
};

// Longest suffixes first, so "rem" is not read as "em".
constexpr UnitName unit_names[] = {
    {"rem", Property::REM}, {"deg", Property::DEG},   {"rad", Property::RAD}, {"px", Property::PX},
    {"dp", Property::DP},   {"vw", Property::VW},     {"vh", Property::VH},   {"em", Property::EM},
    {"in", Property::INCH}, {"cm", Property::CM},     {"mm", Property::MM},   {"pt", Property::PT},
    {"pc", Property::PC},   {"%", Property::PERCENT}, {"x", Property::X},     {"s", Property::SECONDS},
};

// Returns the digit's value 0 to 15, or -1 for any other character, which callers treat as a parse
// failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColour {
    const char* name;
    Colourb colour;
};

// Looked up only after the hex and rgb forms fail; "transparent" is the one entry with zero alpha.
constexpr NamedColour named_colours[] = {
    {"black", {0, 0, 0, 255}},      {"silver", {192, 192, 192, 255}}, {"gray", {128, 128, 128, 255}},
    {"grey", {128, 128, 128, 255}}, {"white", {255, 255, 255, 255}},  {"maroon", {128, 0, 0, 255}},
    {"red", {255, 0, 0, 255}},      {"purple", {128, 0, 128, 255}},   {"fuchsia", {255, 0, 255, 255}},
    {"green", {0, 128, 0, 255}},    {"lime", {0, 255, 0, 255}},       {"olive", {128, 128, 0, 255}},
    {"yellow", {255, 255, 0, 255}}, {"navy", {0, 0, 128, 255}},       {"blue", {0, 0, 255, 255}},
    {"teal", {0, 128, 128, 255}},   {"aqua", {0, 255, 255, 255}},     {"orange", {255, 165, 0, 255}},
    {"transparent", {0, 0, 0, 0}},
};

}  // namespace

// std::from_chars does not take a leading '+', so it is skipped here. Trailing characters fail
// through the ptr check, and out-of-range text such as "1e40" fails through ec. The float is
// written only on success.
bool ParseFloat(const String& text, float& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;
    float value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// The first table entry with that unit gives the suffix. Units with no entry, such as NUMBER or
// KEYWORD, give an empty suffix.
String UnitSuffix(Property::Unit unit) {
    for (const auto& u : unit_names)
        if (u.unit == unit) return u.suffix;
    return String();
}

// The split walks back from the end while characters are neither digits nor '.': "12.5px" gives
// "12.5" and "px", "2REM" gives "2" and "rem", and "px" leaves an empty number, which fails.
bool ParseNumberUnit(Property& property, const String& raw, uint32_t allowed_units) {
    const String value = StringUtilities::StripWhitespace(raw);
    if (value.empty()) return false;
    // Split into the numeric part and the suffix.
    size_t split = value.size();
    while (split > 0 && !(std::isdigit(static_cast<unsigned char>(value[split - 1])) || value[split - 1] == '.'))
        --split;
    const String number = value.substr(0, split);
    const String suffix = StringUtilities::ToLower(value.substr(split));
    float f = 0;
    if (!ParseFloat(number, f)) return false;
    if (suffix.empty()) {
        // When NUMBER is allowed, a bare number is always taken as NUMBER, so "0" under
        // number_length_percent is a NUMBER rather than PX.
        if (allowed_units & Property::NUMBER) {
            property.value = f;
            property.unit = Property::NUMBER;
            return true;
        }
        // A unitless length is valid only as zero.
        if (f == 0.0f && (allowed_units & Property::PX)) {
            property.value = 0.0f;
            property.unit = Property::PX;
            return true;
        }
        return false;
    }
    // The suffix is compared whole. A known suffix whose unit is not in allowed_units fails at
    // once, and an unknown suffix such as "foo" falls through to false.
    for (const auto& u : unit_names) {
        if (suffix == u.suffix) {
            if (!(allowed_units & u.unit)) return false;
            property.value = f;
            property.unit = u.unit;
            return true;
        }
    }
    return false;
}

bool ParseColour(Colourb& colour, const String& raw) {
    // Lowercasing here makes hex digits, "RGB(" and colour names all case-insensitive.
    const String value = StringUtilities::ToLower(StringUtilities::StripWhitespace(raw));
    if (value.empty()) return false;
    if (value[0] == '#') {
        const String hex = value.substr(1);
        int digits[8];
        // Every character must be a hex digit; a ninth character fails before it is written.
        for (size_t i = 0; i < hex.size(); ++i)
            if (i >= 8 || (digits[i] = HexDigit(hex[i])) < 0) return false;
        // A channel is two digits, so "c8" is 12*16+8 = 200. A short channel doubles one digit, so
        // "f" is 15*17 = 255 and "8" is 136.
        auto channel = [&](size_t i) { return byte(digits[i] * 16 + digits[i + 1]); };
        auto short_channel = [&](size_t i) { return byte(digits[i] * 17); };
        switch (hex.size()) {
            case 3:
                colour = {short_channel(0), short_channel(1), short_channel(2), 255};
                return true;
            case 4:
                colour = {short_channel(0), short_channel(1), short_channel(2), short_channel(3)};
                return true;
            case 6:
                colour = {channel(0), channel(2), channel(4), 255};
                return true;
            case 8:
                colour = {channel(0), channel(2), channel(4), channel(6)};
                return true;
            default:
                return false;
        }
    }
    if (StringUtilities::StartsWith(value, "rgb")) {
        const size_t open = value.find('(');
        const size_t close = value.rfind(')');
        // The argument runs from the first '(' to the last ')'. The text before the '(' must be
        // exactly rgb or rgba, so "rgbx(...)" fails.
        if (open == String::npos || close == String::npos || close < open) return false;
        const String head = StringUtilities::StripWhitespace(value.substr(0, open));
        if (head != "rgb" && head != "rgba") return false;
        StringList parts;
        StringUtilities::ExpandString(parts, value.substr(open + 1, close - open - 1), ',');
        // Both heads take three or four parts; a missing fourth part leaves alpha at 255.
        if (parts.size() != 3 && parts.size() != 4) return false;
        byte channels[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < parts.size(); ++i) {
            String part = parts[i];
            bool percent = false;
            if (!part.empty() && part.back() == '%') {
                percent = true;
                part.pop_back();
            }
            float f;
            if (!ParseFloat(StringUtilities::StripWhitespace(part), f)) return false;
            // A percentage is scaled to 0 to 255, so 50% becomes 127.5 and rounds to 128. Values
            // are then clamped: 300 gives 255 and -5 gives 0. An alpha of 0.5 rounds to 1.
            if (percent) f = f * 255.0f / 100.0f;
            // Alpha, like the colour channels, runs from 0 to 255.
            channels[i] = byte(std::lround(std::fmin(std::fmax(f, 0.0f), 255.0f)));
        }
        colour = {channels[0], channels[1], channels[2], channels[3]};
        return true;
    }
    for (const auto& named : named_colours) {
        if (value == named.name) {
            colour = named.colour;
            return true;
        }
    }
    return false;
}

}  // namespace PropertyParsing

namespace {

// Numbers with one of the units; a non-negative parser rejects values below zero, as CSS does for
// sizes, paddings and border widths (the declaration is then dropped).
class UnitParser final : public PropertyParser {
public:
    // NonNegative rejects values below zero after the unit check has passed.
    enum class Sign { Any, NonNegative };
    explicit UnitParser(uint32_t units_, Sign sign_ = Sign::Any) : units(units_), sign(sign_) {}
    // Parses into a scratch Property so a rejected value leaves the caller's property untouched.
    bool ParseValue(Property& property, const String& value, const ParameterMap&) const override {
        Property parsed;
        if (!PropertyParsing::ParseNumberUnit(parsed, value, units)) return false;
        if (sign == Sign::NonNegative && parsed.value.Get<float>() < 0) return false;
        property.value = parsed.value;
        property.unit = parsed.unit;
        return true;
    }

private:
    uint32_t units;
    Sign sign;
};

class KeywordParser final : public PropertyParser {
public:
    // The value stored is the keyword's position from AddParser's parameter list. Lookup ignores
    // case and surrounding blanks because the map keys are lowercase.
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override {
        auto it = parameters.find(StringUtilities::ToLower(StringUtilities::StripWhitespace(value)));
        if (it == parameters.end()) return false;
        property.value = it->second;
        property.unit = Property::KEYWORD;
        return true;
    }
};

class StringParser final : public PropertyParser {
public:
    // Never fails, even on empty text. One pair of matching quotes is removed, so 'a' gives a,
    // while mismatched quotes such as "a' are kept.
    bool ParseValue(Property& property, const String& raw, const ParameterMap&) const override {
        String value = StringUtilities::StripWhitespace(raw);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        property.value = value;
        property.unit = Property::STRING;
        return true;
    }
};

class ColourParser final : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap&) const override {
        Colourb colour;
        if (!PropertyParsing::ParseColour(colour, value)) return false;
        property.value = colour;
        property.unit = Property::COLOUR;
        return true;
    }
};

// Keeps the declaration text for the code that understands it; "none" becomes a keyword.
class RawParser final : public PropertyParser {
public:
    explicit RawParser(Property::Unit unit_) : unit(unit_) {}
    // "none" in any case becomes keyword 0, which GetValue prints back as "none" when this is the
    // definition's only parser. Other text is stored stripped, under the unit given at
    // construction.
    bool ParseValue(Property& property, const String& raw, const ParameterMap&) const override {
        const String value = StringUtilities::StripWhitespace(raw);
        if (value.empty()) return false;
        if (StringUtilities::ToLower(value) == "none") {
            property.value = 0;
            property.unit = Property::KEYWORD;
            return true;
        }
        property.value = value;
        property.unit = unit;
        return true;
    }

private:
    Property::Unit unit;
};

// Holds one instance of each parser, shared by every definition. The parsers keep no per-property
// state; the keyword parameters are passed into each call.
struct ParserTable {
    UnitParser number{Property::NUMBER};
    UnitParser length{Property::LENGTH};
    UnitParser length_percent{Property::LENGTH_PERCENT};
    UnitParser number_length_percent{Property::NUMBER_LENGTH_PERCENT};
    UnitParser non_negative_number{Property::NUMBER, UnitParser::Sign::NonNegative};
    UnitParser non_negative_length{Property::LENGTH, UnitParser::Sign::NonNegative};
    UnitParser non_negative_length_percent{Property::LENGTH_PERCENT, UnitParser::Sign::NonNegative};
    UnitParser non_negative_number_length_percent{Property::NUMBER_LENGTH_PERCENT, UnitParser::Sign::NonNegative};
    // A bare number is accepted as NUMBER alongside the angle units.
    UnitParser angle{Property::ANGLE | Property::NUMBER};
    UnitParser ratio{Property::NUMBER | Property::X};
    UnitParser time{Property::SECONDS};
    KeywordParser keyword;
    StringParser string;
    ColourParser colour;
    RawParser decorator{Property::DECORATOR};
    RawParser transition{Property::TRANSITION};
    RawParser animation{Property::ANIMATION};
    RawParser transform{Property::TRANSFORM};
    RawParser font_effect{Property::FONTEFFECT};
};

}  // namespace

// The static table is built on the first call, and the returned pointers stay valid for the rest
// of the program. Names are matched case-sensitively; "ratio" and "resolution", and "color" and
// "colour", share one parser. Any other name gives null, which AddParser logs.
PropertyParser* GetPropertyParser(const String& name) {
    static ParserTable table;
    if (name == "number") return &table.number;
    if (name == "length") return &table.length;
    if (name == "length_percent") return &table.length_percent;
    if (name == "number_length_percent") return &table.number_length_percent;
    if (name == "non_negative_number") return &table.non_negative_number;
    if (name == "non_negative_length") return &table.non_negative_length;
    if (name == "non_negative_length_percent") return &table.non_negative_length_percent;
    if (name == "non_negative_number_length_percent") return &table.non_negative_number_length_percent;
    if (name == "angle") return &table.angle;
    if (name == "ratio" || name == "resolution") return &table.ratio;
    if (name == "time") return &table.time;
    if (name == "keyword") return &table.keyword;
    if (name == "string") return &table.string;
    if (name == "color" || name == "colour") return &table.colour;
    if (name == "decorator") return &table.decorator;
    if (name == "transition") return &table.transition;
    if (name == "animation") return &table.animation;
    if (name == "transform") return &table.transform;
    if (name == "font_effect") return &table.font_effect;
    return nullptr;
}

}  // namespace Rml
