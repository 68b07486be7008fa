#pragma once

#include "maths/Real3.h"
#include "scenegraph/SGBlendedSpline.h"
#include "scenegraph/SGSplineOwner.h"
#include "spline/TCBSpline.h"

#include <vector>

namespace velk::scenegraph {

// A translation curve over a TCB spline: `CurrentT` is the spline's value at `Frame` blended with `ParentT`.
// Its keys are translation keys (SGTCBControlPoint).
class SGTCBSpline : public SGSplineOwner<SGBlendedSpline<maths::Real3>, spline::TCBSpline> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGTCBSpline(spline::TCBSpline* spline);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;

    // The spline's value at every whole frame from first to last; empty when last < first.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
};

} // namespace velk::scenegraph
