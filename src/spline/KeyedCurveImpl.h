#pragma once

// Member bodies of KeyedCurve; included only by the source of each curve kind, which instantiates them.

#include "spline/KeyedCurve.h"

namespace velk::spline {

template <class Curve, class Key, KeyChangeUpkeep kUpkeep>
KeyedCurve<Curve, Key, kUpkeep>::KeyedCurve(const std::string& name, const scene::NodeType& type)
    : scene::BaseNode(name, type)
{
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep> KeyedCurve<Curve, Key, kUpkeep>::~KeyedCurve()
{
    if (m_UpkeepHold != nullptr) {
        m_UpkeepHold->m_Curve = nullptr;
    }
    Clear();
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep>
bool KeyedCurve<Curve, Key, kUpkeep>::AddControlPoint(Key* key)
{
    const bool wasOrdered = m_Keys.IsOrdered();
    const std::size_t before = m_Keys.Size();
    if (!Attach(key)) {
        return false;
    }
    // A key that joins after the last one leaves the order as it was and changes no tangent but its own and
    // its predecessor's: a curve read key by key in time order stays linear in its keys.
    if (wasOrdered && m_Keys.IsOrdered() && m_Keys.Size() == before + 1) {
        if constexpr (kUpkeep == KeyChangeUpkeep::SortAndTangents) {
            if (!IsUpkeepHeld()) {
                m_Keys.ComputeTangentsAtTheEnd();
            }
        }
        return true;
    }
    KeysChanged();
    return true;
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep> bool KeyedCurve<Curve, Key, kUpkeep>::Attach(Key* key)
{
    if (key == nullptr || !IsKeyTime(key->GetTime())) {
        return false;
    }
    if (IsUpkeepHeld()) {
        m_Keys.AttachFresh(key, static_cast<Curve*>(this));
    } else {
        m_Keys.Attach(key, static_cast<Curve*>(this));
    }
    return true;
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep>
bool KeyedCurve<Curve, Key, kUpkeep>::RemoveControlPoint(Key* key)
{
    if (key == nullptr || !m_Keys.Detach(key)) {
        return false;
    }
    KeysChanged();
    return true;
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep> void KeyedCurve<Curve, Key, kUpkeep>::Clear()
{
    m_Keys.DetachAll();
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep> void KeyedCurve<Curve, Key, kUpkeep>::Update()
{
    if constexpr (kUpkeep == KeyChangeUpkeep::SortOnly) {
        m_Keys.Sort();
    } else {
        m_Keys.SortAndComputeTangents();
    }
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep> double KeyedCurve<Curve, Key, kUpkeep>::GetStartTime() const
{
    return m_Keys.StartTime();
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep> double KeyedCurve<Curve, Key, kUpkeep>::GetEndTime() const
{
    return m_Keys.EndTime();
}

template <class Curve, class Key, KeyChangeUpkeep kUpkeep> void KeyedCurve<Curve, Key, kUpkeep>::KeysChanged()
{
    if (IsUpkeepHeld()) {
        // The release sorts; until then lookups take the list as it stands.
        m_Keys.MarkUnordered();
        return;
    }
    if constexpr (kUpkeep == KeyChangeUpkeep::SortAndTangents) {
        Update();
    } else {
        m_Keys.Sort();
    }
}

} // namespace velk::spline
