/*
 * Evaluates a curve of doubles: Bracketed finds the keys around the time, and the lambda blends
 * them.
 */
#include "spline/DoubleSpline.h"

#include "scene/NodeType.h"
#include "spline/CurveMath.h"
#include "spline/DoubleControlPoint.h"
#include "spline/KeyedCurveImpl.h"

namespace velk::spline {

template class KeyedCurve<DoubleSpline, DoubleControlPoint, KeyChangeUpkeep::SortKeepingTangents>;

DoubleSpline::DoubleSpline()
    : DoubleSpline("DoubleSpline")
{
}

DoubleSpline::DoubleSpline(const std::string& name)
    : KeyedCurve(name, scene::NodeTypes::DoubleAnimCurve)
{
}

double DoubleSpline::Evaluate(double time) const
{
    return Bracketed(time, 0.0, [](const DoubleControlPoint& a, const DoubleControlPoint& b, double u) {
        // Only the earlier key's mode decides whether the segment is held.
        if (a.m_TangentModes[0] == kTangentStep) {
            return a.m_Value;
        }
        const HermiteBasis h = MakeHermiteBasis(u);
        // At u = 0.5, values 0 and 4 with both tangents 4 give 2 + 0.5 - 0.5 = 2.
        return ((a.m_Value * h.h00 + b.m_Value * h.h01) + a.m_OutTangent * h.h10) + b.m_InTangent * h.h11;
    });
}

} // namespace velk::spline
