#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "renderer/RdNodeClass.h"
#include "scene/Color.h"

#include <string>

namespace velk::renderer {

// The renderer's copy of an annotation: its plane and whether its strokes are shown.
class AnnotationClass : public RdNodeClass {
public:
    explicit AnnotationClass(const std::string& uuid);

    bool m_InScene = false;
    bool m_PlaneVisible = true;
    bool m_StrokesVisible = true;
    bool m_RefreshStrokes = false;
    maths::Matrix4x4 m_WorldMatrix;
    maths::Real3 m_PlaneNormal;
    scene::Color m_Colour { 1.0, 1.0, 1.0, 1.0 };
};

// One stroke of an annotation drawn in 3D: an ovra polyline of `vertexCount` points, owned by the renderer.
struct AnnotationStroke {
    std::string name;
    int polylineId = 0;
    int vertexCount = 0;
};

} // namespace velk::renderer
