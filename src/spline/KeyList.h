#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

namespace velk::spline {

// Where a time falls on a curve: nowhere (empty curve or keys out of order), on an end key, or
// between key `a` and key `b` at the normalised parameter `u`.
struct KeyBracket {
    enum class Where { Neutral, First, Last, Between };
    Where where = Where::Neutral;
    std::size_t a = 0;
    std::size_t b = 0;
    double u = 0.0;
};

// The ordered list of keys every curve kind holds. Keys are not owned; a key must offer
// GetTime() and SetSpline(Curve*).
template <class Curve, class Key> class KeyList {
public:
    const std::vector<Key*>& Items() const { return m_Keys; }
    std::size_t Size() const { return m_Keys.size(); }
    Key* At(std::size_t i) const { return m_Keys[i]; }

    // Time of the first and last key, or -1 on an empty curve.
    double StartTime() const { return m_Keys.empty() ? -1.0 : m_Keys.front()->GetTime(); }
    double EndTime() const { return m_Keys.empty() ? -1.0 : m_Keys.back()->GetTime(); }

    // Sorts the keys and lets each compute its tangents from its neighbours; a curve of fewer
    // than two keys has no tangents to compute.
    void SortAndComputeTangents()
    {
        Sort();
        const std::size_t n = m_Keys.size();
        if (n < 2) {
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            m_Keys[i]->ComputeTangents(i > 0 ? m_Keys[i - 1] : nullptr, i + 1 < n ? m_Keys[i + 1] : nullptr);
        }
    }

    bool Contains(const Key* key) const { return Locate(key) != m_Keys.end(); }

    // The key `step` places away from `key`, or null past either end or when `key` is not held.
    Key* Neighbour(const Key* key, long step) const
    {
        auto it = Locate(key);
        if (it == m_Keys.end()) {
            return nullptr;
        }
        const long index = static_cast<long>(it - m_Keys.begin()) + step;
        if (index < 0 || index >= static_cast<long>(m_Keys.size())) {
            return nullptr;
        }
        return m_Keys[static_cast<std::size_t>(index)];
    }

    // Takes `key` into this list: a key still held by another curve leaves it first, and a key
    // already held here is not listed twice (either would leave a dangling entry behind once the
    // key is destroyed).
    void Attach(Key* key, Curve* owner)
    {
        Curve* previous = key->GetSpline();
        if (previous != nullptr && previous != owner) {
            previous->RemoveControlPoint(key);
        }
        // A key's owner is the curve whose list holds it: only a key that names this curve can be listed, and
        // a curve built key by key need not search its list for each new one.
        if (previous == owner && Contains(key)) {
            return;
        }
        key->SetSpline(owner);
        if (!m_Keys.empty() && Earlier(key, m_Keys.back())) {
            m_Ordered = false;
        }
        m_Keys.push_back(key);
    }

    // As Attach, with membership read from the key's curve instead of a search of the list: for a curve whose
    // keys all came through its own Attach or AttachFresh, where a key names its curve exactly while listed.
    void AttachFresh(Key* key, Curve* owner)
    {
        Curve* previous = key->GetSpline();
        if (previous == owner) {
            return;
        }
        if (previous != nullptr) {
            previous->RemoveControlPoint(key);
        }
        key->SetSpline(owner);
        if (!m_Keys.empty() && Earlier(key, m_Keys.back())) {
            m_Ordered = false;
        }
        m_Keys.push_back(key);
    }

    bool Detach(Key* key)
    {
        auto it = std::find(m_Keys.begin(), m_Keys.end(), key);
        if (it == m_Keys.end()) {
            return false;
        }
        key->SetSpline(nullptr);
        m_Keys.erase(it);
        return true;
    }

    void DetachAll()
    {
        for (Key* key : m_Keys) {
            key->SetSpline(nullptr);
        }
        m_Keys.clear();
        m_Ordered = true;
    }

    // Stable, so keys with equal times keep the order in which they came.
    void Sort()
    {
        if (!std::is_sorted(m_Keys.begin(), m_Keys.end(), Earlier)) {
            std::stable_sort(m_Keys.begin(), m_Keys.end(), Earlier);
        }
        m_Ordered = true;
    }

    // A key's time changed without a re-sort: lookups must take the list as it stands.
    void MarkUnordered() { m_Ordered = false; }
    // Whether the keys are known to be in time order.
    bool IsOrdered() const { return m_Ordered; }

    // After a key joined at the end of an ordered list: the tangents that depend on the new last key, its own
    // and its predecessor's, as SortAndComputeTangents would leave them.
    void ComputeTangentsAtTheEnd()
    {
        const std::size_t n = m_Keys.size();
        if (n < 2) {
            return;
        }
        for (std::size_t i = n - 2; i < n; ++i) {
            m_Keys[i]->ComputeTangents(i > 0 ? m_Keys[i - 1] : nullptr, i + 1 < n ? m_Keys[i + 1] : nullptr);
        }
    }

    KeyBracket Find(double time) const
    {
        KeyBracket bracket;
        const std::size_t n = m_Keys.size();
        if (n == 0 || std::isnan(time)) {
            return bracket;
        }
        const double first = m_Keys.front()->GetTime();
        const double last = m_Keys.back()->GetTime();
        if (!(first <= last)) {
            return bracket;
        }
        if (time <= first) {
            bracket.where = KeyBracket::Where::First;
            return bracket;
        }
        if (time >= last) {
            bracket.where = KeyBracket::Where::Last;
            bracket.a = n - 1;
            return bracket;
        }
        // Here n >= 2 and the first key is earlier than the time, the last key later.
        std::size_t b = n - 1;
        if (m_Ordered) {
            b = OrderedSegment(time);
        } else {
            for (std::size_t i = 1; i < n; ++i) {
                if (m_Keys[i]->GetTime() > time) {
                    b = i;
                    break;
                }
            }
        }
        const double ta = m_Keys[b - 1]->GetTime();
        const double tb = m_Keys[b]->GetTime();
        bracket.where = KeyBracket::Where::Between;
        bracket.a = b - 1;
        bracket.b = b;
        bracket.u = (time - ta) / (tb - ta);
        return bracket;
    }

private:
    // In an ordered list, the first key later than `time`, for a time between the first key and the last. A curve is
    // mostly read at the frame after the one before, so the segment found last and the one after it are tried before
    // a search: each is the answer exactly when it brackets the time, whatever the search would have found.
    std::size_t OrderedSegment(double time) const
    {
        const std::size_t n = m_Keys.size();
        const auto brackets = [this, n, time](std::size_t b) {
            return b >= 1 && b < n && m_Keys[b - 1]->GetTime() <= time && time < m_Keys[b]->GetTime();
        };
        const std::size_t last = m_LastSegment.load(std::memory_order_relaxed);
        for (const std::size_t b : { last, last + 1 }) {
            if (brackets(b)) {
                m_LastSegment.store(b, std::memory_order_relaxed);
                return b;
            }
        }
        auto it = std::upper_bound(
            m_Keys.begin() + 1, m_Keys.end() - 1, time, [](double t, const Key* key) { return t < key->GetTime(); });
        const auto b = static_cast<std::size_t>(it - m_Keys.begin());
        m_LastSegment.store(b, std::memory_order_relaxed);
        return b;
    }

    // Where `key` is listed, or end(). A key's neighbours are looked up each time one of its settings changes:
    // in an ordered list the search starts from the key's time, so a long curve does not make that quadratic.
    typename std::vector<Key*>::const_iterator Locate(const Key* key) const
    {
        if (!m_Ordered || std::isnan(key->GetTime())) {
            return std::find(m_Keys.begin(), m_Keys.end(), key);
        }
        auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), key, Earlier);
        for (; it != m_Keys.end() && !Earlier(key, *it); ++it) {
            if (*it == key) {
                return it;
            }
        }
        return m_Keys.end();
    }

    // Ascending time with NaN last, a strict weak order even for a NaN set on an attached key.
    static bool Earlier(const Key* l, const Key* r)
    {
        const double a = l->GetTime();
        const double b = r->GetTime();
        return a < b || (!std::isnan(a) && std::isnan(b));
    }

    std::vector<Key*> m_Keys;
    bool m_Ordered = true;
    // Where the last search ended: only a hint, so readers on several threads may each leave theirs.
    mutable std::atomic<std::size_t> m_LastSegment { 0 };
};

// A key time a curve accepts: zero or more (NaN refused, it has no place in the order).
inline bool IsKeyTime(double time)
{
    return time >= 0.0;
}

} // namespace velk::spline
