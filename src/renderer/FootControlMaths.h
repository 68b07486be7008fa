#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

namespace velk::renderer {

// Where a smart foot's two control shapes go. The shapes are modelled one unit long: they are scaled with the
// foot, five times the ankle-to-ball distance times the footprint scale.
double FootControlScale(const maths::Real3& ankle, const maths::Real3& ball, double footprintScale);

// The shapes are turned half a turn about Y, moved along their own axis (the heel one back, the toe one forward),
// scaled, then placed at their pivots.
void PlaceFootControls(double controlScale, const maths::Matrix4x4& heelPivot, const maths::Matrix4x4& toePivot,
    maths::Matrix4x4& heelControl, maths::Matrix4x4& toeControl);

// Which pivot of a foot lies at a point: 1 the heel, 2 the ball, otherwise 3 the toe.
int FootPivotPart(const maths::Real3& point, const maths::Matrix4x4& heelPivot, const maths::Matrix4x4& ballPivot);

// The size of the pivot spheres and tripods, before the foot's pivot scale.
constexpr double kPivotDisplaySize = 0.02;

} // namespace velk::renderer
