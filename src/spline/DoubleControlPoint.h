#pragma once

#include "spline/CurveMath.h"
#include "spline/DoubleSpline.h"
#include "spline/ShapedKey.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key of a DoubleSpline with one tangent mode. Its time only re-sorts the curve: the tangents change
// through the key setters. Destroying an attached key removes it from its curve.
class DoubleControlPoint : public ShapedKey<DoubleControlPoint, DoubleSpline, double, 1> {
public:
    DoubleControlPoint();
    explicit DoubleControlPoint(const std::string& name);
    ~DoubleControlPoint() override;

    std::int32_t GetTangentMode() const { return m_TangentModes[0]; }
    void SetTangentMode(std::int32_t mode) { SetModeOf(0, mode); }

private:
    friend class DoubleSpline;
    friend class ShapedKey<DoubleControlPoint, DoubleSpline, double, 1>;
    template <class, class> friend class KeyList;

    void ComputeTangents(const DoubleControlPoint* previous, const DoubleControlPoint* next);
};

} // namespace velk::spline
