#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Real3.h"

#include <array>
#include <string>
#include <vector>

namespace velk::renderer {

// What the update step copies from the scene's settings, time and camera nodes, for the drawing and the pickers
// (kept in the renderer's state). Written by the update under the scene mutex and the renderer lock; each value
// keeps its last one while its node or attribute is missing.

struct CurveViewValues {
    double scale = 1.0;
    double scaleSensitivity = 1.0;
    double offset = 0.0;
    double offsetSensitivity = 1.0;
    bool tx = true;
    bool ty = true;
    bool tz = true;
    bool rx = true;
    bool ry = true;
    bool rz = true;
    double start = 0.0;
    double end = 100.0;
    double zoom = 1.0;
    float layerOpacity = -1.0f;
};

struct TimeValues {
    std::string uuid;
    double startFrame = 0.0;
    double endFrame = 0.0;
    double playbackStart = 0.0;
    double playbackEnd = 0.0;
    double currentFrame = 0.0;
};

struct CameraValues {
    // 0 orthographic, 1 perspective.
    int projection = 1;
    maths::Matrix4x4Gen projectionMatrix;
    maths::Matrix4x4Gen inverseProjectionMatrix;
    maths::Matrix4x4 world;
    // Window pixels per scene unit of the orthographic projection.
    double orthoWidth = 1.0;
    maths::Real3 position;
    maths::Real3 lookAt;
};

// Where a gizmo is drawn for a selected node: state 0 the leader, 2 another selected node, 1 a node the brush
// cannot move.
struct GizmoPlacement {
    maths::Matrix4x4 frame;
    int state = 0;
};

} // namespace velk::renderer
