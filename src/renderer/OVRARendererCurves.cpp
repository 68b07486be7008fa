/*
 * Draws the curve view and the loose lines of the 3D view. RenderAncurves lays out one mapping and
 * one set of meshes, lines and programs, then hands them to the curves in turn. RenderLines draws
 * with the blending, culling and depth states its caller has set, as MainRender does just before
 * it.
 */
#include "renderer/OVRARenderer.h"

#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/AncurveClass.h"
#include "renderer/CurveViewOverlay.h"
#include "renderer/RendererPolylines.h"
#include "renderer/ViewportClass.h"

namespace velk::renderer {

void OVRARenderer::RenderAncurves(int mouseX, int mouseY, ViewportClass* viewport)
{
    // The curve view belongs to scene mode; otherwise the pass ends before any camera is changed.
    if (!m_SceneMode || viewport == nullptr)
        return;
    common::Profiler profiler("RenderAncurves");
    ovra::camera_bind(viewport->m_OverlayCamera);
    viewport->RenderCurveViewBackground();
    const CurveViewSettings& settings = m_State.curveViewOverlay.settings;
    const CurveViewMapping view(
        viewport->m_Width, viewport->m_Height, settings.scale, settings.offset, settings.start, settings.end);
    AncurveClass::DrawContext context;
    const std::vector<int>& meshes = m_EngineMeshes.m_Ids;
    // The highest index read is 5, so at least six meshes must be loaded; with fewer, all three
    // key meshes keep the context's defaults.
    if (meshes.size() > 5) {
        context.rotationKeyMesh = meshes[1];
        context.selectedRotationKeyMesh = meshes[2];
        context.translationKeyMesh = meshes[5];
    }
    for (std::size_t c = 0; c < 3; ++c)
        context.channelLines[c] = m_State.ancurvePolylines[c].m_WideLineId;
    context.rectangle = m_State.curveViewOverlay.rectangle;
    context.pickRadius = static_cast<int>(m_BrushThreshold);
    context.programs = &m_State.programs;
    const maths::Vec2 mouse(mouseX, mouseY);
    for (AncurveClass* curve : m_Ancurves)
        curve->Render(mouse, view, settings, context);
    viewport->RenderCurveViewFrameLine();
    // The curves were drawn in the overlay camera, so the view's perspective camera is put back
    // for what follows.
    ovra::camera_bind(viewport->m_PerspectiveCamera);
}

void OVRARenderer::RenderLines()
{
    for (const auto& [uuid, id] : m_LinePolylines)
        ovra::object_render(id);
    // A stroke of one point draws nothing yet.
    if (m_State.sketchPolyline.m_PointCount > 1)
        ovra::object_render(m_State.sketchPolyline.m_WideLineId);
    if (m_State.curveEditPolyline.m_PointCount > 1)
        ovra::object_render(m_State.curveEditPolyline.m_WideLineId);
    // PrepareWideLine keeps freed entries for reuse, and one without points is passed over here.
    for (const PolylineClass& line : m_Polylines)
        if (line.m_PointCount != 0 && line.m_Visible)
            ovra::object_render(line.m_WideLineId);
}

void OVRARenderer::SetSketching(bool sketching)
{
    // Render holds this lock for a whole frame, so the flag cannot change in the middle of one.
    const auto lock = LockRenderer();
    m_Sketching = sketching;
}

void OVRARenderer::ReleaseCurveObjects()
{
    m_State.ForgetPolylines();
    m_State.curveViewOverlay.line = 0;
    for (const std::unique_ptr<BatchedMesh>& batch : m_BoneBatches)
        batch->Forget();
}

} // namespace velk::renderer
