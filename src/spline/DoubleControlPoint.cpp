/*
 * Implements the key of a curve of doubles, whose tangents follow from its mode, its shape values
 * and the neighbouring keys. ComputeTangents picks the interior or the end rule by which
 * neighbours are given.
 */
#include "spline/DoubleControlPoint.h"

#include "scene/NodeType.h"
#include "spline/ShapedKeyImpl.h"

namespace velk::spline {

// The member bodies sit outside the class header, so other sources rely on these instantiations to
// link.
template class CurveKey<DoubleSpline>;
template class ShapedKey<DoubleControlPoint, DoubleSpline, double, 1>;

DoubleControlPoint::DoubleControlPoint()
    : DoubleControlPoint("DoubleControlPoint")
{
}

DoubleControlPoint::DoubleControlPoint(const std::string& name)
    : ShapedKey(name, scene::NodeTypes::DoubleKey, 0.0)
{
}

DoubleControlPoint::~DoubleControlPoint()
{
    LeaveSpline(this);
}

void DoubleControlPoint::ComputeTangents(const DoubleControlPoint* previous, const DoubleControlPoint* next)
{
    const std::int32_t mode = m_TangentModes[0];
    if (previous != nullptr && next != nullptr) {
        const TangentWeights weights = MakeTangentWeights(previous->m_Time, m_Time, next->m_Time);
        InteriorTangents(mode, previous->m_Value, m_Value, next->m_Value, weights,
            TangentShape { m_Tension, m_Continuity, m_Bias }, m_InTangent, m_OutTangent);
    } else if (next != nullptr) {
        // The first key gets only an out-tangent: value 2 followed by 5 gives 3 in linear mode.
        // The in-tangent keeps its old value, and a key without neighbours keeps both.
        EndTangent(mode, next->m_Value - m_Value, m_OutTangent);
    } else if (previous != nullptr) {
        EndTangent(mode, m_Value - previous->m_Value, m_InTangent);
    }
}

} // namespace velk::spline
