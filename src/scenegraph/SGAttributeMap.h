#pragma once

#include "scenegraph/SGBaseAttribute.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

namespace velk::scenegraph {

// A node's attributes in byte order of their names, looked up by name. The entries are the attributes alone,
// sorted by their own names, which never change: a scene holds millions of attributes, and a tree node per
// entry would take more than the attribute's value. Reads as a map of names to attributes would.
class SGAttributeMap {
public:
    struct Entry {
        std::string_view first;
        SGBaseAttribute* second;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = Entry;

        struct Arrow {
            Entry entry;
            const Entry* operator->() const { return &entry; }
        };

        const_iterator() = default;
        Entry operator*() const { return Entry { (*m_Place)->NameText(), *m_Place }; }
        Arrow operator->() const { return Arrow { **this }; }
        const_iterator& operator++()
        {
            ++m_Place;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_Place;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_Place == other.m_Place; }
        bool operator!=(const const_iterator& other) const { return m_Place != other.m_Place; }

    private:
        friend class SGAttributeMap;
        explicit const_iterator(std::vector<SGBaseAttribute*>::const_iterator place)
            : m_Place(place)
        {
        }
        std::vector<SGBaseAttribute*>::const_iterator m_Place;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(m_Attributes.begin()); }
    const_iterator end() const { return const_iterator(m_Attributes.end()); }
    std::size_t size() const { return m_Attributes.size(); }
    bool empty() const { return m_Attributes.empty(); }

    // The first entry whose name is not before the given one.
    const_iterator lower_bound(std::string_view name) const
    {
        return const_iterator(std::lower_bound(m_Attributes.begin(), m_Attributes.end(), name,
            [](const SGBaseAttribute* attribute, std::string_view key) { return attribute->NameText() < key; }));
    }
    const_iterator find(std::string_view name) const
    {
        const const_iterator place = lower_bound(name);
        return place != end() && place->first == name ? place : end();
    }

    // False, changing nothing, when the name is taken.
    bool Insert(SGBaseAttribute* attribute)
    {
        const const_iterator place = lower_bound(attribute->NameText());
        if (place != end() && place->first == attribute->NameText()) {
            return false;
        }
        InsertAt(place, attribute);
        return true;
    }
    // For a name known to be free, at the place lower_bound found for it.
    void InsertAt(const_iterator place, SGBaseAttribute* attribute) { m_Attributes.insert(place.m_Place, attribute); }
    void Erase(const_iterator place) { m_Attributes.erase(place.m_Place); }

private:
    std::vector<SGBaseAttribute*> m_Attributes;
};

} // namespace velk::scenegraph
