/*
 * Instantiates the integer key's base and makes a dying key leave its curve, which holds just a
 * raw pointer to it.
 */
#include "spline/IntControlPoint.h"

#include "scene/NodeType.h"
#include "spline/CurveKeyImpl.h"

namespace velk::spline {

template class CurveKey<IntSpline>;

IntControlPoint::IntControlPoint()
    : IntControlPoint("IntControlPoint")
{
}

IntControlPoint::IntControlPoint(const std::string& name)
    : CurveKey(name, scene::NodeTypes::IntControlPoint)
{
}

IntControlPoint::~IntControlPoint()
{
    LeaveSpline(this);
}

} // namespace velk::spline
