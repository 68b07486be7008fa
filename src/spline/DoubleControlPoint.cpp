#include "spline/DoubleControlPoint.h"

#include "scene/NodeType.h"

#include <atomic>

namespace velk::spline {

namespace {
std::atomic<std::uint32_t> gNextDoubleControlPointId { 0 };
} // namespace

DoubleControlPoint::DoubleControlPoint()
    : DoubleControlPoint("DoubleControlPoint")
{
}

DoubleControlPoint::DoubleControlPoint(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::DoubleKey)
    , m_Id(static_cast<std::int32_t>(gNextDoubleControlPointId++))
{
}

DoubleControlPoint::~DoubleControlPoint()
{
    if (m_Owner != nullptr) {
        m_Owner->RemoveControlPoint(this);
    }
}

void DoubleControlPoint::SetTime(double time)
{
    m_Time = time;
    if (m_Owner != nullptr) {
        m_Owner->m_Keys.Sort();
    }
}

void DoubleControlPoint::SetValue(double value)
{
    m_Value = value;
    if (m_Owner == nullptr) {
        return;
    }
    DoubleControlPoint* previous = GetPrevious();
    DoubleControlPoint* next = GetNext();
    UpdateTangents();
    if (previous != nullptr) {
        previous->UpdateTangents();
    }
    if (next != nullptr) {
        next->UpdateTangents();
    }
}

void DoubleControlPoint::SetTension(double tension)
{
    m_Tension = tension;
    UpdateTangents();
}

void DoubleControlPoint::SetContinuity(double continuity)
{
    m_Continuity = continuity;
    UpdateTangents();
}

void DoubleControlPoint::SetBias(double bias)
{
    m_Bias = bias;
    UpdateTangents();
}

void DoubleControlPoint::SetTangentMode(std::int32_t mode)
{
    m_TangentMode = mode;
    UpdateTangents();
}

DoubleControlPoint* DoubleControlPoint::GetPrevious() const
{
    return m_Owner == nullptr ? nullptr : m_Owner->m_Keys.Neighbour(this, -1);
}

DoubleControlPoint* DoubleControlPoint::GetNext() const
{
    return m_Owner == nullptr ? nullptr : m_Owner->m_Keys.Neighbour(this, 1);
}

void DoubleControlPoint::UpdateTangents()
{
    if (m_Owner == nullptr || m_Owner->m_Keys.Size() < 2 || !m_Owner->m_Keys.Contains(this)) {
        return;
    }
    ComputeTangents(GetPrevious(), GetNext());
}

void DoubleControlPoint::ComputeTangents(const DoubleControlPoint* previous, const DoubleControlPoint* next)
{
    if (previous != nullptr && next != nullptr) {
        const TangentWeights weights = MakeTangentWeights(previous->m_Time, m_Time, next->m_Time);
        InteriorTangents(m_TangentMode, previous->m_Value, m_Value, next->m_Value, weights,
            TangentShape { m_Tension, m_Continuity, m_Bias }, m_InTangent, m_OutTangent);
    } else if (next != nullptr) {
        EndTangent(m_TangentMode, next->m_Value - m_Value, m_OutTangent);
    } else if (previous != nullptr) {
        EndTangent(m_TangentMode, m_Value - previous->m_Value, m_InTangent);
    }
}

} // namespace velk::spline
