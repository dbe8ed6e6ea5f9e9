#pragma once
// The definition of one style property: its id, default value, inheritance and value parsers.

#include "RmlUi/Core/ID.h"
#include "RmlUi/Core/NonCopyMoveable.h"
#include "RmlUi/Core/Property.h"

namespace Rml {

class PropertyParser;
using ParameterMap = UnorderedMap<String, int>;

class PropertyDefinition : public NonCopyMoveable {
public:
    PropertyDefinition(PropertyId id, const String& default_value, bool inherited, bool forces_layout);
    ~PropertyDefinition();

    // Adds a parser by name: "number", "length", "length_percent", "number_length_percent", "angle",
    // "keyword", "string", "color", "transform", "decorator", "transition", "animation",
    // "font_effect", "ratio". Keyword parameters are a comma list ("left, right"), each keyword getting
    // its position as its value. Unknown parser names are logged and ignored.
    PropertyDefinition& AddParser(const String& parser_name, const String& parser_parameters = "");

    // Tries each parser in order; false when none accepts the value.
    bool ParseValue(Property& property, const String& value) const;
    // The value as text, as it would be written in a style sheet.
    bool GetValue(String& value, const Property& property) const;

    bool IsInherited() const { return inherited; }
    bool IsLayoutForced() const { return forces_layout; }
    const Property* GetDefaultValue() const { return &default_value; }
    PropertyId GetId() const { return id; }

private:
    struct ParserEntry {
        PropertyParser* parser;
        ParameterMap parameters;
    };

    PropertyId id;
    String unparsed_default;
    Property default_value;
    bool inherited;
    bool forces_layout;
    Vector<ParserEntry> parsers;
};

}  // namespace Rml
