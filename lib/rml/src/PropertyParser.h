#pragma once
// Value parsers of style properties, looked up by name ("number", "length", "keyword", ...).

#include "RmlUi/Core/Property.h"
#include "RmlUi/Core/PropertyDefinition.h"

namespace Rml {

class PropertyParser {
public:
    virtual ~PropertyParser() = default;
    // Parses the value into property (value and unit); false when the text is not a value of this kind.
    virtual bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const = 0;
};

// The parser of that name, or null.
PropertyParser* GetPropertyParser(const String& name);

// Helpers shared by the parsers and the style code.
namespace PropertyParsing {
// The whole text as a finite decimal number ("1.5", "-2", "+3e2"); no "inf", "nan" or hex forms.
bool ParseFloat(const String& text, float& out);
// A number with an optional unit suffix, checked against the allowed units. A bare number is
// accepted as NUMBER if allowed, else only 0 (as PX).
bool ParseNumberUnit(Property& property, const String& value, uint32_t allowed_units);
bool ParseColour(Colourb& colour, const String& value);
String UnitSuffix(Property::Unit unit);
}  // namespace PropertyParsing

}  // namespace Rml
