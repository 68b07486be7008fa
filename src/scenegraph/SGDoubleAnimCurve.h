#pragma once

#include "scenegraph/SGDoubleSpline.h"

namespace velk::scenegraph {

// The double curve the scene graph creates (node type 55).
class SGDoubleAnimCurve : public SGDoubleSpline {
public:
    explicit SGDoubleAnimCurve(spline::DoubleSpline* spline)
        : SGDoubleSpline(spline)
    {
    }

    bool UpdateInternals() override { return SGDoubleSpline::UpdateInternals(); }
    bool Process() override { return SGDoubleSpline::Process(); }
};

} // namespace velk::scenegraph
