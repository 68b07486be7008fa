/*
 * Passes its base class two newly allocated control points sharing one name.
 */
#include "scenegraph/SGWayPoint.h"

namespace velk::scenegraph {

SGWayPoint::SGWayPoint(const std::string& name)
    : SG6DofsControlPoint(new spline::QuatControlPoint(name), new spline::TCBControlPoint(name))
{
}

} // namespace velk::scenegraph
