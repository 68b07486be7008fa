#pragma once

#include "scenegraph/SGDoubleControlPoint.h"

namespace velk::scenegraph {

// The double key the scene graph creates (node type 57).
class SGDoubleKey : public SGDoubleControlPoint {
public:
    explicit SGDoubleKey(spline::DoubleControlPoint* controlPoint)
        : SGDoubleControlPoint(controlPoint)
    {
    }

    bool UpdateInternals() override { return SGDoubleControlPoint::UpdateInternals(); }
    bool Process() override { return SGDoubleControlPoint::Process(); }
};

} // namespace velk::scenegraph
