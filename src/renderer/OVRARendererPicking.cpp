#include "renderer/OVRARenderer.h"

#include "renderer/GizmoMgr.h"

namespace velk::renderer {

void OVRARenderer::GetManipulationMode(double, double, int& translation, int& rotation, int& scale)
{
    // renderer lock
    m_Gizmos.GetModes(translation, rotation, scale);
}

bool OVRARenderer::IsGizmoHovered()
{
    return renderer::IsGizmoHovered();
}

void OVRARenderer::FrameKeys() { }

command::RendererFacade::PickedKey OVRARenderer::Pick(double, double, int, double)
{
    return {};
}

std::vector<command::RendererFacade::PickedKey> OVRARenderer::SelectKeysInRect(double, double, double, double, bool)
{
    return {};
}

} // namespace velk::renderer
