/*
 * Forwards blending, culling and winding to ovra, remembering the last additive, cull and winding
 * values so that a repeated request makes no call.
 */
#include "renderer/RenderStates.h"

#include "ovra/ovra.h"

namespace velk::renderer {

void RenderStates::SetAdditiveBlending(bool on)
{
    if (m_BlendingOn == on)
        return;
    if (on)
        ovra::renderer_enable_additive_blending();
    else
        ovra::renderer_disable_blending();
    m_BlendingOn = on;
}

void RenderStates::SetColorBlending(bool on, int sourceFactor, int destinationFactor)
{
    // Forwarded every time; m_BlendingOn follows additive blending alone.
    ovra::renderer_set_color_blending(on, sourceFactor, destinationFactor);
}

void RenderStates::SetCullAndWinding(bool on, int frontFaceCode, int cullFaceCode)
{
    if (on != m_CullingOn || cullFaceCode != m_CullFace) {
        m_CullingOn = on;
        m_CullFace = cullFaceCode;
        ovra::renderer_set_cull_state(on, "front");
    }
    // Winding is compared apart from culling, so changing one does not resend the other.
    if (frontFaceCode != m_FrontFace) {
        m_FrontFace = frontFaceCode;
        ovra::renderer_set_ccw(frontFaceCode == kCounterClockwise);
    }
}

} // namespace velk::renderer
