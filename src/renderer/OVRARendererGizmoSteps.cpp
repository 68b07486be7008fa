#include "renderer/OVRARenderer.h"

#include "renderer/SceneValues.h"

// The gizmo manager's and the foot controls' share of the update. Until the gizmos land no gizmo is ever under
// the mouse.

namespace velk::renderer {

void OVRARenderer::UpdateGizmoSize(double) { }
void OVRARenderer::PickGizmoUnderMouse(ViewportClass*, const maths::Real3&) { }
void OVRARenderer::ClearGizmoPlacements()
{
    gGizmoPlacements.clear();
}
void OVRARenderer::SetGizmoFamily(int, int) { }
void OVRARenderer::HoveredGizmoModes(int&, int&, int&) const { }
void OVRARenderer::UpdateFootRigs() { }

} // namespace velk::renderer
