#include "spline/ExpMapControlPoint.h"

#include "scene/NodeType.h"

#include <atomic>

namespace velk::spline {

namespace {
std::atomic<std::uint32_t> gNextExpMapControlPointId { 0 };
} // namespace

ExpMapControlPoint::ExpMapControlPoint()
    : ExpMapControlPoint("ExpMapControlPoint")
{
}

ExpMapControlPoint::ExpMapControlPoint(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::ExpMapControlPoint)
    , m_Id(static_cast<std::int32_t>(gNextExpMapControlPointId++))
{
}

ExpMapControlPoint::~ExpMapControlPoint()
{
    if (m_Owner != nullptr) {
        m_Owner->RemoveControlPoint(this);
    }
}

void ExpMapControlPoint::SetTime(double time)
{
    m_Time = time;
    if (m_Owner != nullptr) {
        m_Owner->Update();
    }
}

void ExpMapControlPoint::SetValue(const maths::QuatExpMap& value)
{
    m_Value = value;
    if (m_Owner == nullptr) {
        return;
    }
    ExpMapControlPoint* previous = GetPrevious();
    ExpMapControlPoint* next = GetNext();
    UpdateTangents();
    if (previous != nullptr) {
        previous->UpdateTangents();
    }
    if (next != nullptr) {
        next->UpdateTangents();
    }
}

void ExpMapControlPoint::SetTension(double tension)
{
    m_Tension = tension;
    UpdateTangents();
}

void ExpMapControlPoint::SetContinuity(double continuity)
{
    m_Continuity = continuity;
    UpdateTangents();
}

void ExpMapControlPoint::SetBias(double bias)
{
    m_Bias = bias;
    UpdateTangents();
}

void ExpMapControlPoint::SetXTangentMode(std::int32_t mode)
{
    SetTangentMode(0, mode);
}

void ExpMapControlPoint::SetYTangentMode(std::int32_t mode)
{
    SetTangentMode(1, mode);
}

void ExpMapControlPoint::SetZTangentMode(std::int32_t mode)
{
    SetTangentMode(2, mode);
}

void ExpMapControlPoint::SetTangentMode(unsigned axis, std::int32_t mode)
{
    m_TangentModes[axis] = mode;
    UpdateTangents();
}

ExpMapControlPoint* ExpMapControlPoint::GetPrevious() const
{
    return m_Owner == nullptr ? nullptr : m_Owner->m_Keys.Neighbour(this, -1);
}

ExpMapControlPoint* ExpMapControlPoint::GetNext() const
{
    return m_Owner == nullptr ? nullptr : m_Owner->m_Keys.Neighbour(this, 1);
}

void ExpMapControlPoint::UpdateTangents()
{
    if (m_Owner == nullptr || m_Owner->m_Keys.Size() < 2 || !m_Owner->m_Keys.Contains(this)) {
        return;
    }
    ComputeTangents(GetPrevious(), GetNext());
}

void ExpMapControlPoint::ComputeTangents(const ExpMapControlPoint* previous, const ExpMapControlPoint* next)
{
    // Unlike the translation key, a step (or unknown) mode zeroes its axis: the vectors start at
    // zero and are written whole.
    maths::Real3 in(0.0, 0.0, 0.0);
    maths::Real3 out(0.0, 0.0, 0.0);
    const maths::Real3 value = m_Value.GetExpMap();
    if (previous != nullptr && next != nullptr) {
        const maths::Real3 p = previous->m_Value.GetExpMap();
        const maths::Real3 n = next->m_Value.GetExpMap();
        const TangentWeights weights = MakeTangentWeights(previous->m_Time, m_Time, next->m_Time);
        const TangentShape shape { m_Tension, m_Continuity, m_Bias };
        for (unsigned axis = 0; axis < 3; ++axis) {
            InteriorTangents(m_TangentModes[axis], p[axis], value[axis], n[axis], weights, shape, in[axis], out[axis]);
        }
        m_InTangent.SetExpMap(in);
        m_OutTangent.SetExpMap(out);
    } else if (next != nullptr) {
        const maths::Real3 n = next->m_Value.GetExpMap();
        for (unsigned axis = 0; axis < 3; ++axis) {
            EndTangent(m_TangentModes[axis], n[axis] - value[axis], out[axis]);
        }
        m_OutTangent.SetExpMap(out);
    } else if (previous != nullptr) {
        const maths::Real3 p = previous->m_Value.GetExpMap();
        for (unsigned axis = 0; axis < 3; ++axis) {
            EndTangent(m_TangentModes[axis], value[axis] - p[axis], in[axis]);
        }
        m_InTangent.SetExpMap(in);
    }
}

} // namespace velk::spline
