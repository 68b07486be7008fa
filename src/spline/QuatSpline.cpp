#include "spline/QuatSpline.h"

#include "scene/NodeType.h"
#include "spline/KeyedCurveImpl.h"
#include "spline/QuatControlPoint.h"

namespace velk::spline {

template class KeyedCurve<QuatSpline, QuatControlPoint, KeyChangeUpkeep::SortAndTangents>;

QuatSpline::QuatSpline()
    : QuatSpline("QuatSpline")
{
}

QuatSpline::QuatSpline(const std::string& name)
    : KeyedCurve(name, scene::NodeTypes::RAnimCurve)
{
}

maths::Quaternion QuatSpline::Evaluate(double time) const
{
    return Bracketed(time, maths::Quaternion(0.0, 0.0, 0.0, 1.0),
        [](const QuatControlPoint& a, const QuatControlPoint& b, double u) {
            // Three rotations applied in turn: leave A along its out-tangent, cross the middle, arrive
            // along B's in-tangent; at u = 1 they compose to exactly B.
            const maths::Real3 w1 = a.m_OutTangent.Log() / 3.0;
            const maths::Real3 w3 = b.m_InTangent.Log() / 3.0;
            const maths::Real3 w2
                = (w1.ToQuaternion().Inverse() * a.m_Value.Inverse() * b.m_Value * w3.ToQuaternion().Inverse()).Log();
            const double v = 1.0 - u;
            const double beta1 = 1.0 - v * v * v;
            const double beta2 = 3.0 * u * u - 2.0 * u * u * u;
            const double beta3 = u * u * u;
            return ((a.m_Value * (w1 * beta1).ToQuaternion()) * (w2 * beta2).ToQuaternion())
                * (w3 * beta3).ToQuaternion();
        });
}

} // namespace velk::spline
