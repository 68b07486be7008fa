/*
 * Draws a whole frame: each enabled view goes into its own multisampled target, is resolved, and
 * is then copied to the window. Render holds the renderer's lock around this and takes a requested
 * picture once the views are in the window. Within a view, MainRender fixes the order of the
 * passes, and they share the bound program, blending, culling and depth test, so moving a pass can
 * change how later ones look. Engine objects such as the cursor quad and the dash line are made on
 * first use and marked by a non-zero id.
 */
#include "renderer/OVRARenderer.h"

#include "command/SceneImpl.h"
#include "common/ElapsedTimer.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/GLVersion.h"
#include "renderer/LightClass.h"
#include "renderer/ObjectTransforms.h"
#include "renderer/OverlayShapes.h"
#include "renderer/RenderPoseClass.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/SceneValues.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

namespace velk::renderer {

namespace {

constexpr int kWarmUpPasses = 100;
// Engine meshes of the icons.
constexpr std::size_t kLightIconMesh = 6;
constexpr std::size_t kAnnotationIconMesh = 9;

// The counter becomes a double before the multiplication, so large tick counts cannot overflow an
// integer. With 10,000,000 ticks per second, a counter of 25,000,000 gives 2500 ms.
double NowMilliseconds()
{
    return static_cast<double>(common::ElapsedTimer::GetCounter()) * 1000.0
        / static_cast<double>(common::ElapsedTimer::GetFrequency());
}

} // namespace

void OVRARenderer::Render()
{
    common::Profiler profiler("velk::renderer::OVRARenderer::Render");
    const auto lock = LockRenderer();
    // Both values are zero only before the first timed frame or after ReleaseFrameObjects, so this
    // starts the clock once and not after each group of frames.
    if (m_FrameTimingCount == 0 && m_FrameTimingStart == 0)
        m_FrameTimingStart = common::ElapsedTimer::GetCounter();
    if (++m_FrameTimingCount >= 60) {
        const long long now = common::ElapsedTimer::GetCounter();
        // Despite its name, the field holds the milliseconds that 60 frames took, not seconds. At
        // 30 frames a second that is 2000, the value at which RenderTimeColor changes from green
        // to red.
        m_RenderSeconds = static_cast<double>(now - m_FrameTimingStart) * 1000.0
            / static_cast<double>(common::ElapsedTimer::GetFrequency());
        m_FrameTimingStart = now;
        m_FrameTimingCount = 0;
    }
    // Id 0 means the programs are not built yet. The frame is given up before anything is drawn,
    // and a pending capture request stays for a later frame.
    if (m_State.programs.Id(Program::CursorsShader) == 0) {
        common::PrintMessage(2, "Shader are not compiled yet!\n");
        return;
    }
    // The first view is the main one and is enabled again on every frame, whatever disabled it in
    // between.
    if (!m_Viewports.empty())
        m_Viewports.front()->m_Disabled = false;
    RenderViewports();
    // This must follow RenderViewports, which leaves the finished picture in the window's target.
    // TakeScreenshot clears the request itself, so one request gives one picture.
    if (m_ScreenshotRequest != -1)
        TakeScreenshot(m_ScreenshotRequest);
    // The window's own drawing starts from no texture on unit 0 and no program.
    ovra::texture_gl_bind_tex2d(0, 0);
    ovra::gpu_program_gl_set_current_program(0);
}

void OVRARenderer::RenderViewports()
{
    common::Profiler profiler("RenderViewports");
    // The order matters: the multisampled target has to be resolved before the window can show it,
    // and target 0, the window, must be bound before RenderViewRT draws there.
    const auto draw = [this](ViewportClass* viewport) {
        MainRender(viewport);
        ovra::render_target_resolve_msaa(viewport->m_MsaaTarget, viewport->m_ResolveTarget, 0, 0, true, false);
        ovra::render_target_bind(0);
        viewport->RenderViewRT(m_OverlayCamera, 0.0f, 0.0f);
    };
    // The first frame after a start draws every view many times over, so that the driver has built everything
    // the passes use before the user's first interaction; then only the main view stays enabled. A driver that
    // rasterises on the processor has built it all by the end of the first pass, and each pass over costs it as
    // much as a frame: a window on such a driver would stay blank for seconds or minutes.
    if (!m_DebugViewsSetAside) {
        m_WarmUpPasses = IsSoftwareRasteriser(ovra::renderer_get_info("GL_RENDERER")) ? 1 : kWarmUpPasses;
        for (int pass = 0; pass < m_WarmUpPasses; ++pass)
            for (ViewportClass* viewport : m_Viewports)
                draw(viewport);
        // Only the views at index 1 to 4 are switched off; the main view at index 0 is left out.
        for (std::size_t i = 1; i < m_Viewports.size() && i < 5; ++i)
            m_Viewports[i]->m_Disabled = true;
        m_DebugViewsSetAside = true;
    }
    for (ViewportClass* viewport : m_Viewports) {
        if (viewport->m_Disabled)
            continue;
        if (viewport->m_Follow) {
            // A following view looks from the camera's position to a point 100 units along row 2
            // of its world matrix. An eye at (0, 5, 10) with row 2 (0, 0, -1) gives the target (0,
            // 5, -90).
            const maths::Real3 eye = m_State.camera.world.GetTranslation();
            viewport->SetView(eye, eye + m_State.camera.world.GetRow(2) * 100.0);
        }
        draw(viewport);
    }
}

void OVRARenderer::MainRender(ViewportClass* viewport)
{
    if (viewport == nullptr)
        return;
    common::Profiler profiler("MainRender");
    // Projection 0 uses the one orthographic camera shared by all views; any other value uses the
    // view's own perspective camera.
    const int camera = m_State.camera.projection == 0 ? m_OrthoCamera : viewport->m_PerspectiveCamera;
    ovra::render_target_bind(viewport->m_MsaaTarget);
    ovra::renderer_clear_color_depth_buffers(0.0f, 0.0f, 0.2f, 1.0f, 1.0f);
    // A negative start time means that no replay is running, so the plain background is drawn;
    // otherwise the captured picture for the current time takes its place.
    if (viewport->m_ReplayStart < 0.0)
        viewport->RenderViewBackground();
    else
        viewport->PlayCapturedPictures(NowMilliseconds());

    ovra::camera_bind(camera);
    RenderMeshes(camera, viewport->m_MsaaTarget);

    // RenderPlanes binds no program of its own and relies on this one. The camera is bound again
    // so that the grid does not depend on what the mesh passes left bound.
    m_State.programs.Bind(m_State.programs.Id(Program::Color));
    ovra::camera_bind(camera);
    if (m_State.displayFlags.grid)
        ovra::object_render(m_GridId);
    RenderPlanes();
    RenderLightIcons();
    RenderFootRigs(viewport);

    // From here on, bones, effectors, ghosts and gizmos show through the meshes, and the order of
    // the calls alone decides what lies on top.
    ovra::renderer_depth_test(false);
    if (m_State.displayFlags.joints) {
        RenderGhostPoseBones(camera, viewport);
        RenderBones(camera, viewport, nullptr);
        RenderEffectors();
    }
    RenderGhosts(camera);
    RenderEngine(camera);

    // The icon passes bind their own program, so the colour program must come back before the
    // annotations and the selection rectangle.
    m_State.programs.Bind(m_State.programs.Id(Program::Color));
    RenderAnnotations();
    if (!m_SceneMode && m_State.selectionRectangleVisible)
        ovra::object_render(m_State.selectionRectangle);

    m_State.renderStates.SetColorBlending(true, 2, 5);
    // Past the cache, whose record stays as the passes left it: the mesh and ghost passes switch culling on again.
    ovra::renderer_set_cull_state(false, "back");
    RenderLines();
    m_State.renderStates.SetAdditiveBlending(false);

    // The wireframe needs depth again, and it stays on for the meshes of the next view.
    ovra::renderer_depth_test(true);
    if (m_State.displayFlags.wireframe)
        RenderMeshPass(WireframePass, camera, nullptr, false);
    RenderAncurves(m_MouseX, m_MouseY, viewport);
    ovra::camera_render_tripod(camera, 10, 20, 50, 50);
    RenderCursor(viewport);
    TestDraw();
}

// Outside scene mode, this stores the camera's position as the eye point and draws the annotation
// icons and gizmos. RenderEffectors uses the same eye point to size its axes.
void OVRARenderer::RenderEngine(int camera)
{
    if (m_SceneMode)
        return;
    float position[4] = {};
    ovra::camera_get_position(camera, position);
    m_State.eyePoint = maths::Real3(position[0], position[1], position[2]);
    RenderAnnotationIcons();
    RenderGizmos(camera);
}

void OVRARenderer::RenderCursor(ViewportClass* viewport)
{
    // A screenshot or a playblast picture shows the scene, not where the pointer happened to rest when it was
    // asked for; the ring is back in the next frame.
    if (!IsShapedCursorVisible() || viewport == nullptr || m_ScreenshotRequest != -1)
        return;
    common::Profiler profiler("RenderCursor");
    // Created on first use; ReleaseFrameObjects sets the id back to 0 so that a new quad is made
    // after a clean-up.
    if (m_CursorQuad == 0)
        m_CursorQuad = ovra::mesh_create_quad(2.0f, 2.0f);
    ovra::camera_bind(viewport->m_OverlayCamera);
    const double width = viewport->m_Width, height = viewport->m_Height;
    // Turns window pixels into the range -1 to 1 with y pointing up. In a window of 1000 by 800,
    // the mouse at (750, 200) gives nx 0.5 and ny 0.5.
    const double nx = 2.0 * m_MouseX / m_State.windowWidth - 1.0, ny = 1.0 - 2.0 * m_MouseY / m_State.windowHeight;
    double x = 0.0, y = 0.0;
    // A view as high as the window has its origin in the middle: with a width of 1000 and a height
    // of 800, the example above lands at (250, 200). Other views are placed by their own offset
    // and position, which have to be taken off.
    if (viewport->m_Height == static_cast<float>(m_State.windowHeight)) {
        x = 0.5 * width * nx;
        y = 0.5 * height * ny;
    } else {
        x = width * nx - viewport->m_OffsetX - viewport->m_X;
        y = height * ny - viewport->m_OffsetY - viewport->m_Y;
    }
    m_State.renderStates.SetAdditiveBlending(true);
    m_State.renderStates.SetColorBlending(true, 2, 5);
    const int program = m_State.programs.Id(Program::CursorsShader);
    m_State.programs.Bind(program);
    const float r = static_cast<float>(m_BrushThreshold);
    ovra::gpu_program_set_uniform_4f(program, "VertParam00", 0.0f, 0.0f, 0.0f, r);
    // The quad is scaled by the radius, so these values shrink as it grows: at radius 20 they are
    // 0.1 and 0.05, at radius 40 they are 0.05 and 0.025. Multiplied by the radius they stay at 2
    // and 1, whatever the brush size.
    const float o = 20.0f / r;
    ovra::gpu_program_set_uniform_4f(program, "FragParam00", 0.1f * o, 0.05f * o, 0.45f, 0.0f);
    ovra::object_set_scale(m_CursorQuad, r, r, r);
    ovra::object_set_position(m_CursorQuad, static_cast<float>(x), static_cast<float>(y), -1.0f);
    ovra::object_render(m_CursorQuad);
    // Only additive blending is undone here; colour blending stays on until TestDraw switches it
    // off at the end of the view.
    m_State.renderStates.SetAdditiveBlending(false);
}

void OVRARenderer::RenderGhostPoseBones(int camera, ViewportClass* viewport)
{
    // Each visible pose goes through the same RenderBones as the live skeleton, which MainRender
    // draws afterwards by passing a null pose.
    for (RenderPoseClass* pose : m_GhostPoses)
        if (pose->m_Visible)
            RenderBones(camera, viewport, pose);
}

// Once the ground exists, showing and hiding only flips the flag of the shapes that use its mesh.
// It is created the first time it is shown; hiding a ground that was never made does nothing.
void OVRARenderer::SetGroundVisible(bool visible)
{
    if (m_GroundMeshId != 0) {
        for (ShapeInstance& shape : m_State.opaqueMeshes)
            if (shape.m_MeshId == m_GroundMeshId)
                shape.m_Visible = visible;
        return;
    }
    if (visible)
        CreateGround();
}

// Derives the icon and joint sizes from the skeleton, then sets up default lighting. Without
// joints it returns 0 and leaves both sizes alone, but the lighting part still runs.
double OVRARenderer::FitDisplaySizesToScene()
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    const std::vector<std::string> joints = command::SceneImpl::GetJoints();
    double size = 0.0;
    if (!joints.empty()) {
        double total = 0.0;
        for (const std::string& joint : joints) {
            maths::Matrix4x4 world, parent;
            graph->GetAttributeValue(joint, "WorldTransform", world);
            graph->GetAttributeValue(joint, "ParentTransform", parent);
            // The distance from a joint's origin to its parent's origin serves as the bone length.
            total += (world.GetTranslation() - parent.GetTranslation()).Length();
        }
        // The size is four times the mean bone length: lengths of 10, 20 and 30 have a mean of 20
        // and give 80. The check for joints above also keeps this from dividing by zero.
        size = 4.0 * total / static_cast<double>(joints.size());
        const std::string settings = command::SceneImpl::GetDefaultDisplaySettings();
        graph->SetAttributeValue(settings, "IconsSize", size);
        graph->SetAttributeValue(settings, "JointsSize", size);
    }
    const std::string light = graph->GetDefaultDirectionalUuid();
    // With no more than one light node, the default directional light shines and casts shadows;
    // from two on, both are switched off and the scene's lights do the work.
    const bool single = graph->GetNodesOfType(scene::NodeTypes::Light).size() <= 1;
    graph->SetAttributeValue(light, "CastLight", single);
    graph->SetAttributeValue(light, "CastShadows", single);
    const scene::Color ambient = command::SceneImpl::GetGlobalAmbient();
    // Only exact opaque black is replaced by dark grey, so an ambient colour the scene has set to
    // anything else is kept.
    const bool black = ambient.GetR() == 0.0 && ambient.GetG() == 0.0 && ambient.GetB() == 0.0 && ambient.GetA() == 1.0;
    if (single && black) {
        command::CommandStatus status = command::status::NothingDone;
        command::SceneImpl::SetAmbientColor(scene::Color(0.25, 0.25, 0.25, 1.0), status);
    }
    return size;
}

