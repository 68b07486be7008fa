#pragma once

#include "scenegraph/SGTCBSpline.h"

namespace velk::scenegraph {

// The translation curve the scene graph creates (node type 34).
class SGTAnimCurve : public SGTCBSpline {
public:
    explicit SGTAnimCurve(spline::TCBSpline* spline)
        : SGTCBSpline(spline)
    {
    }

    bool UpdateInternals() override { return SGTCBSpline::UpdateInternals(); }
    bool Process() override { return SGTCBSpline::Process(); }
};

} // namespace velk::scenegraph
