#pragma once

// Member bodies of CurveKey; included only by the source of each key kind, which instantiates them.

#include "spline/CurveKey.h"

namespace velk::spline {

template <class Curve> std::atomic<std::uint32_t> CurveKey<Curve>::gNextId { 0 };

template <class Curve>
CurveKey<Curve>::CurveKey(const std::string& name, const scene::NodeType& type)
    : scene::BaseNode(name, type)
    , m_Id(static_cast<std::int32_t>(gNextId++))
{
}

template <class Curve> void CurveKey<Curve>::SetTime(double time)
{
    // A key node hands its time over at every evaluation: an unchanged time in an ordered curve changes neither
    // the order nor a tangent, and redoing them for each key of a long curve would be quadratic.
    const bool unchanged = time == m_Time;
    m_Time = time;
    if (m_Owner != nullptr && !(unchanged && m_Owner->KeysInOrder())) {
        m_Owner->KeysChanged();
    }
}

} // namespace velk::spline
