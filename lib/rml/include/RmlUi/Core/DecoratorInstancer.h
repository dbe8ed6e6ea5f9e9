#pragma once
// Makes decorators of one type from the properties of a "decorator" declaration.

#include "RmlUi/Core/PropertySpecification.h"
#include "RmlUi/Core/Spritesheet.h"
#include "RmlUi/Core/Texture.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class Decorator;

// What an instancer may ask about the style sheet that declared the decorator.
class DecoratorInstancerInterface {
public:
    explicit DecoratorInstancerInterface(const String& source_path) : source_path_(source_path) {}
    // A sprite of the style sheets' @spritesheet blocks, or null.
    const Sprite* GetSprite(const String& name) const;
    // The image file, relative to the file that declared the decorator.
    Texture GetTexture(const String& filename) const;

private:
    String source_path_;
};

class DecoratorInstancer {
public:
    DecoratorInstancer();
    virtual ~DecoratorInstancer();
    DecoratorInstancer(const DecoratorInstancer&) = delete;
    DecoratorInstancer& operator=(const DecoratorInstancer&) = delete;

    // Every registered property is in the dictionary (unset ones with their defaults). Null on failure.
    virtual SharedPtr<Decorator> InstanceDecorator(const String& name, const PropertyDictionary& properties,
                                                   const DecoratorInstancerInterface& instancer_interface) = 0;

    const PropertySpecification& GetPropertySpecification() const { return properties_; }

protected:
    PropertyDefinition& RegisterProperty(const String& property_name, const String& default_value);
    ShorthandId RegisterShorthand(const String& shorthand_name, const String& property_names, ShorthandType type);

private:
    PropertySpecification properties_;
};

}  // namespace Rml
