/*
 * Holds one style property's definition: its default text, its inheritance and layout flags, and
 * an ordered list of named value parsers with their keyword maps. AddParser is called after
 * construction to build that list, and it resolves the default once a parser accepts it.
 * ParseValue turns declaration text into a Property by trying the parsers in order and recording
 * which one succeeded. GetValue and Property::ToString turn a Property back into text, using that
 * recorded parser to name keywords.
 */
#include "RmlUi/Core/PropertyDefinition.h"

#include <cstdio>

#include "PropertyParser.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

PropertyDefinition::PropertyDefinition(PropertyId id_, const String& default_value_, bool inherited_,
                                       bool forces_layout_)
    : id(id_), unparsed_default(default_value_), inherited(inherited_), forces_layout(forces_layout_) {
    default_value.value = unparsed_default;
    // The raw text keeps an UNKNOWN unit until AddParser finds a parser that accepts it.
    default_value.unit = Property::UNKNOWN;
}

PropertyDefinition::~PropertyDefinition() = default;

PropertyDefinition& PropertyDefinition::AddParser(const String& parser_name, const String& parser_parameters) {
    PropertyParser* parser = GetPropertyParser(parser_name);
    if (!parser) {
        Log::Message(Log::LT_ERROR, "Property was registered with invalid parser '%s'.", parser_name.c_str());
        // An unknown parser name adds nothing but still returns the definition, so a chain of
        // AddParser calls carries on.
        return *this;
    }
    ParserEntry entry{parser, {}};
    StringList words;
    StringUtilities::ExpandString(words, parser_parameters, ',');
    // Each lowercased word maps to its position, which becomes the keyword's value: "auto,none"
    // gives auto 0 and none 1. A repeated word keeps its last position.
    for (size_t i = 0; i < words.size(); ++i) entry.parameters[StringUtilities::ToLower(words[i])] = int(i);
    parsers.push_back(std::move(entry));

    // The default is parsed again with every parser added, so it takes the first form that fits.
    if (default_value.unit == Property::UNKNOWN) {
        Property parsed;
        if (ParseValue(parsed, unparsed_default)) {
            default_value = parsed;
        }
    }
    default_value.definition = this;
    return *this;
}

// The first parser that accepts wins, so the order of AddParser calls sets the priority. Its index
// lets GetValue find keyword names later.
bool PropertyDefinition::ParseValue(Property& property, const String& value) const {
    for (size_t i = 0; i < parsers.size(); ++i) {
        if (parsers[i].parser->ParseValue(property, value, parsers[i].parameters)) {
            property.definition = this;
            property.parser_index = int(i);
            return true;
        }
    }
    property.unit = Property::UNKNOWN;
    return false;
}

bool PropertyDefinition::GetValue(String& value, const Property& property) const {
    if (property.unit == Property::KEYWORD) {
        const int index = property.value.Get<int>(-1);
        const int parser = property.parser_index;
        if (parser >= 0 && parser < int(parsers.size())) {
            // A keyword name is looked up first in the parser that produced the value, then in any
            // parser, then as "none" for 0 when there is a single parser. The last resort is the
            // number itself.
            for (const auto& [word, number] : parsers[size_t(parser)].parameters)
                if (number == index) {
                    value = word;
                    return true;
                }
        }
        for (const auto& entry : parsers)
            for (const auto& [word, number] : entry.parameters)
                if (number == index) {
                    value = word;
                    return true;
                }
        if (index == 0 && parsers.size() == 1) {
            value = "none";
            return true;
        }
        value = std::to_string(index);
        return true;
    }
    if (property.unit == Property::COLOUR) {
        const Colourb c = property.value.Get<Colourb>();
        char buffer[16];
        // Prints eight hex digits including alpha, e.g. #ff000080, which fits the buffer with its
        // terminator.
        std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
        value = buffer;
        return true;
    }
    value = property.value.Get<String>() + PropertyParsing::UnitSuffix(property.unit);
    return true;
}

// Without a definition there are no keyword maps, so a keyword comes out as its number's text.
String Property::ToString() const {
    if (definition) {
        String text;
        definition->GetValue(text, *this);
        return text;
    }
    if (unit == COLOUR) {
        const Colourb c = value.Get<Colourb>();
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
        return buffer;
    }
    return value.Get<String>() + PropertyParsing::UnitSuffix(unit);
}

}  // namespace Rml
