#include "scenegraph/SGAttributeRegistry.h"

#include "scenegraph/SGBaseAttribute.h"

#include <algorithm>
#include <functional>

namespace velk::scenegraph {

namespace {
constexpr std::size_t kFirstSlots = 16;

// Slots needed to hold this many at three quarters full at most.
std::size_t SlotsFor(std::size_t count)
{
    std::size_t slotCount = kFirstSlots;
    while (slotCount / 4 * 3 < count) {
        slotCount *= 2;
    }
    return slotCount;
}
} // namespace

std::size_t SGAttributeRegistry::Home(std::string_view uuid) const
{
    return std::hash<std::string_view>()(uuid) & (m_Slots.size() - 1);
}

std::size_t SGAttributeRegistry::Probe(std::string_view uuid) const
{
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t slot = Home(uuid);
    while (m_Slots[slot] != nullptr && m_Slots[slot]->UuidText() != uuid) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

bool SGAttributeRegistry::insert(SGBaseAttribute* attribute)
{
    if (m_Slots.size() / 4 * 3 <= m_Count) {
        Grow(SlotsFor(m_Count + 1));
    }
    const std::size_t slot = Probe(attribute->UuidText());
    if (m_Slots[slot] != nullptr) {
        return false;
    }
    m_Slots[slot] = attribute;
    ++m_Count;
    return true;
}

SGBaseAttribute* SGAttributeRegistry::find(std::string_view uuid) const
{
    return m_Slots.empty() ? nullptr : m_Slots[Probe(uuid)];
}

bool SGAttributeRegistry::erase(const SGBaseAttribute* attribute)
{
    if (m_Slots.empty()) {
        return false;
    }
    std::size_t hole = Probe(attribute->UuidText());
    if (m_Slots[hole] != attribute) {
        return false;
    }
    // Later entries of the same run move back over the hole when their home does not lie between the hole and
    // them, so that every entry stays reachable from its home without markers for removed ones.
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t next = hole;
    while (true) {
        next = (next + 1) & mask;
        if (m_Slots[next] == nullptr) {
            break;
        }
        const std::size_t home = Home(m_Slots[next]->UuidText());
        const std::size_t fromHome = (next - home) & mask;
        const std::size_t fromHole = (next - hole) & mask;
        if (fromHome >= fromHole) {
            m_Slots[hole] = m_Slots[next];
            hole = next;
        }
    }
    m_Slots[hole] = nullptr;
    --m_Count;
    return true;
}

void SGAttributeRegistry::reserve(std::size_t count)
{
    if (m_Slots.size() / 4 * 3 < count) {
        Grow(SlotsFor(count));
    }
}

void SGAttributeRegistry::clear()
{
    // The room stays: a document opened after a clear is mostly as large as the scene before it.
    std::fill(m_Slots.begin(), m_Slots.end(), nullptr);
    m_Count = 0;
}

void SGAttributeRegistry::Grow(std::size_t slotCount)
{
    std::vector<SGBaseAttribute*> old(slotCount, nullptr);
    old.swap(m_Slots);
    for (SGBaseAttribute* attribute : old) {
        if (attribute != nullptr) {
            m_Slots[Probe(attribute->UuidText())] = attribute;
        }
    }
}

} // namespace velk::scenegraph
