#pragma once
// A set of property and shorthand definitions with their own names and ids. The style sheet
// specification is one; every decorator instancer has one of its own.

#include "RmlUi/Core/ID.h"
#include "RmlUi/Core/PropertyDefinition.h"
#include "RmlUi/Core/PropertyDictionary.h"
#include "RmlUi/Core/PropertyIdSet.h"

namespace Rml {

enum class ShorthandType {
    // Values in order; one that fails leaves its property unset and is tried on the next property.
    FallThrough,
    // The last value repeats; any failure fails the shorthand.
    Replicate,
    // CSS-style one to four values (top, right, bottom, left).
    Box,
    // flex-flow: direction and wrap in any order.
    FlexFlow,
    // The whole value goes to each item.
    RecursiveRepeat,
    // Split on commas (quotes respected), one piece per item; an item ending in '?' is optional.
    RecursiveCommaSeparated,
};

class PropertySpecification : public NonCopyMoveable {
public:
    PropertySpecification(size_t reserve_num_properties, size_t reserve_num_shorthands);
    ~PropertySpecification();

    // With id Invalid a new id is assigned (the next free custom id).
    PropertyDefinition& RegisterProperty(const String& property_name, const String& default_value, bool inherited,
                                         bool forces_layout, PropertyId id = PropertyId::Invalid);
    const PropertyDefinition* GetProperty(PropertyId id) const;
    const PropertyDefinition* GetProperty(const String& property_name) const;
    PropertyId GetPropertyId(const String& property_name) const;
    const String& GetPropertyName(PropertyId id) const;
    const PropertyIdSet& GetRegisteredProperties() const { return registered; }
    const PropertyIdSet& GetRegisteredInheritedProperties() const { return inherited_set; }
    const PropertyIdSet& GetRegisteredPropertiesForcingLayout() const { return layout_set; }

    // property_names is a comma list of property or shorthand names; a trailing '?' marks an item
    // optional (RecursiveCommaSeparated).
    ShorthandId RegisterShorthand(const String& shorthand_name, const String& property_names, ShorthandType type,
                                  ShorthandId id = ShorthandId::Invalid);
    ShorthandId GetShorthandId(const String& shorthand_name) const;

    // Parses "name: value" into the dictionary, expanding shorthands. False (and nothing set) when the
    // name is unknown or the value does not parse.
    bool ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& property_name,
                                  const String& property_value) const;
    bool ParseShorthandDeclaration(PropertyDictionary& dictionary, ShorthandId shorthand_id,
                                   const String& property_value) const;
    // Sets every registered property that the dictionary lacks to its default value.
    void SetPropertyDefaults(PropertyDictionary& dictionary) const;

    struct Shorthand;

private:
    bool ParseShorthandItems(PropertyDictionary& dictionary, const Shorthand& shorthand, const String& value) const;

    Vector<UniquePtr<PropertyDefinition>> properties;  // indexed by id
    UnorderedMap<String, PropertyId> property_ids;
    Vector<String> property_names;
    Vector<UniquePtr<Shorthand>> shorthands;  // indexed by id
    UnorderedMap<String, ShorthandId> shorthand_ids;
    PropertyIdSet registered, inherited_set, layout_set;
    int next_custom_property = int(PropertyId::FirstCustomId);
    int next_custom_shorthand = int(ShorthandId::FirstCustomId);
};

}  // namespace Rml
