#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scenegraph/SGBlendedSpline.h"
#include "scenegraph/SGSplineOwner.h"
#include "spline/ExpMapSpline.h"

#include <vector>

namespace velk::scenegraph {

// A rotation curve over an exponential-map spline: like the quaternion curve, but its values keep a rotation
// vector continuous from one frame to the next. Its keys are exponential-map keys (SGExpMapControlPoint).
class SGExpMapSpline : public SGSplineOwner<SGBlendedSpline<maths::QuatExpMap>, spline::ExpMapSpline> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGExpMapSpline(spline::ExpMapSpline* spline);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;

    // The rotation vector of the spline's value at every whole frame from first to last.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
};

} // namespace velk::scenegraph
