/*
 * Derives a key's in and out tangents from its neighbours, axis by axis. The base class's setters
 * reach ComputeTangents with neighbours from the owner's key list, null standing for a side
 * without one.
 */
#include "spline/TCBControlPoint.h"

#include "scene/NodeType.h"
#include "spline/ShapedKeyImpl.h"

namespace velk::spline {

template class CurveKey<TCBSpline>;
template class ShapedKey<TCBControlPoint, TCBSpline, maths::Real3, 3>;

TCBControlPoint::TCBControlPoint()
    : TCBControlPoint("TCBControlPoint")
{
}

TCBControlPoint::TCBControlPoint(const std::string& name)
    : AxisShapedKey(name, scene::NodeTypes::TKey, maths::Real3(0.0, 0.0, 0.0))
{
}

TCBControlPoint::~TCBControlPoint()
{
    LeaveSpline(this);
}

void TCBControlPoint::SetTimeNoUpdate(double time)
{
    m_Time = time;
    // Only the order is marked stale; the tangents keep what the old time gave them.
    if (m_Owner != nullptr) {
        m_Owner->m_Keys.MarkUnordered();
    }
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
        // A first key gets only its out tangent; its in tangent keeps its old value.
        for (unsigned axis = 0; axis < 3; ++axis) {
            EndTangent(m_TangentModes[axis], next->m_Value[axis] - m_Value[axis], m_OutTangent[axis]);
        }
    } else if (previous != nullptr) {
        // The difference again runs forward in time, so values 2 then 5 pass 3 to EndTangent at
        // either end. Without neighbours both tangents stay unchanged.
        for (unsigned axis = 0; axis < 3; ++axis) {
            EndTangent(m_TangentModes[axis], m_Value[axis] - previous->m_Value[axis], m_InTangent[axis]);
        }
    }
}

} // namespace velk::spline
