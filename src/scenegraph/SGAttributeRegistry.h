#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velk::scenegraph {

class SGBaseAttribute;

// The graph's attributes by identity text, as an open-addressed table of the attributes themselves: each is found
// under its own text, so the table holds no key and takes no allocation per entry. A scene holds millions of
// attributes. The names are a container's, as for the maps the graph keeps beside it.
//
// The text of a registered attribute must not change while it is registered: whatever changes it erases the
// attribute first and inserts it again afterwards.
class SGAttributeRegistry {
public:
    // False, changing nothing, when an attribute of the same text is registered already: that one keeps it.
    bool insert(SGBaseAttribute* attribute);
    SGBaseAttribute* find(std::string_view uuid) const;
    // Removes the attribute if it is the one registered under its text; false otherwise.
    bool erase(const SGBaseAttribute* attribute);
    // Room for this many attributes in all, so that inserting up to that many never grows the table.
    void reserve(std::size_t count);
    std::size_t size() const { return m_Count; }
    void clear();

private:
    std::size_t Home(std::string_view uuid) const;
    // The slot that holds the text, or the empty slot where it would go.
    std::size_t Probe(std::string_view uuid) const;
    void Grow(std::size_t slotCount);

    // A power of two in size, or empty; at most three quarters full.
    std::vector<SGBaseAttribute*> m_Slots;
    std::size_t m_Count = 0;
};

} // namespace velk::scenegraph
