#pragma once

#include "scenegraph/SGExpMapControlPoint.h"

namespace velk::scenegraph {

// The exponential-map key the scene graph creates (node type 49).
class SGExpMapKey : public SGExpMapControlPoint {
public:
    explicit SGExpMapKey(spline::ExpMapControlPoint* controlPoint)
        : SGExpMapControlPoint(controlPoint)
    {
    }

    bool UpdateInternals() override { return SGExpMapControlPoint::UpdateInternals(); }
    bool Process() override { return SGExpMapControlPoint::Process(); }
};

} // namespace velk::scenegraph
