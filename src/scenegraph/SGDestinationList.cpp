/*
 * Keeps a duplicate-free list of destination pointers in insertion order, with cheap removal.
 * m_Order holds the entries and the holes, m_Count the number of live entries, and m_Index, when
 * not empty, maps each live entry to its place in m_Order; insert, erase and Compact have to keep
 * the three in step.
 */
#include "scenegraph/SGDestinationList.h"

#include <algorithm>

namespace velk::scenegraph {

std::size_t SGDestinationList::Find(const SGBaseAttribute* destination) const
{
    if (destination == nullptr) {
        return kAbsent;
    }
    if (!m_Index.empty()) {
        const auto found = m_Index.find(destination);
        return found != m_Index.end() ? found->second : kAbsent;
    }
    const auto found = std::find(m_Order.begin(), m_Order.end(), destination);
    return found != m_Order.end() ? static_cast<std::size_t>(found - m_Order.begin()) : kAbsent;
}

bool SGDestinationList::insert(SGBaseAttribute* destination)
{
    if (destination == nullptr || Find(destination) != kAbsent) {
        return false;
    }
    m_Order.push_back(destination);
    ++m_Count;
    if (!m_Index.empty()) {
        m_Index.emplace(destination, m_Order.size() - 1);
    } else if (m_Count > kSearchedInPlace) {
        // Reached at the 17th live entry; holes are skipped, but the stored places still count
        // them.
        for (std::size_t i = 0; i < m_Order.size(); ++i) {
            if (m_Order[i] != nullptr) {
                m_Index.emplace(m_Order[i], i);
            }
        }
    }
    return true;
}

void SGDestinationList::erase(const SGBaseAttribute* destination)
{
    const std::size_t place = Find(destination);
    if (place == kAbsent) {
        return;
    }
    m_Order[place] = nullptr;
    --m_Count;
    if (!m_Index.empty()) {
        m_Index.erase(destination);
    }
    if (m_Count == 0) {
        m_Order.clear();
    } else if (m_Order.size() - m_Count > m_Count) {
        // With 20 slots and 9 live entries, the 11 holes outnumber them, so the list shrinks to 9
        // and any table is dropped.
        Compact();
    }
}

void SGDestinationList::Compact()
{
    m_Order.erase(std::remove(m_Order.begin(), m_Order.end(), nullptr), m_Order.end());
    if (m_Count <= kSearchedInPlace) {
        m_Index.clear();
        return;
    }
    for (std::size_t i = 0; i < m_Order.size(); ++i) {
        // Overwriting is enough: erase has already taken removed entries out of the table.
        m_Index[m_Order[i]] = i;
    }
}

} // namespace velk::scenegraph
