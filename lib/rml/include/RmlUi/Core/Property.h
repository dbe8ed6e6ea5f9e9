#pragma once
// One parsed style value with its unit and the specificity of the rule that set it.

#include "RmlUi/Core/Variant.h"

namespace Rml {

class PropertyDefinition;

// Where a property was declared: the style sheet file (or document) and line.
struct PropertySource {
    PropertySource(String path_, int line_number_, String rule_name_)
        : path(std::move(path_)), line_number(line_number_), rule_name(std::move(rule_name_)) {}
    String path;
    int line_number;
    String rule_name;
};

class Property {
public:
    enum Unit : uint32_t {
        UNKNOWN = 1u << 0,
        KEYWORD = 1u << 1,  // value: int index into the parser's keyword list
        STRING = 1u << 2,
        NUMBER = 1u << 3,
        PX = 1u << 4,
        DEG = 1u << 5,
        RAD = 1u << 6,
        COLOUR = 1u << 7,  // value: Colourb
        DP = 1u << 8,
        X = 1u << 9,
        VW = 1u << 10,
        VH = 1u << 11,
        EM = 1u << 12,
        PERCENT = 1u << 13,
        REM = 1u << 14,
        INCH = 1u << 15,
        CM = 1u << 16,
        MM = 1u << 17,
        PT = 1u << 18,
        PC = 1u << 19,
        TRANSFORM = 1u << 20,
        TRANSITION = 1u << 21,  // value: String, the declaration text (parsed by the animation code)
        ANIMATION = 1u << 22,   // value: String, the declaration text
        DECORATOR = 1u << 23,   // value: String, the declaration text
        FONTEFFECT = 1u << 24,
        RATIO = 1u << 25,
        SECONDS = 1u << 26,

        NUMBER_LENGTH_PERCENT = NUMBER | PX | DP | VW | VH | EM | PERCENT | REM | INCH | CM | MM | PT | PC,
        DP_SCALABLE_LENGTH = DP,
        ABSOLUTE_LENGTH = PX | DP | INCH | CM | MM | PT | PC | VW | VH,
        LENGTH = ABSOLUTE_LENGTH | EM | REM,
        LENGTH_PERCENT = LENGTH | PERCENT,
        ANGLE = DEG | RAD,
    };

    Property() : unit(UNKNOWN) {}
    template <typename T>
    Property(const T& value_, Unit unit_, int specificity_ = -1)
        : value(value_), unit(unit_), specificity(specificity_) {}

    // The value as written in a style sheet ("10px", "50%", "#ff0000ff", a keyword).
    String ToString() const;

    template <typename T>
    T Get() const {
        return value.Get<T>();
    }

    bool operator==(const Property& o) const { return unit == o.unit && value == o.value; }
    bool operator!=(const Property& o) const { return !(*this == o); }

    Variant value;
    Unit unit;
    int specificity = -1;
    const PropertyDefinition* definition = nullptr;
    int parser_index = -1;
    SharedPtr<const PropertySource> source;
};

}  // namespace Rml
