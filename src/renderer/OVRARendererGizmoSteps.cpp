/*
 * Connects the renderer with the gizmo manager and looks after the foot controls. The gizmo
 * methods mostly translate renderer state, such as camera, mouse and placements, into what
 * m_Gizmos takes. For the feet, UpdateFootRigs copies the node attributes into the m_FootControls
 * entries and derives scale, highlight and control placement; RenderFootRigs later draws from
 * those entries without going back to the graph, so an update has to come before the drawing.
 */
#include "renderer/OVRARenderer.h"

#include "common/Profiler.h"
#include "maths/Matrix4x4.h"
#include "ovra/ovra.h"
#include "renderer/FootControlMaths.h"
#include "renderer/GizmoMgr.h"
#include "renderer/ObjectTransforms.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/SceneValues.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <utility>

// The gizmo manager's and the foot controls' share of the update and of the frame.

namespace velk::renderer {

namespace {

// Passes on just the frame and state of each placement, in the same order.
std::vector<GizmoFrame> SelectedGizmoFrames(const std::vector<GizmoPlacement>& placements)
{
    std::vector<GizmoFrame> frames;
    frames.reserve(placements.size());
    for (const GizmoPlacement& placement : placements)
        frames.push_back({ placement.frame, placement.state });
    return frames;
}

} // namespace

GizmoView OVRARenderer::CurrentGizmoView(const maths::Real3& eye) const
{
    GizmoView view;
    // A projection value of 0 means orthographic; any other value counts as perspective.
    // PickGizmoUnderMouse uses the same test to choose its camera, and the two must agree.
    view.perspective = m_State.camera.projection != 0;
    view.eye = eye;
    view.orthoWidth = m_State.camera.orthoWidth;
    view.windowWidth = m_State.windowWidth;
    return view;
}

void OVRARenderer::UpdateGizmoSize(double gizmosSize)
{
    m_Gizmos.SetGizmosSize(gizmosSize);
}

void OVRARenderer::PickGizmoUnderMouse(ViewportClass* viewport, const maths::Real3& eye)
{
    const int camera = m_State.camera.projection != 0 ? viewport->m_PerspectiveCamera : m_OrthoCamera;
    // The mouse position is made relative to the viewport's origin and then shifted by one pixel:
    // a mouse x of 300 in a viewport starting at 100 gives 201.
    m_Gizmos.PickGizmo(m_MouseX - static_cast<int>(viewport->m_X) + 1, m_MouseY - static_cast<int>(viewport->m_Y) + 1,
        camera, CurrentGizmoView(eye));
}

void OVRARenderer::ClearGizmoPlacements()
{
    // Placements and active gizmo are dropped together, so no gizmo stays active for a node that
    // is no longer placed.
    m_State.gizmoPlacements.clear();
    m_Gizmos.ClearActive();
}

void OVRARenderer::SetGizmoFamily(int brush, int manipulationMode)
{
    m_Gizmos.SetFamily(brush, manipulationMode);
}

void OVRARenderer::HoveredGizmoModes(int& translation, int& rotation, int& scale) const
{
    m_Gizmos.GetModes(translation, rotation, scale);
}

// The gizmos at the selected nodes, in the camera.
void OVRARenderer::RenderGizmos(int camera)
{
    // The eye comes from the camera being drawn, not from the shared camera state, so the view
    // fits whichever camera the caller passes.
    float position[4] = {};
    ovra::camera_get_position(camera, position);
    m_Gizmos.RenderGizmos(camera, SelectedGizmoFrames(m_State.gizmoPlacements), m_JointDebugFrames, IsDebugFlagSet(),
        CurrentGizmoView(maths::Real3(position[0], position[1], position[2])));
}

void OVRARenderer::UpdateFootRigs()
{
    common::Profiler profiler("UpdateFootRigs");
    for (FootControlClass& foot : m_FootControls) {
        foot.m_Selected = m_State.IsSelectedNode(foot.m_Uuid);
        // Just the foot whose id matches the hovered one receives the part number; the others get
        // 0, which means no part is hovered.
        UpdateFootControl(foot, foot.m_Uuid == m_HoveredFootUid ? m_HoveredFootPart : 0);
    }
}

// Refreshes one foot from its node. The order matters at the end: PlaceFootControls takes the
// control scale and the heel and toe pivots as inputs, so it has to run after all of them have
// been brought up to date.
void OVRARenderer::UpdateFootControl(FootControlClass& foot, int hovered)
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    graph->GetAttributeValue(foot.m_Uuid, "Visible", foot.m_Visible);
    graph->GetAttributeValue(foot.m_Uuid, "WorldTransform", foot.m_WorldMatrix);
    graph->GetAttributeValue(foot.m_Uuid, "FootprintScale", foot.m_FootprintScale);
    std::string ankle, ball;
    graph->GetAttributeValue(foot.m_Uuid, "AttachedJoint", ankle);
    graph->GetAttributeValue(foot.m_Uuid, "AttachedBall", ball);
    maths::Matrix4x4 ankleWorld, ballWorld;
    // A foot whose joints are gone keeps the size it had.
    if (!ankle.empty() && !ball.empty() && graph->GetAttributeValue(ankle, "WorldTransform", ankleWorld)
        && graph->GetAttributeValue(ball, "WorldTransform", ballWorld))
        foot.m_ControlScale
            = FootControlScale(ankleWorld.GetTranslation(), ballWorld.GetTranslation(), foot.m_FootprintScale);
    foot.m_HoveredPart = hovered;
    // This flag decides both the colour of the control shapes and whether the pivots are drawn at
    // all.
    foot.m_Highlighted = foot.m_Selected || hovered > 0;
    foot.m_PivotScale = 1.0;
    graph->GetAttributeValue(foot.m_Uuid, "HeelPivotWorldTransform", foot.m_HeelPivot);
    graph->GetAttributeValue(foot.m_Uuid, "BallPivotWorldTransform", foot.m_BallPivot);
    graph->GetAttributeValue(foot.m_Uuid, "ToePivotWorldTransform", foot.m_ToePivot);
    PlaceFootControls(foot.m_ControlScale, foot.m_HeelPivot, foot.m_ToePivot, foot.m_HeelControl, foot.m_ToeControl);
}

