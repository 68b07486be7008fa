#pragma once

#include "scenegraph/SGIntSpline.h"

namespace velk::scenegraph {

// The integer curve the scene graph creates (node type 39).
class SGIntAnimCurve : public SGIntSpline {
public:
    explicit SGIntAnimCurve(spline::IntSpline* spline)
        : SGIntSpline(spline)
    {
    }

    bool UpdateInternals() override { return SGIntSpline::UpdateInternals(); }
    bool Process() override { return SGIntSpline::Process(); }
};

} // namespace velk::scenegraph
