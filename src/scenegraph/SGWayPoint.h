#pragma once

#include "scenegraph/SG6DofsControlPoint.h"

#include <string>

namespace velk::scenegraph {

// The way point the scene graph creates (node type 50), with its two control points named after it.
class SGWayPoint : public SG6DofsControlPoint {
public:
    explicit SGWayPoint(const std::string& name);

    bool UpdateInternals() override { return SG6DofsControlPoint::UpdateInternals(); }
    bool Process() override { return SG6DofsControlPoint::Process(); }
};

} // namespace velk::scenegraph
