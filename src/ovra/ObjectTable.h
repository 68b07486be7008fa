#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace ovra {

// An ordered list of owned engine objects, in the order of insertion. Lookup by id
// finds the first entry with that id.
template <class T> class ObjectTable {
public:
    T* find(int id) const
    {
        for (const auto& entry : m_Entries)
            if (entry->id() == id)
                return entry.get();
        return nullptr;
    }

    T* append(std::unique_ptr<T> object)
    {
        m_Entries.push_back(std::move(object));
        return m_Entries.back().get();
    }

    // Removes the first entry with the id, keeping the order of the rest, and hands
    // over its ownership; null when none has it.
    std::unique_ptr<T> take(int id)
    {
        auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [id](const auto& e) { return e->id() == id; });
        if (it == m_Entries.end())
            return nullptr;
        std::unique_ptr<T> object = std::move(*it);
        m_Entries.erase(it);
        return object;
    }

    std::vector<std::unique_ptr<T>> take_all() { return std::exchange(m_Entries, {}); }

    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    auto begin() const { return m_Entries.begin(); }
    auto end() const { return m_Entries.end(); }

private:
    std::vector<std::unique_ptr<T>> m_Entries;
};

} // namespace ovra
