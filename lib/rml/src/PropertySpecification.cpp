// Property and shorthand registry, and the parsing of declarations into properties.

#include "RmlUi/Core/PropertySpecification.h"

#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

// Each item names either a property or a nested shorthand; the property is tried first when the
// shorthand is registered. The optional flag is read only by the RecursiveCommaSeparated type.
struct PropertySpecification::Shorthand {
    struct Item {
        PropertyId property = PropertyId::Invalid;
        ShorthandId shorthand = ShorthandId::Invalid;
        bool optional = false;
    };
    String name;
    ShorthandType type;
    Vector<Item> items;
};

namespace {

// Splits on blanks outside quotes and parentheses.
StringList SplitWords(const String& value) {
    // Quote characters stay in the word, and parenthesis depth never drops below zero. Blanks
    // inside quotes or parentheses are kept, so "rgb(1, 2, 3) 4px" gives two words.
    StringList words;
    String word;
    char quote = 0;
    int depth = 0;
    for (char c : value) {
        if (quote) {
            word += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (depth == 0 && StringUtilities::IsWhitespace(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

PropertySpecification::PropertySpecification(size_t reserve_num_properties, size_t reserve_num_shorthands) {
    properties.reserve(reserve_num_properties);
    shorthands.reserve(reserve_num_shorthands);
}

PropertySpecification::~PropertySpecification() = default;

// The name is lowercased. A name registered before keeps its id; otherwise the given id is used,
// or the next custom id. When custom ids run out, the last id is logged and reused, replacing
// whatever definition sat there.
PropertyDefinition& PropertySpecification::RegisterProperty(const String& property_name, const String& default_value,
                                                            bool inherited, bool forces_layout, PropertyId id) {
    const String name = StringUtilities::ToLower(property_name);
    if (auto existing = property_ids.find(name); existing != property_ids.end()) {
        // Registering a name again replaces its definition but keeps its id.
        id = existing->second;
    } else if (id == PropertyId::Invalid) {
        if (next_custom_property >= int(PropertyId::MaxNumIds)) {
            Log::Message(Log::LT_ERROR, "Too many properties registered; '%s' reuses the last id.", name.c_str());
            next_custom_property = int(PropertyId::MaxNumIds) - 1;
        }
        id = PropertyId(next_custom_property++);
    }
    const size_t index = size_t(id);
    // The vectors grow to cover the id. Ids skipped over hold null definitions and empty names.
    if (properties.size() <= index) {
        properties.resize(index + 1);
        property_names.resize(index + 1);
    }
    // A fresh definition replaces any earlier one at this index, destroying the earlier object.
    // The returned reference is for chaining AddParser calls.
    properties[index] = MakeUnique<PropertyDefinition>(id, default_value, inherited, forces_layout);
    property_names[index] = name;
    property_ids[name] = id;
    registered.Insert(id);
    // The inherited and layout sets follow the latest registration, so re-registering can clear a
    // flag.
    if (inherited)
        inherited_set.Insert(id);
    else
        inherited_set.Erase(id);
    if (forces_layout)
        layout_set.Insert(id);
    else
        layout_set.Erase(id);
    return *properties[index];
}

const PropertyDefinition* PropertySpecification::GetProperty(PropertyId id) const {
    const size_t index = size_t(id);
    // An id past the end, or a hole left by sparse ids, gives null.
    return index < properties.size() ? properties[index].get() : nullptr;
}

const PropertyDefinition* PropertySpecification::GetProperty(const String& property_name) const {
    return GetProperty(GetPropertyId(property_name));
}

PropertyId PropertySpecification::GetPropertyId(const String& property_name) const {
    auto it = property_ids.find(StringUtilities::ToLower(property_name));
    return it == property_ids.end() ? PropertyId::Invalid : it->second;
}

const String& PropertySpecification::GetPropertyName(PropertyId id) const {
    // A static empty string lets an unknown id return a reference that stays valid.
    static const String empty;
    const size_t index = size_t(id);
    return index < property_names.size() ? property_names[index] : empty;
}

ShorthandId PropertySpecification::RegisterShorthand(const String& shorthand_name, const String& property_names_,
                                                     ShorthandType type, ShorthandId id) {
    // The item list is comma-separated and lowercased. A trailing '?' marks an item optional.
    // Names are resolved as a property first, then as an already registered shorthand, so nested
    // shorthands must be registered earlier.
    const String name = StringUtilities::ToLower(shorthand_name);
    auto shorthand = MakeUnique<Shorthand>();
    shorthand->name = name;
    shorthand->type = type;
    StringList names;
    StringUtilities::ExpandString(names, StringUtilities::ToLower(property_names_), ',');
    for (String item_name : names) {
        Shorthand::Item item;
        if (!item_name.empty() && item_name.back() == '?') {
            item.optional = true;
            item_name.pop_back();
            item_name = StringUtilities::StripWhitespace(item_name);
        }
        item.property = GetPropertyId(item_name);
        if (item.property == PropertyId::Invalid) item.shorthand = GetShorthandId(item_name);
        if (item.property == PropertyId::Invalid && item.shorthand == ShorthandId::Invalid) {
            Log::Message(Log::LT_ERROR, "Shorthand '%s' names the unknown property '%s'.", name.c_str(),
                         item_name.c_str());
            // One unknown name aborts the registration: nothing is stored and Invalid is returned.
            return ShorthandId::Invalid;
        }
        shorthand->items.push_back(item);
    }
    if (auto existing = shorthand_ids.find(name); existing != shorthand_ids.end())
        id = existing->second;
    else if (id == ShorthandId::Invalid)
        id = ShorthandId(next_custom_shorthand < int(ShorthandId::MaxNumIds) ? next_custom_shorthand++
                                                                             : int(ShorthandId::MaxNumIds) - 1);
    const size_t index = size_t(id);
    if (shorthands.size() <= index) shorthands.resize(index + 1);
    shorthands[index] = std::move(shorthand);
    shorthand_ids[name] = id;
    return id;
}

ShorthandId PropertySpecification::GetShorthandId(const String& shorthand_name) const {
    auto it = shorthand_ids.find(StringUtilities::ToLower(shorthand_name));
    return it == shorthand_ids.end() ? ShorthandId::Invalid : it->second;
}

bool PropertySpecification::ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& property_name,
                                                     const String& property_value) const {
    // A name that is both a property and a shorthand is parsed as the property. On any failure the
    // dictionary is left unchanged.
    const String value = StringUtilities::StripWhitespace(property_value);
    if (value.empty()) return false;
    const PropertyId pid = GetPropertyId(property_name);
    if (pid != PropertyId::Invalid) {
        const PropertyDefinition* definition = GetProperty(pid);
        if (!definition) return false;
        Property property;
        if (!definition->ParseValue(property, value)) return false;
        dictionary.SetProperty(pid, property);
        return true;
    }
    const ShorthandId sid = GetShorthandId(property_name);
    if (sid == ShorthandId::Invalid) return false;
    return ParseShorthandDeclaration(dictionary, sid, value);
}

// Rejects an id past the end or a slot with no shorthand.
bool PropertySpecification::ParseShorthandDeclaration(PropertyDictionary& dictionary, ShorthandId shorthand_id,
                                                      const String& property_value) const {
    const size_t index = size_t(shorthand_id);
    if (index >= shorthands.size() || !shorthands[index]) return false;
    // Parse into a scratch dictionary so a failure sets nothing.
    PropertyDictionary parsed;
    // Expands flex: "2" becomes "2 1 0px" and "2 3" becomes "2 3 0px". "2 10px" stays as written,
    // because its second word fails flex-grow's parser. The expansion happens only if flex-grow is
    // registered.
    if (shorthands[index]->name == "flex") {
        // CSS: "none" is 0 0 auto, "auto" is 1 1 auto, and omitted values default to 1 1 0.
        const String value = StringUtilities::ToLower(StringUtilities::StripWhitespace(property_value));
        String expanded = value;
        if (value == "none")
            expanded = "0 0 auto";
        else if (value == "auto")
            expanded = "1 1 auto";
        else {
            const StringList words = SplitWords(value);
            Property number;
            const PropertyDefinition* grow = GetProperty(GetPropertyId("flex-grow"));
            if (!words.empty() && grow && grow->ParseValue(number, words[0])) {
                if (words.size() == 1)
                    expanded = words[0] + " 1 0px";
                else if (words.size() == 2 && grow->ParseValue(number, words[1]))
                    expanded = words[0] + " " + words[1] + " 0px";
            }
        }
        // The expanded text still goes through the shorthand's own items and type.
        if (!ParseShorthandItems(parsed, *shorthands[index], expanded)) return false;
        dictionary.Import(parsed);
        return true;
    }
    if (!ParseShorthandItems(parsed, *shorthands[index], StringUtilities::StripWhitespace(property_value)))
        return false;
    dictionary.Import(parsed);
    return true;
}

bool PropertySpecification::ParseShorthandItems(PropertyDictionary& dictionary, const Shorthand& shorthand,
                                                const String& value) const {
    // Writes into the dictionary given to ParseShorthandItems, which is the caller's scratch copy.
    // A nested shorthand parses into that same dictionary.
    auto parse_item = [&](const Shorthand::Item& item, const String& text) -> bool {
        if (item.property != PropertyId::Invalid) {
            Property property;
            const PropertyDefinition* definition = GetProperty(item.property);
            if (!definition || !definition->ParseValue(property, text)) return false;
            dictionary.SetProperty(item.property, property);
            return true;
        }
        return ParseShorthandDeclaration(dictionary, item.shorthand, text);
    };

    switch (shorthand.type) {
        case ShorthandType::FallThrough:
        case ShorthandType::FlexFlow: {
            // Each word is tried on the remaining items in order, and an item that rejects it is
            // skipped for good. With items a, b, c and words "x y", x may fail a and land on b,
            // leaving only c for y. A word that fits no remaining item fails the whole value.
            const StringList words = SplitWords(value);
            if (words.empty()) return false;
            size_t item_index = 0;
            for (const String& word : words) {
                bool parsed = false;
                while (item_index < shorthand.items.size()) {
                    if (parse_item(shorthand.items[item_index++], word)) {
                        parsed = true;
                        break;
                    }
                }
                if (!parsed) return false;
                if (item_index >= shorthand.items.size()) break;  // extra values are ignored
            }
            return true;
        }
        case ShorthandType::Replicate: {
            const StringList words = SplitWords(value);
            if (words.empty()) return false;
            // Item i takes word i, or the last word when there are fewer words; extra words are
            // ignored. With two items, "5px" sets both.
            for (size_t i = 0; i < shorthand.items.size(); ++i)
                if (!parse_item(shorthand.items[i], words[std::min(i, words.size() - 1)])) return false;
            return true;
        }
        case ShorthandType::Box: {
            const StringList words = SplitWords(value);
            // Needs exactly four items. Row words-1 of source picks each side's word: two words
            // give top and bottom word 0 and right and left word 1; three words copy right into
            // left.
            if (words.empty() || words.size() > 4 || shorthand.items.size() != 4) return false;
            // CSS order: top, right, bottom, left; missing values copy their opposite side.
            static constexpr size_t source[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
            for (size_t i = 0; i < 4; ++i)
                if (!parse_item(shorthand.items[i], words[source[words.size() - 1][i]])) return false;
            return true;
        }
        case ShorthandType::RecursiveRepeat: {
            // The whole value goes to every item, so each one must accept it.
            for (const auto& item : shorthand.items)
                if (!parse_item(item, value)) return false;
            return true;
        }
        case ShorthandType::RecursiveCommaSeparated: {
            StringList pieces;
            // Pieces are matched to items in order. An optional item that fails or has no piece
            // left is skipped without using a piece, while a required one fails the value. Pieces
            // left over are ignored.
            StringUtilities::ExpandString(pieces, value, ',');
            size_t piece = 0;
            for (const auto& item : shorthand.items) {
                if (piece >= pieces.size()) {
                    if (item.optional) continue;
                    return false;
                }
                if (parse_item(item, pieces[piece])) {
                    ++piece;
                    continue;
                }
                if (!item.optional) return false;
            }
            return true;
        }
    }
    return false;
}

// Fills only the properties the dictionary lacks, using each definition's default. That default
// still has an UNKNOWN unit if no parser accepted its text.
void PropertySpecification::SetPropertyDefaults(PropertyDictionary& dictionary) const {
    for (const auto& definition : properties) {
        if (!definition) continue;
        if (!dictionary.GetProperty(definition->GetId()))
            dictionary.SetProperty(definition->GetId(), *definition->GetDefaultValue());
    }
}

}  // namespace Rml
