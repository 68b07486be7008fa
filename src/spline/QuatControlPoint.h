#pragma once

#include "maths/Quaternion.h"
#include "spline/CurveMath.h"
#include "spline/QuatSpline.h"
#include "spline/ShapedKey.h"

#include <string>

namespace velk::spline {

// A key of a QuatSpline. Its tangents are rotations, the exponentials of rotation vectors whose
// components follow the per-axis tangent modes; only an interior key computes them, end keys keep
// theirs. Destroying an attached key removes it from its curve.
class QuatControlPoint : public AxisShapedKey<QuatControlPoint, QuatSpline, maths::Quaternion> {
public:
    QuatControlPoint();
    explicit QuatControlPoint(const std::string& name);
    ~QuatControlPoint() override;

private:
    friend class QuatSpline;
    friend class ShapedKey<QuatControlPoint, QuatSpline, maths::Quaternion, 3>;
    template <class, class> friend class KeyList;

    void ComputeTangents(const QuatControlPoint* previous, const QuatControlPoint* next);
};

} // namespace velk::spline
