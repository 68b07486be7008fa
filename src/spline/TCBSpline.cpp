/*
 * Interpolates a three-axis value between keys and measures the path by sampling it. Evaluate
 * blends two keys using the tangents they already store, so run Update first after
 * AppendControlPoint or SetTimeNoUpdate. GetLength sums straight pieces between evenly spaced
 * Evaluate calls.
 */
#include "spline/TCBSpline.h"

#include "scene/NodeType.h"
#include "spline/CurveMath.h"
#include "spline/KeyedCurveImpl.h"
#include "spline/TCBControlPoint.h"

namespace velk::spline {

template class KeyedCurve<TCBSpline, TCBControlPoint, KeyChangeUpkeep::SortAndTangents>;

TCBSpline::TCBSpline()
    : TCBSpline("TCBSpline")
{
}

TCBSpline::TCBSpline(const std::string& name)
    : KeyedCurve(name, scene::NodeTypes::TAnimCurve)
{
}

bool TCBSpline::AppendControlPoint(TCBControlPoint* key)
{
    return Attach(key);
}

maths::Real3 TCBSpline::Evaluate(double time) const
{
    return Bracketed(
        time, maths::Real3(0.0, 0.0, 0.0), [](const TCBControlPoint& a, const TCBControlPoint& b, double u) {
            const HermiteBasis h = MakeHermiteBasis(u);
            maths::Real3 value
                = ((a.m_Value * h.h00 + b.m_Value * h.h01) + a.m_OutTangent * h.h10) + b.m_InTangent * h.h11;
            // The mode of a alone decides: a stepped axis going from 2 to 5 stays at 2, whatever
            // b's mode.
            for (unsigned axis = 0; axis < 3; ++axis) {
                if (a.m_TangentModes[axis] == kTangentStep) {
                    value[axis] = a.m_Value[axis];
                }
            }
            return value;
        });
}

double TCBSpline::GetLength(int samples) const
{
    if (m_Keys.Size() == 0) {
        return 0.0;
    }
    const double start = GetStartTime();
    const double end = GetEndTime();
    const double step = (end - start) / (samples <= 0 ? 2.0 : static_cast<double>(samples));
    double length = 0.0;
    maths::Real3 previous = Evaluate(start);
    // The half-step margin keeps rounding in t from dropping the last sample: times 0 to 10 in 4
    // pieces give 2.5, 5, 7.5 and 10, under a bound of 11.25. A single key makes the step 0, so
    // the loop never runs.
    for (double t = start + step; t < end + step / 2.0; t += step) {
        const maths::Real3 current = Evaluate(t);
        length += (previous - current).Length();
        previous = current;
    }
    return length;
}

} // namespace velk::spline
