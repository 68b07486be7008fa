#include "renderer/SceneValues.h"

namespace velk::renderer {

CurveViewValues gCurveView;
TimeValues gTime;
CameraValues gCamera;
std::vector<std::string> gSelectedNodes;
std::vector<GizmoPlacement> gGizmoPlacements;

void ResetSceneValues()
{
    gCurveView = CurveViewValues();
    gTime = TimeValues();
    gCamera = CameraValues();
    gSelectedNodes.clear();
    gGizmoPlacements.clear();
}

} // namespace velk::renderer
