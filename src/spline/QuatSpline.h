#pragma once

#include "maths/Quaternion.h"
#include "spline/KeyedCurve.h"

#include <string>

namespace velk::spline {

class QuatControlPoint;

// A curve of unit quaternions, interpolated on the sphere with a cumulative cubic form whose end tangents
// are the keys' rotation tangents. Adding, removing and re-timing keys re-sorts and recomputes every
// tangent.
class QuatSpline : public KeyedCurve<QuatSpline, QuatControlPoint, KeyChangeUpkeep::SortAndTangents> {
public:
    QuatSpline();
    explicit QuatSpline(const std::string& name);

    // The identity when empty or when the first key is later than the last; the end values outside.
    maths::Quaternion Evaluate(double time) const;

private:
    friend class QuatControlPoint;
};

} // namespace velk::spline
