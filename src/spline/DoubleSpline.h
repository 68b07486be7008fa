#pragma once

#include "spline/KeyedCurve.h"

#include <string>

namespace velk::spline {

class DoubleControlPoint;

// A curve of doubles: cubic Hermite between keys, or the earlier key's value held through a step key.
// Adding, removing and re-timing keys only re-sorts: tangents change through the key setters.
class DoubleSpline : public KeyedCurve<DoubleSpline, DoubleControlPoint, KeyChangeUpkeep::SortKeepingTangents> {
public:
    DoubleSpline();
    explicit DoubleSpline(const std::string& name);

    // 0 when empty or when the first key is later than the last; the end values outside.
    double Evaluate(double time) const;

private:
    friend class DoubleControlPoint;
};

} // namespace velk::spline
