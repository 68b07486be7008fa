/*
 * Reads a rotation curve by blending key vectors component by component. The base class finds the
 * two keys around the time and hands them over with u, so the blend runs just for times strictly
 * between the end keys.
 */
#include "spline/ExpMapSpline.h"

#include "scene/NodeType.h"
#include "spline/CurveMath.h"
#include "spline/ExpMapControlPoint.h"
#include "spline/KeyedCurveImpl.h"

namespace velk::spline {

template class KeyedCurve<ExpMapSpline, ExpMapControlPoint, KeyChangeUpkeep::SortAndTangents>;

ExpMapSpline::ExpMapSpline()
    : ExpMapSpline("ExpMapSpline")
{
}

ExpMapSpline::ExpMapSpline(const std::string& name)
    : KeyedCurve(name, scene::NodeTypes::ExpMapAnimCurve)
{
}

maths::QuatExpMap ExpMapSpline::Evaluate(double time) const
{
    return Bracketed(time, maths::QuatExpMap(), [](const ExpMapControlPoint& a, const ExpMapControlPoint& b, double u) {
        const maths::Real3 va = a.m_Value.GetExpMap();
        const HermiteBasis h = MakeHermiteBasis(u);
        maths::Real3 v = ((va * h.h00 + b.m_Value.GetExpMap() * h.h01) + a.m_OutTangent.GetExpMap() * h.h10)
            + b.m_InTangent.GetExpMap() * h.h11;
        for (unsigned axis = 0; axis < 3; ++axis) {
            // The earlier key alone decides a step: its component holds until the next key,
            // whatever mode that one has.
            if (a.m_TangentModes[axis] == kTangentStep) {
                v[axis] = va[axis];
            }
        }
        return maths::QuatExpMap(v);
    });
}

} // namespace velk::spline
