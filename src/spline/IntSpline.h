#pragma once

#include "spline/KeyedCurve.h"

#include <cstdint>
#include <string>

namespace velk::spline {

class IntControlPoint;

// A curve of integers that holds each key's value until the next key. Adding, removing and re-timing keys
// re-sorts.
class IntSpline : public KeyedCurve<IntSpline, IntControlPoint, KeyChangeUpkeep::SortOnly> {
public:
    IntSpline();
    explicit IntSpline(const std::string& name);

    // 1: between keys the earlier key's value holds. Fixed at construction.
    std::int32_t GetInterpolationMode() const { return m_InterpolationMode; }

    // 0 when empty or when the first key is later than the last; the end values outside.
    std::int32_t Evaluate(double time) const;

private:
    std::int32_t m_InterpolationMode = 1;
};

} // namespace velk::spline
