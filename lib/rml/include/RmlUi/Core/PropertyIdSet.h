/*
 * One bit per property id in a fixed 256-bit std::bitset, with each id cast to size_t and used
 * directly as its bit position, so set operations never allocate.
 */
#pragma once
// A set of property ids (built-in and custom).

#include <bitset>

#include "RmlUi/Core/ID.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class PropertyIdSet {
public:
    // std::bitset's set, reset and test throw std::out_of_range for a position of 256 or more, so
    // larger ids fail here.
    void Insert(PropertyId id) { bits.set(size_t(id)); }
    void Erase(PropertyId id) { bits.reset(size_t(id)); }
    bool Contains(PropertyId id) const { return bits.test(size_t(id)); }
    bool Empty() const { return bits.none(); }
    size_t Size() const { return bits.count(); }
    void Clear() { bits.reset(); }
    PropertyIdSet& operator|=(const PropertyIdSet& o) {
        bits |= o.bits;
        return *this;
    }
    bool operator==(const PropertyIdSet& o) const { return bits == o.bits; }
    // Scans all 256 bits, giving ids in ascending order.
    Vector<PropertyId> ToVector() const {
        Vector<PropertyId> ids;
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits.test(i)) ids.push_back(PropertyId(i));
        return ids;
    }

private:
    std::bitset<256> bits;
};

}  // namespace Rml
