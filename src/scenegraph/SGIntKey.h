#pragma once

#include "scenegraph/SGIntControlPoint.h"

namespace velk::scenegraph {

// The integer key the scene graph creates (node type 51).
class SGIntKey : public SGIntControlPoint {
public:
    explicit SGIntKey(spline::IntControlPoint* controlPoint)
        : SGIntControlPoint(controlPoint)
    {
    }

    bool UpdateInternals() override { return SGIntControlPoint::UpdateInternals(); }
    bool Process() override { return SGIntControlPoint::Process(); }
};

} // namespace velk::scenegraph