// The smart feet's control shapes and, for a selected or hovered foot, its pivots, farthest first.
void OVRARenderer::RenderFootRigs(ViewportClass* viewport)
{
    // At least 18 engine meshes are needed because indices 16 and 17 are used below. The sphere
    // instance is dereferenced there as well.
    if (m_FootControls.empty() || viewport == nullptr || m_EngineMeshes.m_Ids.size() < 18 || !m_SphereInstance)
        return;
    const int camera = viewport->m_PerspectiveCamera;
    const maths::Real3 eye = viewport->GetCameraPosition();
    // Pointers are sorted instead of the controls themselves, so m_FootControls keeps its order.
    // They are valid for this call only, as long as the container is not changed.
    std::vector<const FootControlClass*> feet;
    for (const FootControlClass& foot : m_FootControls)
        feet.push_back(&foot);
    // Squared lengths give the same order as the distances and save the roots. Feet at distances 2
    // and 5 compare as 4 and 25, so the one at 5 is drawn first. Equal distances keep their
    // original order.
    std::stable_sort(feet.begin(), feet.end(), [&eye](const FootControlClass* a, const FootControlClass* b) {
        return (eye - a->m_WorldMatrix.GetTranslation()).SquaredLength()
            > (eye - b->m_WorldMatrix.GetTranslation()).SquaredLength();
    });
    const std::array<float, 4> e { static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z),
        1.0f };
    for (const FootControlClass* foot : feet)
        RenderFootControl(*foot, m_EngineMeshes.m_Ids[16], m_EngineMeshes.m_Ids[17], m_SphereInstance->m_MeshId, e,
            m_MouseX, m_MouseY, camera);
}

