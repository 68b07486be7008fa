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
    if (this->m_Owner == nullptr) {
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
    if (owner == nullptr || owner->m_Keys.Size() < 2 || !owner->m_Keys.Contains(self)) {
        return;
    }
    self->ComputeTangents(GetPrevious(), GetNext());
}

} // namespace velk::spline
