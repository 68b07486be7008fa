#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scenegraph/SGBlendedSpline.h"
#include "scenegraph/SGSplineOwner.h"
#include "spline/QuatSpline.h"

#include <vector>

namespace velk::scenegraph {

// A rotation curve over a quaternion spline: `CurrentR` is the spline's rotation at `Frame`, weighted from the
// identity and applied on the left of `ParentR`. Its keys are quaternion keys (SGQuatControlPoint).
class SGQuatSpline : public SGSplineOwner<SGBlendedSpline<maths::Quaternion>, spline::QuatSpline> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGQuatSpline(spline::QuatSpline* spline);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override;
    bool Process() override;

    // The rotation vector of the spline's value at every whole frame from first to last.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
};

} // namespace velk::scenegraph
