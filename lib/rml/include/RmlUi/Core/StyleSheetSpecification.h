/*
 * Static entry points for registering and looking up style properties and shorthands by name or
 * id, beside the PropertySpecification that Get returns. The class has no data members, so every
 * caller works through the same static functions; they are meant for use between Initialise and
 * Shutdown.
 */
#pragma once
// The process-wide specification of every style property and shorthand that style sheets may use.

#include "RmlUi/Core/PropertySpecification.h"

namespace Rml {

class StyleSheetSpecification {
public:
    // forces_layout defaults to false here. Value parsers are attached to the returned definition
    // through AddParser.
    static PropertyDefinition& RegisterProperty(const String& property_name, const String& default_value,
                                                bool inherited, bool forces_layout = false);
    static const PropertyDefinition* GetProperty(const String& property_name);
    static const PropertyDefinition* GetProperty(PropertyId id);
    static PropertyId GetPropertyId(const String& property_name);
    // Returns a copy, while PropertySpecification::GetPropertyName returns a reference.
    static String GetPropertyName(PropertyId id);
    // Each set holds ids below 256, the capacity of PropertyIdSet.
    static const PropertyIdSet& GetRegisteredProperties();
    static const PropertyIdSet& GetRegisteredInheritedProperties();
    static const PropertyIdSet& GetRegisteredPropertiesForcingLayout();

    // Unlike PropertySpecification::RegisterShorthand, this takes no id argument.
    static ShorthandId RegisterShorthand(const String& shorthand_name, const String& property_names,
                                         ShorthandType type);
    static ShorthandId GetShorthandId(const String& shorthand_name);

    static bool ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& property_name,
                                         const String& property_value);

    // The specification itself (created by Initialise, destroyed by Shutdown).
    static PropertySpecification& Get();
};

}  // namespace Rml
