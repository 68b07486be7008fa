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
    m_Time = time;
    if (m_Owner != nullptr) {
        m_Owner->KeysChanged();
    }
}

} // namespace velk::spline