// Puts the frame's state back to that of a fresh start: the next frame makes its objects anew,
// warms the views up again and restarts the timing.
void OVRARenderer::ReleaseFrameObjects()
{
    // ovra's families are killed whole by the clean-up; only the ids are forgotten here.
    m_CursorQuad = 0;
    m_DashPolyline = 0;
    m_DebugViewsSetAside = false;
    m_WarmUpPasses = 0;
    m_FrameTimingStart = 0;
    m_FrameTimingCount = 0;
}

void OVRARenderer::RenderPlanes()
{
    common::Profiler profiler("RenderPlanes");
    // Drawn with the program bound before.
    for (const IconRecord& icon : m_PlaneIcons) {
        // One mesh serves all planes. It is turned to row 1 of the icon's matrix and moved there
        // just before each draw, so setting and drawing must stay paired.
        SetObjectTransform(m_PlaneMeshId, FacingTransform(icon.world->GetRow(1), icon.world->GetTranslation()));
        ovra::object_render(m_PlaneMeshId);
    }
}

void OVRARenderer::RenderLightIcons()
{
    // The mesh list must reach past the light icon's index before it is read below.
    if (!m_State.displayFlags.lights || m_LightIcons.empty() || m_EngineMeshes.m_Ids.size() <= kLightIconMesh)
        return;
    common::Profiler profiler("RenderLightIcons");
    const int mesh = m_EngineMeshes.m_Ids[kLightIconMesh];
    const int program = m_State.programs.Id(Program::Icons3d);
    m_State.programs.Bind(program);
    ovra::gpu_program_set_uniform_4f(program, "VertParam00", 0.0f, 0.0f, 0.0f, m_State.iconsSize);
    for (const IconRecord& icon : m_LightIcons) {
        // The cast relies on m_LightIcons holding nothing but lights.
        const auto* light = static_cast<const LightClass*>(icon.object);
        const std::array<float, 4> c = light->m_Selected ? m_State.palette[1] : light->GetIconColour();
        ovra::gpu_program_set_uniform_4f(program, "IconMat0", c[0], c[1], c[2], c[3]);
        SetObjectTransform(mesh, *icon.world);
        ovra::object_render(mesh);
    }
    // The axes of a selected directional or spot light show where it points.
    for (const IconRecord& icon : m_LightIcons) {
        const auto* light = static_cast<const LightClass*>(icon.object);
        if (!light->m_Selected || (light->m_LightType != 0 && light->m_LightType != 2))
            continue;
        // The tripod is drawn without a program. The transform must be set again, because the
        // shared mesh still has that of the last icon drawn above.
        m_State.programs.Bind(0);
        SetObjectTransform(mesh, *icon.world);
        ovra::tripod_set_axis_length(0.5f);
        ovra::tripod_render_object(mesh);
    }
}

