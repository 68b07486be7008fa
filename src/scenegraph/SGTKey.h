#pragma once

#include "scenegraph/SGTCBControlPoint.h"

namespace velk::scenegraph {

// The translation key the scene graph creates (node type 47).
class SGTKey : public SGTCBControlPoint {
public:
    explicit SGTKey(spline::TCBControlPoint* controlPoint)
        : SGTCBControlPoint(controlPoint)
    {
    }

    bool UpdateInternals() override { return SGTCBControlPoint::UpdateInternals(); }
    bool Process() override { return SGTCBControlPoint::Process(); }
};

} // namespace velk::scenegraph
