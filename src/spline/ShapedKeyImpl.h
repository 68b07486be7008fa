#pragma once

// Member bodies of ShapedKey; included only by the source of each key kind, which instantiates them.

#include "spline/CurveKeyImpl.h"
#include "spline/ShapedKey.h"

namespace velk::spline {

template <class Key, class Curve, class Value, unsigned kModes>
ShapedKey<Key, Curve, Value, kModes>::ShapedKey(const std::string& name, const scene::NodeType& type, const Value& zero)
    : CurveKey<Curve>(name, type)
    , m_Value(zero)
    , m_InTangent(zero)
    , m_OutTangent(zero)
{
    for (std::int32_t& mode : m_TangentModes) {
        mode = kTangentSpline;
    }
}

template <class Key, class Curve, class Value, unsigned kModes>
void ShapedKey<Key, Curve, Value, kModes>::SetValue(const Value& value)
{
    m_Value = value;
    const Curve* owner = this->m_Owner;
    if (owner == nullptr) {
        return;
    }
    if (owner->IsUpkeepHeld()) {
        // A curve built a key at a time sets each key's value while that key is its newest: it takes its tangents
        // from the key before it, as at the end of a curve. The others wait for the release.
        const auto& keys = owner->m_Keys;
        if (keys.Size() >= 2 && keys.At(keys.Size() - 1) == static_cast<const Key*>(this)) {
            static_cast<Key*>(this)->ComputeTangents(keys.At(keys.Size() - 2), nullptr);
        }
        return;
    }
    Key* previous = GetPrevious();
    Key* next = GetNext();
    UpdateTangents();
    if (previous != nullptr) {
        previous->UpdateTangents();
    }
    if (next != nullptr) {
        next->UpdateTangents();
    }
}

template <class Key, class Curve, class Value, unsigned kModes>
void ShapedKey<Key, Curve, Value, kModes>::SetTension(double tension)
{
    m_Tension = tension;
    UpdateTangents();
}

template <class Key, class Curve, class Value, unsigned kModes>
void ShapedKey<Key, Curve, Value, kModes>::SetContinuity(double continuity)
{
    m_Continuity = continuity;
    UpdateTangents();
}

template <class Key, class Curve, class Value, unsigned kModes>
void ShapedKey<Key, Curve, Value, kModes>::SetBias(double bias)
{
    m_Bias = bias;
    UpdateTangents();
}

template <class Key, class Curve, class Value, unsigned kModes>
void ShapedKey<Key, Curve, Value, kModes>::SetModeOf(unsigned axis, std::int32_t mode)
{
    m_TangentModes[axis] = mode;
    UpdateTangents();
}

template <class Key, class Curve, class Value, unsigned kModes>
Key* ShapedKey<Key, Curve, Value, kModes>::GetPrevious() const
{
    const Curve* owner = this->m_Owner;
    return owner == nullptr ? nullptr : owner->m_Keys.Neighbour(static_cast<const Key*>(this), -1);
}

template <class Key, class Curve, class Value, unsigned kModes>
Key* ShapedKey<Key, Curve, Value, kModes>::GetNext() const
{
    const Curve* owner = this->m_Owner;
    return owner == nullptr ? nullptr : owner->m_Keys.Neighbour(static_cast<const Key*>(this), 1);
}

template <class Key, class Curve, class Value, unsigned kModes>
void ShapedKey<Key, Curve, Value, kModes>::UpdateTangents()
{
    auto* self = static_cast<Key*>(this);
    const Curve* owner = this->m_Owner;
    // A curve that holds its upkeep computes every tangent once it releases it.
    if (owner == nullptr || owner->IsUpkeepHeld() || owner->m_Keys.Size() < 2 || !owner->m_Keys.Contains(self)) {
        return;
    }
    self->ComputeTangents(GetPrevious(), GetNext());
}

} // namespace velk::spline
