#pragma once

#include "maths/Real3.h"
#include "spline/CurveMath.h"
#include "spline/ShapedKey.h"
#include "spline/TCBSpline.h"

#include <string>

namespace velk::spline {

// A key of a TCBSpline, each axis of its value shaped by its own tangent mode. It does not own its curve;
// destroying an attached key removes it from it.
class TCBControlPoint : public AxisShapedKey<TCBControlPoint, TCBSpline, maths::Real3> {
public:
    TCBControlPoint();
    explicit TCBControlPoint(const std::string& name);
    ~TCBControlPoint() override;

    // Writes the time only; the owner's order holds again after its next Update.
    void SetTimeNoUpdate(double time);

private:
    friend class TCBSpline;
    friend class ShapedKey<TCBControlPoint, TCBSpline, maths::Real3, 3>;
    template <class, class> friend class KeyList;

    void ComputeTangents(const TCBControlPoint* previous, const TCBControlPoint* next);
};

} // namespace velk::spline
