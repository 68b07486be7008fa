/*
 * Lays out the renderer's two orthographic cameras and its viewports, and spreads the background
 * colours over them. ResizeView stores the panel height and marks the projection dirty, and
 * LayoutViewports turns the stored sizes, camera settings and colours into projections and view
 * rectangles. The colour setters keep their colour in the renderer as well as pushing it to the
 * viewports, so the next layout passes the same pair again. ResizeView and the setters take the
 * renderer lock themselves; LayoutViewports and UpdateBackgroundColors take none.
 */
#include "renderer/OVRARenderer.h"

#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/Textures.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>

namespace velk::renderer {

void OVRARenderer::ResizeView(int panelHeight)
{
    const auto lock = LockRenderer();
    m_ProjectionDirty = true;
    m_State.panelHeight = static_cast<float>(panelHeight);
}

void OVRARenderer::LayoutViewports(int windowWidth, int windowHeight)
{
    const unsigned W = static_cast<unsigned>(m_State.windowWidth), H = static_cast<unsigned>(m_State.windowHeight);
    // Integer halves drop an odd pixel, and the 2 taken off keeps neighbouring views apart: a
    // width of 801 gives hw = 400 and w2 = 398, so a right-hand view starting at 401 ends at 799.
    const unsigned hw = W / 2, hh = H / 2;
    const float w2 = static_cast<float>(hw) - 2.0f, h2 = static_cast<float>(hh) - 2.0f;
    ovra::camera_update_ortho_projection(m_ScreenCamera, -static_cast<float>(W / 2) - 1.0f,
        static_cast<float>(W / 2) + 1.0f, -static_cast<float>(H / 2) - 1.0f, static_cast<float>(H / 2) + 1.0f, 1.0f,
        10.0f);
    ovra::camera_set_viewport(m_ScreenCamera, 0, 0, static_cast<int>(W), static_cast<int>(H));
    // The overlay spans the window plus the panel at one unit per pixel: heights of 600 and 50
    // give -325 to 325. It uses the arguments, whereas the screen camera uses the sizes in
    // m_State.
    const float a = static_cast<float>(windowWidth), total = static_cast<float>(windowHeight) + m_State.panelHeight;
    ovra::camera_update_ortho_projection(
        m_OverlayCamera, -a / 2.0f, a / 2.0f, -total / 2.0f, total / 2.0f, 1.0f, 10.0f);
    ovra::camera_set_viewport(m_OverlayCamera, 0, 0, windowWidth, static_cast<int>(total));
    if (m_Viewports.empty())
        return;

    ViewportClass* main = m_Viewports.front();
    main->m_Near = static_cast<float>(m_CameraZNear);
    main->m_Far = static_cast<float>(m_CameraZFar);
    main->m_FieldOfView = static_cast<float>(m_CameraFoV);
    main->SetupViewport(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), maths::Real3(0, 2, 25),
        maths::Real3(0, 0, -1), m_BackgroundColorA, m_BackgroundColorB);
    // The loop below indexes viewports 1 to 4 unchecked, so all four must exist besides the main
    // one.
    if (m_Viewports.size() < 5)
        return;

    struct DebugView {
        float x, y;
        maths::Real3 eye, lookAt;
        // 0 keeps the field of view the viewport already has; only the third row sets one.
        float fieldOfView;
        float offsetX, offsetY;
    };
    const float fhw = static_cast<float>(hw), fhh = static_cast<float>(hh);
    const DebugView views[4] = {
        { fhw + 1.0f, -1.0f, { 0, 10, 0 }, { 0, -0.9, -0.1 }, 0.0f, -0.5f * w2 - 2.0f, fhh - 0.5f * h2 },
        { 1.0f, fhh + 1.0f, { 5, 2, 0 }, { -5, -2, 0 }, 0.0f, 0.5f * w2 - fhw - 1.0f,
            -0.5f * h2 - (fhh + 1.0f) - 1.0f },
        { 1.0f, -1.0f, { 0, 0, 2 }, { 0, 0, -2 }, 90.0f, 0.5f * w2 - fhw - 1.0f, fhh - 0.5f * h2 },
        { fhw + 1.0f, fhh + 1.0f, { 0, 2, 25 }, { 0, 0, -1 }, 0.0f, -0.5f * w2 - 2.0f,
            -0.5f * h2 - (fhh + 1.0f) - 1.0f },
    };
    for (int i = 0; i < 4; ++i) {
        ViewportClass* viewport = m_Viewports[static_cast<std::size_t>(i + 1)];
        const DebugView& v = views[i];
        viewport->m_Index = 1;
        if (v.fieldOfView > 0.0f)
            viewport->m_FieldOfView = v.fieldOfView;
        viewport->m_OffsetX = v.offsetX;
        viewport->m_OffsetY = v.offsetY;
        viewport->SetupViewport(v.x, v.y, w2, h2, v.eye, v.lookAt, m_BackgroundColorA, m_BackgroundColorB);
    }
}

void OVRARenderer::UpdateBackgroundColors()
{
    for (ViewportClass* viewport : m_Viewports)
        viewport->SetBackgroundColors(m_BackgroundColorA, m_BackgroundColorB);
}

void OVRARenderer::SetBackgroundColorA(const scene::Color& color)
{
    const auto lock = LockRenderer();
    // Without a viewport, or while the first one's background quad id is not positive, the colour
    // is dropped rather than stored for later.
    if (m_Viewports.empty() || m_Viewports.front()->m_BackgroundQuad <= 0)
        return;
    m_BackgroundColorA = color;
    UpdateBackgroundColors();
}

void OVRARenderer::SetBackgroundColorB(const scene::Color& color)
{
    const auto lock = LockRenderer();
    if (m_Viewports.empty() || m_Viewports.front()->m_BackgroundQuad <= 0)
        return;
    m_BackgroundColorB = color;
    UpdateBackgroundColors();
}

void OVRARenderer::SetBackgroundColor(const scene::Color& color)
{
    // Each call takes the lock for itself, so the two colours are not changed as one step.
    SetBackgroundColorA(color);
    SetBackgroundColorB(color);
}

void OVRARenderer::SetCameraUid(const std::string& uuid)
{
    const auto lock = LockRenderer();
    m_CameraUid = uuid;
}

} // namespace velk::renderer