// Draws one foot in two stages: the heel and toe control shapes with the unlit program, then, for
// a highlighted foot, axes and spheres at its three pivots. The second stage binds another program
// and changes the culling, so uniforms set for the first do not carry over.
void OVRARenderer::RenderFootControl(const FootControlClass& foot, int back, int front, int sphere,
    const std::array<float, 4>& eye, int mouseX, int mouseY, int camera)
{
    if (!foot.m_Visible)
        return;
    m_State.renderStates.SetCullAndWinding(false, 2305, 1029);
    const int unlit = m_State.programs.Id(Program::UnlitShader);
    m_State.programs.Bind(unlit);
    ovra::gpu_program_set_uniform_4f(unlit, "uvTiling", 1.0f, 1.0f, 1.0f, 1.0f);
    ovra::gpu_program_set_uniform_1i(unlit, "Sampler0", 1);
    ovra::gpu_program_set_uniform_4f(unlit, "TextureUsage", 0.0f, 0.0f, 0.0f, 0.0f);
    if (foot.m_Highlighted)
        ovra::gpu_program_set_uniform_4f(unlit, "MatAmbient", 1.0f, 1.0f, 1.0f, 0.25f);
    else
        ovra::gpu_program_set_uniform_4f(unlit, "MatAmbient", 0.0f, 1.0f, 0.0f, 0.0f);
    ovra::gpu_program_set_uniform_4f(unlit, "MatAmbientFactor", 1.0f, 1.0f, 1.0f, 1.0f);
    ovra::gpu_program_set_uniform_4f(unlit, "MatDiffuse", 1.0f, 1.0f, 1.0f, 0.5f);
    ovra::gpu_program_set_uniform_4f(unlit, "MatEmissive", 0.0f, 0.0f, 0.0f, 0.0f);
    ovra::gpu_program_set_uniform_4f(unlit, "MatEmissiveFactor", 1.0f, 1.0f, 1.0f, 1.0f);
    ovra::gpu_program_set_uniform_4f(unlit, "SceneAmbient", 0.0f, 0.0f, 0.0f, 1.0f);
    for (const auto& [mesh, matrix] :
        { std::make_pair(back, &foot.m_HeelControl), std::make_pair(front, &foot.m_ToeControl) }) {
        // Mesh ids of 0 or below are not drawn, which lets either shape be absent without
        // affecting the other.
        if (mesh <= 0)
            continue;
        SetObjectTransform(mesh, *matrix);
        ovra::object_render(mesh);
    }
    if (!foot.m_Highlighted)
        return;

    const maths::Matrix4x4* pivots[3] = { &foot.m_HeelPivot, &foot.m_BallPivot, &foot.m_ToePivot };
    // The axes are drawn through the back mesh, which is moved to each pivot in turn. It is left
    // at the toe pivot, but the loop above sets its transform again before the mesh is next drawn.
    if (back > 0) {
        ovra::tripod_set_axis_length(static_cast<float>(kPivotDisplaySize));
        for (const maths::Matrix4x4* pivot : pivots) {
            SetObjectTransform(back, *pivot);
            ovra::tripod_render_object(back);
        }
    }
    const int program = m_State.programs.Id(Program::FootPivotShader);
    m_State.programs.Bind(program);
    m_State.renderStates.SetCullAndWinding(true, 2305, 1028);
    ovra::gpu_program_set_uniform_4f(program, "CamWorldPos", eye[0], eye[1], eye[2], eye[3]);
    ovra::gpu_program_set_uniform_4f(program, "DebugParam", 0.0f, 0.0f, 0.0f, 0.0f);
    const maths::Real3 e(eye[0], eye[1], eye[2]);
    // Indices are sorted instead of matrices because the number still has to identify the pivot
    // afterwards: 0 is the heel, 1 the ball and 2 the toe.
    int order[3] = { 0, 1, 2 };
    // The spheres are also drawn farthest first, by the same squared distance test as the feet.
    std::stable_sort(order, order + 3, [&](int a, int b) {
        return (e - pivots[a]->GetTranslation()).SquaredLength() > (e - pivots[b]->GetTranslation()).SquaredLength();
    });
    for (int k : order) {
        const maths::Real3 at = pivots[k]->GetTranslation();
        float centre[3] = { static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z) };
        std::array<float, 4> colour { 0.0f, 0.75f, 1.0f, 1.0f };
        // Hovered parts count from 1, so part 2 is the pivot with index 1, the ball. A hovered
        // part is white and skips the ray test; otherwise a sphere under the mouse gets the
        // lighter blue, and the rest keep the default.
        if (foot.m_HoveredPart == k + 1)
            colour = { 1.0f, 1.0f, 1.0f, 1.0f };
        else if (ovra::raycast_check_sphere_collision(
                     mouseX, mouseY, camera, static_cast<float>(kPivotDisplaySize * foot.m_PivotScale), centre))
            colour = { 0.5f, 0.75f, 1.0f, 1.0f };
        ovra::gpu_program_set_uniform_4f(program, "SceneAmbient", colour[0], colour[1], colour[2], colour[3]);
        // The scale stands on the left, so the sphere is sized around its own centre before the
        // pivot places it. It omits m_PivotScale, which the ray test above includes; the two sizes
        // agree because UpdateFootControl sets that factor to 1.
        SetObjectTransform(sphere, UniformScaleMatrix(kPivotDisplaySize) * *pivots[k]);
        ovra::object_render(sphere);
    }
}

} // namespace velk::renderer
