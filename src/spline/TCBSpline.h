#pragma once

#include "maths/Real3.h"
#include "spline/KeyedCurve.h"

#include <string>

namespace velk::spline {

class TCBControlPoint;

// A curve of Real3 values: cubic Hermite between keys, each axis shaped by its own tangent mode. Adding,
// removing and re-timing keys re-sorts and recomputes every tangent.
class TCBSpline : public KeyedCurve<TCBSpline, TCBControlPoint, KeyChangeUpkeep::SortAndTangents> {
public:
    TCBSpline();
    explicit TCBSpline(const std::string& name);

    // As AddControlPoint without the re-sort and tangents: run Update once after a batch.
    bool AppendControlPoint(TCBControlPoint* key);

    // (0, 0, 0) when empty or when the first key is later than the last; the end values outside.
    maths::Real3 Evaluate(double time) const;
    // Chord length over `samples` pieces (2 when samples <= 0) between the first and last times.
    double GetLength(int samples) const;

private:
    friend class TCBControlPoint;
};

} // namespace velk::spline
