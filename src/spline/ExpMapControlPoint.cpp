/*
 * Implements a rotation key that stores its value and tangents as exponential maps.
 * ComputeTangents unpacks the maps into plain vectors, applies the scalar tangent rules to each
 * axis with that axis's own mode, and packs the results back. Tension, continuity, bias and the
 * time weights are shared by the three axes.
 */
#include "spline/ExpMapControlPoint.h"

#include "scene/NodeType.h"
#include "spline/ShapedKeyImpl.h"

namespace velk::spline {

template class CurveKey<ExpMapSpline>;
template class ShapedKey<ExpMapControlPoint, ExpMapSpline, maths::QuatExpMap, 3>;

ExpMapControlPoint::ExpMapControlPoint()
    : ExpMapControlPoint("ExpMapControlPoint")
{
}

// A zero exponential map is the identity rotation, so a new key starts unrotated.
ExpMapControlPoint::ExpMapControlPoint(const std::string& name)
    : AxisShapedKey(name, scene::NodeTypes::ExpMapControlPoint, maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.0)))
{
}

ExpMapControlPoint::~ExpMapControlPoint()
{
    LeaveSpline(this);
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
            // Each call writes straight into one component of `in` and `out`; when it returns
            // false, that component stays zero.
            InteriorTangents(m_TangentModes[axis], p[axis], value[axis], n[axis], weights, shape, in[axis], out[axis]);
        }
        m_InTangent.SetExpMap(in);
        m_OutTangent.SetExpMap(out);
    } else if (next != nullptr) {
        const maths::Real3 n = next->m_Value.GetExpMap();
        for (unsigned axis = 0; axis < 3; ++axis) {
            // For differences (1, 2, 3) with modes linear, flat and step, the out-tangent becomes
            // (1, 0, 0).
            EndTangent(m_TangentModes[axis], n[axis] - value[axis], out[axis]);
        }
        // Only the side facing the neighbour is stored, so the first key's in-tangent keeps its
        // earlier value, as does the last key's out-tangent below.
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
