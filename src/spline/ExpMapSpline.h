#pragma once

#include "maths/QuatExpMap.h"
#include "spline/KeyedCurve.h"

#include <string>

namespace velk::spline {

class ExpMapControlPoint;

// A curve of rotations kept as exponential-map vectors: cubic Hermite on the vectors, each axis shaped by
// its own tangent mode. Adding, removing and re-timing keys re-sorts and recomputes every tangent.
class ExpMapSpline : public KeyedCurve<ExpMapSpline, ExpMapControlPoint, KeyChangeUpkeep::SortAndTangents> {
public:
    ExpMapSpline();
    explicit ExpMapSpline(const std::string& name);

    // The identity when empty or when the first key is later than the last; the end values outside.
    maths::QuatExpMap Evaluate(double time) const;

private:
    friend class ExpMapControlPoint;
};

} // namespace velk::spline
