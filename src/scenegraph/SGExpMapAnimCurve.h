#pragma once

#include "scenegraph/SGExpMapSpline.h"

namespace velk::scenegraph {

// The exponential-map rotation curve the scene graph creates (node type 37).
class SGExpMapAnimCurve : public SGExpMapSpline {
public:
    explicit SGExpMapAnimCurve(spline::ExpMapSpline* spline)
        : SGExpMapSpline(spline)
    {
    }

    bool UpdateInternals() override { return SGExpMapSpline::UpdateInternals(); }
    bool Process() override { return SGExpMapSpline::Process(); }
};

} // namespace velk::scenegraph
