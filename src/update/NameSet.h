#pragma once

// A set of names for lookups only: views of strings that outlive the set (or that the set keeps
// itself), in an open-addressed table at most half full. Two views a name, no node per name: the
// file check holds one entry per listed file.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class NameSet
{
public:
    void Clear()
    {
        slots.clear();
        kept.clear();
        count = 0;
    }

    // Room for `names` names without growing.
    void Reserve(std::size_t names)
    {
        std::size_t size = 16;
        while (size < names * 2)
            size *= 2;
        if (size > slots.size())
            Rehash(size);
    }

    // `name` must outlive the set.
    void InsertView(std::string_view name)
    {
        if ((count + 1) * 2 > slots.size())
            Rehash(slots.empty() ? 16 : slots.size() * 2);
        std::string_view& slot = Find(name);
        if (slot.data() == nullptr)
        {
            slot = name;
            ++count;
        }
    }

    // A name the set keeps a copy of.
    void Insert(std::string name)
    {
        if (!Contains(name))
            InsertView(kept.emplace_back(std::move(name)));
    }

    bool Contains(std::string_view name) const
    {
        return !slots.empty() && const_cast<NameSet*>(this)->Find(name).data() != nullptr;
    }

private:
    // The slot holding `name`, or the free one where it would go. A free slot's view has no data.
    std::string_view& Find(std::string_view name)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(name)&mask;; at = (at + 1) & mask)
            if (slots[at].data() == nullptr || slots[at] == name)
                return slots[at];
    }

    void Rehash(std::size_t size)
    {
        std::vector<std::string_view> old(size);
        old.swap(slots);
        for (const std::string_view name : old)
            if (name.data() != nullptr)
                Find(name) = name;
    }

    std::vector<std::string_view> slots;
    std::deque<std::string> kept;
    std::size_t count = 0;
};
