/*
 * Instantiates the integer curve's list upkeep and reads the curve as a staircase.
 */
#include "spline/IntSpline.h"

#include "scene/NodeType.h"
#include "spline/IntControlPoint.h"
#include "spline/KeyedCurveImpl.h"

namespace velk::spline {

template class KeyedCurve<IntSpline, IntControlPoint, KeyChangeUpkeep::SortOnly>;

IntSpline::IntSpline()
    : IntSpline("IntSpline")
{
}

IntSpline::IntSpline(const std::string& name)
    : KeyedCurve(name, scene::NodeTypes::IntAnimCurve)
{
}

std::int32_t IntSpline::Evaluate(double time) const
{
    // With keys 4 at time 0 and 9 at time 10, time 9.9 gives 4 and time 10 gives 9.
    return Bracketed(time, std::int32_t { 0 },
        [](const IntControlPoint& a, const IntControlPoint&, double) { return a.GetValue(); });
}

} // namespace velk::spline