void OVRARenderer::RenderEffectors()
{
    // Index 5 is the highest one read in the switch below, so six meshes are needed.
    if (!m_State.displayFlags.effectors || m_EffectorIcons.empty() || m_EngineMeshes.m_Ids.size() <= 5)
        return;
    common::Profiler profiler("RenderEffectors");
    const std::vector<int>& meshes = m_EngineMeshes.m_Ids;
    const int program = m_State.programs.Id(Program::Icons3d);
    m_State.programs.Bind(program);
    m_State.renderStates.SetAdditiveBlending(false);
    ovra::gpu_program_set_uniform_4f(program, "VertParam00", 0.0f, 0.0f, 0.0f, static_cast<float>(m_JointsSize));
    const auto setColour = [program](const char* name, const std::array<float, 4>& c) {
        ovra::gpu_program_set_uniform_4f(program, name, c[0], c[1], c[2], c[3]);
    };
    for (const IconRecord& icon : m_EffectorIcons) {
        const auto* effector = static_cast<const EffectorClass*>(icon.object);
        // These are the usual colours, set anew for every effector so that the grey of an unpinned
        // one does not carry over to the next.
        setColour("IconMat0", m_State.palette[0]);
        setColour("IconMat1", effector->m_Selected ? m_State.palette[1] : m_State.palette[4]);
        int mesh = 0;
        switch (icon.kind) {
        case 0:
            // Not pinned: dark grey, but a selected one keeps its white.
            setColour("IconMat0", m_State.palette[7]);
            if (!effector->m_Selected)
                setColour("IconMat1", m_State.palette[7]);
            mesh = meshes[4];
            break;
        case 1:
            mesh = meshes[3];
            break;
        case 2:
            mesh = meshes[4];
            break;
        case 3:
            mesh = meshes[5];
            break;
        // Kind 4 and unknown kinds get a warning and no icon, but the loops for dashes and axes
        // below still include them.
        case 4:
            common::PrintMessage(2, "Warning: Effector with wrong pinning mode.\n");
            continue;
        default:
            common::PrintMessage(2, "Warning: Unknown effector pinning mode.\n");
            continue;
        }
        SetObjectTransform(mesh, *icon.world);
        ovra::object_render(mesh);
    }
    if (!m_SceneMode) {
        m_State.programs.Bind(m_State.programs.Id(Program::Color));
        // One line of two points is reused for every dash. Its colour is set only here, at
        // creation; afterwards just the positions change.
        if (m_DashPolyline == 0) {
            m_DashPolyline = ovra::polyline_create(2);
            const std::array<float, 4>& c = m_State.palette[5];
            for (unsigned long long i = 0; i < 2; ++i)
                ovra::polyline_set_vertex_color(m_DashPolyline, i, c[0], c[1], c[2], c[3]);
        }
        for (const IconRecord& icon : m_EffectorIcons) {
            const auto* effector = static_cast<const EffectorClass*>(icon.object);
            // The dashes run between the effector and the position of the joint it is attached to.
            // Both ends must be moved before each draw.
            for (const auto& [a, b] : EffectorDashes(icon.world->GetTranslation(), effector->m_AttachedJointPosition)) {
                ovra::polyline_set_vertex_position(
                    m_DashPolyline, 0, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), 1.0f);
                ovra::polyline_set_vertex_position(
                    m_DashPolyline, 1, static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z), 1.0f);
                ovra::object_render(m_DashPolyline);
            }
        }
    }
    if (m_State.displayFlags.effectorTripods && m_BoxInstance != nullptr) {
        m_State.programs.Bind(0);
        // The box's mesh only lends its transform to the axes, and it keeps that of the last
        // effector afterwards.
        const int box = m_BoxInstance->m_MeshId;
        for (const IconRecord& icon : m_EffectorIcons) {
            const double distance = (m_State.eyePoint - icon.world->GetTranslation()).Length();
            SetObjectTransform(box, *icon.world);
            // The length grows with the distance from the eye, so near and far axes look about
            // equally large in perspective: an effector 50 units away gets axes of length 10.
            ovra::tripod_set_axis_length(static_cast<float>(0.2 * distance));
            ovra::tripod_render_object(box);
        }
    }
}

