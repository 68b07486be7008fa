#include "spline/TCBControlPoint.h"

#include "scene/NodeType.h"

#include <atomic>

namespace velk::spline {

namespace {
std::atomic<std::uint32_t> gNextTCBControlPointId { 0 };
} // namespace

TCBControlPoint::TCBControlPoint()
    : TCBControlPoint("TCBControlPoint")
{
}

TCBControlPoint::TCBControlPoint(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::TKey)
    , m_Id(static_cast<std::int32_t>(gNextTCBControlPointId++))
{
}

TCBControlPoint::~TCBControlPoint()
{
    if (m_Owner != nullptr) {
        m_Owner->RemoveControlPoint(this);
    }
}

void TCBControlPoint::SetTime(double time)
{
    m_Time = time;
    if (m_Owner != nullptr) {
        m_Owner->Update();
    }
}

void TCBControlPoint::SetTimeNoUpdate(double time)
{
    m_Time = time;
    if (m_Owner != nullptr) {
        m_Owner->m_Keys.MarkUnordered();
    }
}

void TCBControlPoint::SetValue(const maths::Real3& value)
{
    m_Value = value;
    if (m_Owner == nullptr) {
        return;
    }
    TCBControlPoint* previous = GetPrevious();
    TCBControlPoint* next = GetNext();
    UpdateTangents();
    if (previous != nullptr) {
        previous->UpdateTangents();
    }
    if (next != nullptr) {
        next->UpdateTangents();
    }
}

void TCBControlPoint::SetTension(double tension)
{
    m_Tension = tension;
    UpdateTangents();
}

void TCBControlPoint::SetContinuity(double continuity)
{
    m_Continuity = continuity;
    UpdateTangents();
}

void TCBControlPoint::SetBias(double bias)
{
    m_Bias = bias;
    UpdateTangents();
}

void TCBControlPoint::SetXTangentMode(std::int32_t mode)
{
    SetTangentMode(0, mode);
}

void TCBControlPoint::SetYTangentMode(std::int32_t mode)
{
    SetTangentMode(1, mode);
}

void TCBControlPoint::SetZTangentMode(std::int32_t mode)
{
    SetTangentMode(2, mode);
}

void TCBControlPoint::SetTangentMode(unsigned axis, std::int32_t mode)
{
    m_TangentModes[axis] = mode;
    UpdateTangents();
}

TCBControlPoint* TCBControlPoint::GetPrevious() const
{
    return m_Owner == nullptr ? nullptr : m_Owner->m_Keys.Neighbour(this, -1);
}

TCBControlPoint* TCBControlPoint::GetNext() const
{
    return m_Owner == nullptr ? nullptr : m_Owner->m_Keys.Neighbour(this, 1);
}

void TCBControlPoint::UpdateTangents()
{
    if (m_Owner == nullptr || m_Owner->m_Keys.Size() < 2 || !m_Owner->m_Keys.Contains(this)) {
        return;
    }
    ComputeTangents(GetPrevious(), GetNext());
}

void TCBControlPoint::ComputeTangents(const TCBControlPoint* previous, const TCBControlPoint* next)
{
    if (previous != nullptr && next != nullptr) {
        const TangentWeights weights = MakeTangentWeights(previous->m_Time, m_Time, next->m_Time);
        const TangentShape shape { m_Tension, m_Continuity, m_Bias };
        for (unsigned axis = 0; axis < 3; ++axis) {
            InteriorTangents(m_TangentModes[axis], previous->m_Value[axis], m_Value[axis], next->m_Value[axis], weights,
                shape, m_InTangent[axis], m_OutTangent[axis]);
        }
    } else if (next != nullptr) {
        for (unsigned axis = 0; axis < 3; ++axis) {
            EndTangent(m_TangentModes[axis], next->m_Value[axis] - m_Value[axis], m_OutTangent[axis]);
        }
    } else if (previous != nullptr) {
        for (unsigned axis = 0; axis < 3; ++axis) {
            EndTangent(m_TangentModes[axis], m_Value[axis] - previous->m_Value[axis], m_InTangent[axis]);
        }
    }
}

} // namespace velk::spline
