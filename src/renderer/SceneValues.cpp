/*
 * Keeps scene values as globals, with a selection lookup and a reset that brings them back to
 * their starting values.
 */
#include "renderer/SceneValues.h"

#include <algorithm>

namespace velk::renderer {

CurveViewValues gCurveView;
TimeValues gTime;
CameraValues gCamera;
std::array<float, 4> gSceneAmbient { 0.0f, 0.0f, 0.0f, 1.0f };
float gIconsSize = 1.0f;
maths::Real3 gEyePoint;
std::vector<std::string> gSelectedNodes;

bool IsSelectedNode(const std::string& uuid)
{
    return std::find(gSelectedNodes.begin(), gSelectedNodes.end(), uuid) != gSelectedNodes.end();
}
std::vector<GizmoPlacement> gGizmoPlacements;

void ResetSceneValues()
{
    // These values repeat the initialisers above, so a changed default has to be changed in both
    // places.
    gCurveView = CurveViewValues();
    gTime = TimeValues();
    gCamera = CameraValues();
    gSceneAmbient = { 0.0f, 0.0f, 0.0f, 1.0f };
    gIconsSize = 1.0f;
    gEyePoint = maths::Real3();
    gSelectedNodes.clear();
    gGizmoPlacements.clear();
}

} // namespace velk::renderer
