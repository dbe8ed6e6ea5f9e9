#pragma once
// A collection of properties keyed by id.

#include "RmlUi/Core/ID.h"
#include "RmlUi/Core/Property.h"

namespace Rml {

using PropertyMap = UnorderedMap<PropertyId, Property>;

class PropertyDictionary {
public:
    void SetProperty(PropertyId id, const Property& property) { properties[id] = property; }
    void RemoveProperty(PropertyId id) { properties.erase(id); }
    const Property* GetProperty(PropertyId id) const {
        auto it = properties.find(id);
        return it == properties.end() ? nullptr : &it->second;
    }
    int GetNumProperties() const { return int(properties.size()); }
    const PropertyMap& GetProperties() const { return properties; }
    // Copies every property of the other dictionary over this one's; with a specificity >= 0 the copies
    // get that specificity.
    void Import(const PropertyDictionary& other, int specificity = -1) {
        for (const auto& [id, p] : other.properties) {
            Property copy = p;
            if (specificity >= 0) copy.specificity = specificity;
            properties[id] = copy;
        }
    }
    // Copies the other's properties whose specificity is at least this one's.
    void Merge(const PropertyDictionary& other, int specificity_offset = 0) {
        for (const auto& [id, p] : other.properties) {
            Property copy = p;
            copy.specificity += specificity_offset;
            auto it = properties.find(id);
            if (it == properties.end() || it->second.specificity <= copy.specificity) properties[id] = copy;
        }
    }
    void Clear() { properties.clear(); }

private:
    PropertyMap properties;
};

}  // namespace Rml
