#pragma once

#include <cstddef>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace velk::scenegraph {

class SGBaseAttribute;

// An output's destinations in the order they were connected. Whatever walks them (a file's text, an undo record,
// the order connections are made again on undo, the lists handed to callers) then follows the scene's history
// rather than where the attributes happen to lie in memory. Most outputs have a handful: those are searched in
// place, and a lookup table is made only for the few that feed many (the time feeding every curve).
class SGDestinationList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SGBaseAttribute*;
        using difference_type = std::ptrdiff_t;
        using pointer = SGBaseAttribute* const*;
        using reference = SGBaseAttribute* const&;

        const_iterator() = default;
        reference operator*() const { return *m_Place; }
        const_iterator& operator++()
        {
            ++m_Place;
            SkipHoles();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_Place == other.m_Place; }
        bool operator!=(const const_iterator& other) const { return m_Place != other.m_Place; }

    private:
        friend class SGDestinationList;
        using Place = std::vector<SGBaseAttribute*>::const_iterator;
        const_iterator(Place place, Place end)
            : m_Place(place)
            , m_End(end)
        {
            SkipHoles();
        }
        void SkipHoles()
        {
            while (m_Place != m_End && *m_Place == nullptr) {
                ++m_Place;
            }
        }
        Place m_Place;
        Place m_End;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(m_Order.begin(), m_Order.end()); }
    const_iterator end() const { return const_iterator(m_Order.end(), m_Order.end()); }
    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    std::size_t count(const SGBaseAttribute* destination) const { return Find(destination) != kAbsent ? 1 : 0; }

    // Appends; false, changing nothing, when the destination is listed already.
    bool insert(SGBaseAttribute* destination);
    // The others keep their order.
    void erase(const SGBaseAttribute* destination);

private:
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    // Above this many entries a lookup table replaces the search through the list.
    static constexpr std::size_t kSearchedInPlace = 16;

    std::size_t Find(const SGBaseAttribute* destination) const;
    // Drops the holes left by removals once they outnumber the entries, so that a walk stays proportional to them.
    void Compact();

    // Removed entries leave a null behind until the next compaction: removing many destinations one by one
    // (a scene's curves leaving the time) would otherwise shift the list each time.
    std::vector<SGBaseAttribute*> m_Order;
    std::unordered_map<const SGBaseAttribute*, std::size_t> m_Index;
    std::size_t m_Count = 0;
};

} // namespace velk::scenegraph
