#pragma once

#include "scenegraph/SGBlendedSpline.h"
#include "scenegraph/SGSplineOwner.h"
#include "spline/DoubleSpline.h"

namespace velk::scenegraph {

// A scalar curve over a double spline: `CurrentValue` is the spline's value at `Frame` blended with
// `ParentValue`. Its keys are double keys (SGDoubleControlPoint).
class SGDoubleSpline : public SGSplineOwner<SGBlendedSpline<double>, spline::DoubleSpline> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGDoubleSpline(spline::DoubleSpline* spline);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;
};

} // namespace velk::scenegraph
