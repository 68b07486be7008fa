#pragma once

#include "scenegraph/SGQuatControlPoint.h"

namespace velk::scenegraph {

// The quaternion key the scene graph creates (node type 48).
class SGQuatKey : public SGQuatControlPoint {
public:
    explicit SGQuatKey(spline::QuatControlPoint* controlPoint)
        : SGQuatControlPoint(controlPoint)
    {
    }

    bool UpdateInternals() override { return SGQuatControlPoint::UpdateInternals(); }
    bool Process() override { return SGQuatControlPoint::Process(); }
};

} // namespace velk::scenegraph
