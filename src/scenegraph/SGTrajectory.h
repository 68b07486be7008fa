#pragma once

#include "scene/Color.h"
#include "scenegraph/SG6DofsSpline.h"

namespace velk::scenegraph {

// The trajectory the scene graph creates (node type 46): a six-DOF curve drawn in its `Color`.
class SGTrajectory : public SG6DofsSpline {
public:
    // Takes ownership of both splines.
    SGTrajectory(spline::TCBSpline* translations, spline::QuatSpline* rotations);

    bool UpdateInternals() override;
    bool Process() override;

    scene::Color GetColor() const { return m_Color; }

private:
    scene::Color m_Color { 1.0, 1.0, 1.0, 1.0 };
};

} // namespace velk::scenegraph
