#pragma once

#include "scene/BaseNode.h"
#include "spline/KeyList.h"

#include <string>
#include <vector>

namespace velk::spline {

template <class Curve> class CurveKey;
template <class Key, class Curve, class Value, unsigned kModes> class ShapedKey;

// What a curve kind keeps up to date. SortOnly: its keys have no tangents, Update and every key change
// re-sort. SortKeepingTangents: Update re-sorts and recomputes every tangent, a key change only re-sorts
// (the tangents change through the key setters). SortAndTangents: Update and every key change re-sort and
// recompute every tangent.
enum class KeyChangeUpkeep { SortOnly, SortKeepingTangents, SortAndTangents };

// The key list and its bookkeeping, the same for every curve kind. `Curve` is the kind deriving from this;
// `Key` is its key kind. The curve does not own its keys; destroying it leaves them
// detached. Member bodies live in KeyedCurveImpl.h and are instantiated once per kind in the kind's source.
template <class Curve, class Key, KeyChangeUpkeep kUpkeep> class KeyedCurve : public scene::BaseNode {
public:
    KeyedCurve(const KeyedCurve&) = delete;
    KeyedCurve& operator=(const KeyedCurve&) = delete;

    // False for a null key or a key whose time is not >= 0 (NaN included); otherwise the key joins and the
    // curve redoes its order (and, for kinds that keep tangents up to date, every tangent).
    bool AddControlPoint(Key* key);
    // False for a null key or one this curve does not hold; otherwise detaches it and redoes as above.
    bool RemoveControlPoint(Key* key);
    void Clear();
    // Sorts the keys by time (equal times keep their order) and, unless the keys have none, recomputes
    // every tangent.
    void Update();
    // While one lives, an added key only joins the list (its membership read from the key's own curve) and no key
    // change re-sorts or recomputes a tangent; its end does the one sort and tangent pass (Update) they need. For
    // building a curve of many keys at once. One made while another lives leaves the end to the outer one; a curve
    // destroyed first lets its hold go.
    class UpkeepHold {
    public:
        explicit UpkeepHold(KeyedCurve& curve)
            : m_Curve(curve.m_UpkeepHold == nullptr ? &curve : nullptr)
        {
            if (m_Curve != nullptr) {
                m_Curve->m_UpkeepHold = this;
            }
        }
        ~UpkeepHold()
        {
            if (m_Curve != nullptr) {
                m_Curve->m_UpkeepHold = nullptr;
                m_Curve->Update();
            }
        }
        UpkeepHold(const UpkeepHold&) = delete;
        UpkeepHold& operator=(const UpkeepHold&) = delete;

    private:
        friend class KeyedCurve;
        KeyedCurve* m_Curve;
    };
    bool IsUpkeepHeld() const { return m_UpkeepHold != nullptr; }
    // Whether the keys are known to be in time order, as the last sort left them.
    bool KeysInOrder() const { return m_Keys.IsOrdered(); }

    const std::vector<Key*>& GetControlPoints() const { return m_Keys.Items(); }
    // -1 for an empty curve.
    double GetStartTime() const;
    double GetEndTime() const;

protected:
    KeyedCurve(const std::string& name, const scene::NodeType& type);
    ~KeyedCurve() override;

    // The key joins without any re-sort; false as AddControlPoint refuses.
    bool Attach(Key* key);

    // The curve's value at `time`: `neutral` on an empty curve or one whose first key is later than its
    // last, an end key's value at or beyond it, otherwise `between(a, b, u)` for the bracketing keys.
    template <class Value, class Between> Value Bracketed(double time, const Value& neutral, Between between) const
    {
        const KeyBracket bracket = m_Keys.Find(time);
        switch (bracket.where) {
        case KeyBracket::Where::Neutral:
            return neutral;
        case KeyBracket::Where::First:
        case KeyBracket::Where::Last:
            return m_Keys.At(bracket.a)->GetValue();
        case KeyBracket::Where::Between:
            break;
        }
        return between(*m_Keys.At(bracket.a), *m_Keys.At(bracket.b), bracket.u);
    }

    KeyList<Curve, Key> m_Keys;

private:
    friend Key;
    friend class CurveKey<Curve>;
    template <class, class, class, unsigned> friend class ShapedKey;

    void KeysChanged();

    UpkeepHold* m_UpkeepHold = nullptr;
};

} // namespace velk::spline
