#include "renderer/RenderStates.h"

#include "ovra/ovra.h"

namespace velk::renderer {

namespace {

constexpr int kBackFace = 1029;
constexpr int kCounterClockwise = 2305;

bool gBlendingOn = false;
bool gCullingOn = false;
int gCullFace = kBackFace;
int gFrontFace = kCounterClockwise;

} // namespace

void SetAdditiveBlending(bool on)
{
    if (gBlendingOn == on)
        return;
    if (on)
        ovra::renderer_enable_additive_blending();
    else
        ovra::renderer_disable_blending();
    gBlendingOn = on;
}

void SetCullAndWinding(bool on, int frontFaceCode, int cullFaceCode)
{
    if (on != gCullingOn || cullFaceCode != gCullFace) {
        gCullingOn = on;
        gCullFace = cullFaceCode;
        ovra::renderer_set_cull_state(on, "front");
    }
    if (frontFaceCode != gFrontFace) {
        gFrontFace = frontFaceCode;
        ovra::renderer_set_ccw(frontFaceCode == kCounterClockwise);
    }
}

void ResetRenderStateCache()
{
    gBlendingOn = false;
    gCullingOn = false;
    gCullFace = kBackFace;
    gFrontFace = kCounterClockwise;
}

} // namespace velk::renderer
