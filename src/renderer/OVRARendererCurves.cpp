#include "renderer/OVRARenderer.h"

#include "renderer/CurveViewOverlay.h"
#include "renderer/RendererPolylines.h"

namespace velk::renderer {

void OVRARenderer::SetSketching(bool sketching)
{
    const auto lock = LockRenderer();
    m_Sketching = sketching;
}

void OVRARenderer::ReleaseCurveObjects()
{
    ForgetRendererPolylines();
    gCurveViewOverlay.line = 0;
}

} // namespace velk::renderer