void OVRARenderer::RenderAnnotationIcons()
{
    if (m_Annotations.empty() || m_EngineMeshes.m_Ids.size() <= kAnnotationIconMesh)
        return;
    const int mesh = m_EngineMeshes.m_Ids[kAnnotationIconMesh];
    const int program = m_State.programs.Id(Program::Icons3d);
    m_State.programs.Bind(program);
    m_State.renderStates.SetAdditiveBlending(false);
    ovra::gpu_program_set_uniform_4f(program, "VertParam00", 0.0f, 0.0f, 0.0f, m_State.iconsSize);
    for (const AnnotationClass& annotation : m_Annotations) {
        const std::array<float, 4>& first = m_State.palette[0];
        ovra::gpu_program_set_uniform_4f(program, "IconMat0", first[0], first[1], first[2], first[3]);
        // Annotations in the scene get the colour that selected lights and effectors use; the
        // others are light grey.
        const std::array<float, 4> second
            = annotation.m_InScene ? m_State.palette[1] : std::array<float, 4> { 0.75f, 0.75f, 0.78f, 1.0f };
        ovra::gpu_program_set_uniform_4f(program, "IconMat1", second[0], second[1], second[2], second[3]);
        SetObjectTransform(mesh, annotation.m_WorldMatrix);
        ovra::object_render(mesh);
    }
}

