#pragma once

#include "maths/QuatExpMap.h"
#include "spline/CurveMath.h"
#include "spline/ExpMapSpline.h"
#include "spline/ShapedKey.h"

#include <string>

namespace velk::spline {

// A key of an ExpMapSpline; only the vector parts of its value and tangents shape the curve.
// Destroying an attached key removes it from its curve.
class ExpMapControlPoint : public AxisShapedKey<ExpMapControlPoint, ExpMapSpline, maths::QuatExpMap> {
public:
    ExpMapControlPoint();
    explicit ExpMapControlPoint(const std::string& name);
    ~ExpMapControlPoint() override;

private:
    friend class ExpMapSpline;
    friend class ShapedKey<ExpMapControlPoint, ExpMapSpline, maths::QuatExpMap, 3>;
    template <class, class> friend class KeyList;

    void ComputeTangents(const ExpMapControlPoint* previous, const ExpMapControlPoint* next);
};

} // namespace velk::spline