// Needs the colour program bound by the caller. Planes come first with the depth test on, so
// meshes can hide them; strokes follow with it off, so they stay visible over planes and meshes.
// It ends with depth off, as MainRender had it.
void OVRARenderer::RenderAnnotations()
{
    if (m_Annotations.empty())
        return;
    ovra::renderer_depth_test(true);
    m_State.renderStates.SetColorBlending(true, 2, 5);
    for (const AnnotationClass& annotation : m_Annotations) {
        if (!annotation.m_PlaneVisible || !annotation.m_InScene)
            continue;
        SetObjectTransform(m_AnnotationPlaneMeshId,
            FacingTransform(annotation.m_PlaneNormal, annotation.m_WorldMatrix.GetTranslation()));
        ovra::object_render(m_AnnotationPlaneMeshId);
    }
    ovra::renderer_depth_test(false);
    for (const AnnotationClass& annotation : m_Annotations) {
        if (!annotation.m_StrokesVisible || !annotation.m_InScene)
            continue;
        // An annotation can have several strokes under its uuid. One without strokes gives an
        // empty range, and the loop draws nothing.
        const auto strokes = m_AnnotationStrokes.equal_range(annotation.m_Uuid);
        for (auto it = strokes.first; it != strokes.second; ++it)
            ovra::object_render(it->second.polylineId);
    }
}

} // namespace velk::renderer
