/*
 * Brings the renderer's own copy of the scene in line with the scene graph. UpdateRenderer takes
 * the renderer lock and RunUpdate goes through the steps in a fixed order, since later steps use
 * what earlier ones stored, such as the active viewport, the brush and the curve-view settings.
 * Values flow from node attributes into m_State and the renderer's members; a few results, like
 * the framed camera and the curve view's unprojection, are written back to the graph. Framing
 * requests are only queued by their caller and carried out by the next update.
 */
#include "renderer/OVRARenderer.h"

#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/ElapsedTimer.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/MathsConstants.h"
#include "ovra/ovra.h"
#include "renderer/AncurveClass.h"
#include "renderer/JointClass.h"
#include "renderer/RendererState.h"
#include "renderer/SceneAccess.h"
#include "renderer/SceneValues.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::renderer {

namespace {

using namespace scene::NodeTypes;

// Rounded, not maths::DegToRad: the curve view's stored unprojection has always been made with this value.
constexpr double kDegreesToRadians = 0.0174533;

// Where the scene's meshes lie, as placed in the world (skinned ones in their bind pose); empty without a mesh.
maths::AABBox MeshBounds()
{
    maths::AABBox box;
    for (const std::string& mesh : Graph()->GetNodesOfType(Mesh)) {
        std::vector<float> positions;
        maths::Matrix4x4 world;
        if (!Read(mesh, "Positions", positions) || !Read(mesh, "WorldTransform", world))
            continue;
        // Positions come four floats to a point, of which the fourth is skipped: eight floats give
        // the points starting at 0 and 4. Each point is moved to world space before it extends the
        // box, because every mesh has its own transform.
        for (std::size_t i = 0; i + 2 < positions.size(); i += 4)
            box.Extend(maths::Real3(positions[i], positions[i + 1], positions[i + 2]) * world);
    }
    return box;
}

} // namespace

void OVRARenderer::UpdateRenderer()
{
    const auto lock = LockRenderer();
    RunUpdate();
}

// Takes no lock itself, so the caller has to hold the renderer lock. Pending objects, decoded
// textures and the mouse position are handled on every call; the remaining steps run only when
// something has changed.
void OVRARenderer::RunUpdate()
{
    common::Profiler profiler("velk::renderer::OVRARenderer::UpdateRenderer");
    if (m_FirstUpdateCounter == 0)
        m_FirstUpdateCounter = common::ElapsedTimer::GetCounter();
    CreatePendings();
    DeletePendingsLocked();
    // Before the early return: a texture decoded meanwhile is drawn whether or not the scene changed.
    m_SceneTextures.Deliver(m_State);
    // Emptied even when the scene is unchanged, so these lists never carry entries over from an
    // earlier update.
    m_FrameReals.clear();
    m_FrameObjects.clear();
    const maths::Vec2 mouse = command::SceneImpl::GetMousePosition();
    m_MouseX = static_cast<int>(mouse.x);
    m_MouseY = static_cast<int>(mouse.y);

    scenegraph::SceneGraph* graph = Graph();
    m_SceneUnchanged = !graph->IsChanged();
    // Cleared before the steps run, not after: a change marked while they work stays set and is
    // picked up by the next update.
    graph->SetChanged(false);
    // A queued framing request or a sketch in progress needs the full pass although the graph
    // itself reports no change.
    if (!m_CamerasToFrame.empty() || m_Sketching)
        m_SceneUnchanged = false;
    if (m_SceneUnchanged)
        return;

    // The order matters here. The display settings decide whether UpdateAncurves runs, the IK
    // solve comes ahead of the joints, and UpdateManipulations sets the brush that
    // UpdateSelectedNodes uses to choose gizmo states.
    UpdateDisplaySettings();
    UpdateTime();
    UpdateNumIKManagersLocked();
    UpdateCamera();
    UpdateMousePosition();
    UpdateManipulations();
    UpdateSelectedNodes();
    UpdateJoints();
    UpdateRenderPoses();
    UpdateMeshes();
    UpdateLines();
    UpdateLights();
    UpdateEffectorRenderList();
    UpdateSelectionGroups();
    UpdatePlanes();
    UpdateAnnotations();
    UpdatePolylines();
    UpdateSketchPolyline();
    UpdateCurveEditPolyline();
    if (!m_CurveViewSettingsUuid.empty())
        UpdateAncurves();
    UpdateFootRigs();
    UpdateGhosts();

    // A replay start of -2 is a request to load the captured frames. Setting it to -1 afterwards
    // makes the load happen once per request instead of on every full update.
    if (!m_Viewports.empty() && m_Viewports.front()->m_ReplayStart == -2.0) {
        LoadCapturedFrames();
        m_Viewports.front()->m_ReplayStart = -1.0;
    }
    ++m_UpdateCount;
}

void OVRARenderer::UpdateDisplaySettings()
{
    common::Profiler profiler("UpdateDisplaySettings");
    if (m_DisplaySettingsUuid.empty())
        m_DisplaySettingsUuid = command::SceneImpl::GetDefaultDisplaySettings();
    if (m_DisplaySettingsUuid.empty()) {
        common::PrintMessage(3, "SG should contain 1 DisplaySettings node exactly, we have none here.\n");
        return;
    }
    const std::string& node = m_DisplaySettingsUuid;
    DisplayFlags& flags = m_State.displayFlags;
    // This first read also tests whether the remembered node still answers. If it fails, the uuid
    // is dropped and the next full update asks for the default node again.
    if (!Read(node, "GridVisibility", flags.grid)) {
        m_DisplaySettingsUuid.clear();
        return;
    }
    Read(node, "JointsVisibility", flags.joints);
    Read(node, "MeshesVisibility", flags.meshes);
    Read(node, "LightsVisibility", flags.lights);
    Read(node, "FlashlightVisibility", flags.flashlight);
    Read(node, "EffectorsVisibility", flags.effectors);
    Read(node, "EffTripodsVisibility", flags.effectorTripods);
    Read(node, "TexturesVisibility", flags.textures);
    Read(node, "WireframeVisibility", flags.wireframe);
    Read(node, "ShadowsVisibility", flags.shadows);
    Read(node, "SkinWeightsVisibility", flags.skinWeights);

    int sceneMode = 0;
    if (Read(command::SceneImpl::GetDefaultSceneSettings(), "SceneMode", sceneMode))
        m_SceneMode = sceneMode == 1;

    // Read into a local so the old flag is still there to compare with: SetGroundVisible is called
    // only when the value really changes.
    bool ground = flags.ground;
    if (Read(node, "GroundVisibility", ground) && ground != flags.ground) {
        flags.ground = ground;
        SetGroundVisible(ground);
    }
    Read(node, "TrajectoryVisibility", flags.trajectory);

    // A new colour is stored only once the first viewport has its background quad. Until then the
    // difference remains, so the colour is applied by the first full update that finds the quad.
    const bool quadExists = !m_Viewports.empty() && m_Viewports.front()->m_BackgroundQuad > 0;
    scene::Color colour;
    if (Read(node, "BckgUpColor", colour) && colour != m_BackgroundColorA && quadExists) {
        m_BackgroundColorA = colour;
        UpdateBackgroundColors();
    }
    if (Read(node, "BckgDownColor", colour) && colour != m_BackgroundColorB && quadExists) {
        m_BackgroundColorB = colour;
        UpdateBackgroundColors();
    }

    // Set afresh from the global ambient on each full update, so the factor applied below does not
    // build up: 0.4 with a factor of 0.5 gives 0.2 every time. The factor scales red, green and
    // blue and leaves alpha alone.
    const scene::Color ambient = command::SceneImpl::GetGlobalAmbient();
    m_State.sceneAmbient = { static_cast<float>(ambient.r), static_cast<float>(ambient.g),
        static_cast<float>(ambient.b), static_cast<float>(ambient.a) };
    double value = 0.0;
    // A negative size is ignored and the last accepted one stays in use; the icon size follows the
    // same rule.
    if (Read(node, "JointsSize", value) && value >= 0.0)
        m_JointsSize = value;
    if (Read(node, "IconsSize", value) && value >= 0.0)
        m_State.iconsSize = static_cast<float>(value);
    if (Read(node, "AmbientFactor", value))
        for (int i = 0; i < 3; ++i)
            m_State.sceneAmbient[static_cast<std::size_t>(i)] *= static_cast<float>(value);
    if (Read(node, "GizmosSize", value))
        UpdateGizmoSize(value);
    if (Read(node, "SelectionFontSize", value)) {
        int size = static_cast<int>(value);
        if (size == 0) {
            std::fputs("0\n", stdout);
        } else if (size < 0) {
            common::PrintMessage(2, "ERROR! This should not happen anymore: Invalid font size: %d", size);
            // Falling back to the current size makes the comparison below equal, so a negative
            // value causes no font reload.
            size = m_BigFontSize;
        }
        if (size != m_BigFontSize) {
            // The ids refer to fonts that this call discards, so both are reset before LoadFonts
            // makes new ones.
            ovra::ftgl_kill_all();
            m_State.smallFontId = 0;
            m_BigFontId = 0;
            m_BigFontSize = size;
            LoadFonts(size);
        }
    }
    m_HoveringEnabled = command::Scene::GetHovering();

    // A damaged file may lack the curve-view settings: the curve view then stays as it is, with one message.
    m_CurveViewSettingsUuid = command::SceneImpl::GetDefaultAnimCurvesViewSettings();
    // A uuid whose node is not in the graph is treated like a missing one. The empty string then
    // also tells RunUpdate to leave out UpdateAncurves.
    if (!m_CurveViewSettingsUuid.empty() && Graph()->GetNode(m_CurveViewSettingsUuid) == nullptr)
        m_CurveViewSettingsUuid.clear();
    if (m_CurveViewSettingsUuid.empty()) {
        if (!m_CurveViewMissingReported) {
            command::gLogger.WriteLogLine(
                QStringLiteral("The scene has no curve-view settings: the animation curves cannot be shown."),
                command::Logger::Error);
            m_CurveViewMissingReported = true;
        }
        return;
    }
    const std::string& curves = m_CurveViewSettingsUuid;
    CurveViewValues& view = m_State.curveView;
    Read(curves, "Scale", view.scale);
    Read(curves, "ScaleSensitivity", view.scaleSensitivity);
    Read(curves, "Offset", view.offset);
    Read(curves, "OffsetSensitivity", view.offsetSensitivity);
    Read(curves, "TxVisibility", view.tx);
    Read(curves, "TyVisibility", view.ty);
    Read(curves, "TzVisibility", view.tz);
    Read(curves, "RxVisibility", view.rx);
    Read(curves, "RyVisibility", view.ry);
    Read(curves, "RzVisibility", view.rz);
    Read(curves, "AcvPlaybackStart", view.start);
    Read(curves, "AcvPlaybackEnd", view.end);
    Read(curves, "AcvPlaybackZoom", view.zoom);

    if (!m_Viewports.empty()) {
        const double w = m_Viewports.front()->m_Width, h = m_Viewports.front()->m_Height, s = view.scale;
        // The value covered by one pixel of mouse travel: half the viewport height stands for 1 /
        // scale. With a height of 400 and a scale of 2 this gives 1 / 200 / 2 = 0.0025; the
        // rotation value is the same turned into radians.
        Write(curves, "UnprojectTranslation", 1.0 / (0.5 * h) / s);
        Write(curves, "UnprojectRotation", 1.0 / (0.5 * h) / s * kDegreesToRadians);
        // The time range is spread over the width less 60 pixels: a range of 0 to 100 in a
        // viewport 1060 wide gives 0.1 per pixel.
        Write(curves, "UnprojectTime", (view.end - view.start) / (w - 60.0));
        // Written only when it differs, to spare the graph needless writes. The copy in view keeps
        // the old number until the next full update reads it.
        if (1.0 / s != view.offsetSensitivity)
            Write(curves, "OffsetSensitivity", 1.0 / s);
    }
    double opacity = 0.0;
    // Compared as float because that is how it is stored. A double such as 0.1 differs from its
    // own float value, so comparing it directly would reset every viewport on each update.
    if (Read(curves, "AcvLayerOpacity", opacity) && static_cast<float>(opacity) != view.layerOpacity) {
        view.layerOpacity = static_cast<float>(opacity);
        for (ViewportClass* viewport : m_Viewports)
            viewport->SetCurveViewOpacity(opacity);
    }
}

void OVRARenderer::UpdateTime()
{
    TimeValues& time = m_State.time;
    time.uuid = command::SceneImpl::GetDefaultTime();
    Read(time.uuid, "StartFrame", time.startFrame);
    Read(time.uuid, "EndFrame", time.endFrame);
    Read(time.uuid, "PlaybackStartFrame", time.playbackStart);
    Read(time.uuid, "PlaybackEndFrame", time.playbackEnd);
    Read(time.uuid, "CurrentFrame", time.currentFrame);
}

// Entry point for callers that do not hold the lock. RunUpdate calls the Locked variant instead,
// as it already works under the lock.
void OVRARenderer::UpdateNumIKManagers()
{
    const auto lock = LockRenderer();
    UpdateNumIKManagersLocked();
}

void OVRARenderer::UpdateNumIKManagersLocked()
{
    common::Profiler profiler("UpdateNumIKManagers");
    // Reading the output evaluates a dirty manager: this is the frame's IK solve.
    for (const std::string& uuid : m_NumIKManagers) {
        // The value itself is thrown away; the read is made for its side effect, so this loop must
        // not be removed as dead code.
        bool value = false;
        Read(uuid, "ForceUpdate", value);
    }
}

// Works from the outside in: multisampling and sketch settings, the active viewport, queued
// framing, then projection and view. Framing comes before the camera attributes are read, so a
// position it writes is already used in the same update.
void OVRARenderer::UpdateCamera()
{
    common::Profiler profiler("UpdateCamera");
    m_CameraUid = command::SceneImpl::GetDefaultCamera();
    if (m_CameraUid.empty())
        return;
    const std::string& camera = m_CameraUid;
    CameraValues& values = m_State.camera;

    const bool msaa = IsMsaaEnabled();
    if (msaa != m_LastMsaa) {
        ovra::renderer_msaa(msaa);
        for (ViewportClass* viewport : m_Viewports)
            viewport->SetMultisampling(msaa ? 4 : 0);
        m_LastMsaa = msaa;
    }
    scene::Projection projection = scene::Projection::Perspective;
    if (Read(camera, "Projection", projection))
        values.projection = static_cast<int>(projection);

    const std::string sketch = command::SceneImpl::GetDefaultSketchSettings();
    int threshold = 0;
    if (Read(sketch, "BrushThreshold", threshold))
        m_BrushThreshold = threshold;
    Read(sketch, "AutoBranch", m_AutoBranch);

    // The viewport under the mouse is the active one, with the first as fallback, so it is null
    // only when there are no viewports at all.
    m_ActiveViewport = GetViewportAt(m_MouseX, m_MouseY);
    if (m_ActiveViewport == nullptr && !m_Viewports.empty())
        m_ActiveViewport = m_Viewports.front();
    FrameQueuedCameras();

    unsigned width = static_cast<unsigned>(m_State.windowWidth), height = static_cast<unsigned>(m_State.windowHeight);
    // The locals start from the values in use, and the comparison below then finds out whether the
    // camera differs from what the projection was last built with.
    double fov = m_CameraFoV, zNear = m_CameraZNear, zFar = m_CameraZFar;
    Read(camera, "Width", width);
    Read(camera, "Height", height);
    Read(camera, "FoV", fov);
    Read(camera, "ZNear", zNear);
    Read(camera, "ZFar", zFar);
    if (static_cast<int>(width) != m_State.windowWidth || static_cast<int>(height) != m_State.windowHeight
        || fov != m_CameraFoV || zNear != m_CameraZNear || zFar != m_CameraZFar) {
        m_ProjectionDirty = true;
        m_State.windowWidth = static_cast<int>(width);
        m_State.windowHeight = static_cast<int>(height);
        m_CameraFoV = fov;
        m_CameraZNear = zNear;
        m_CameraZFar = zFar;
    }
    // The matrices and the viewport layout are refreshed only when the size, field of view or
    // clipping range has changed, or when the flag was already set on entry.
    if (m_ProjectionDirty) {
        Read(camera, "ProjectionMatrix", values.projectionMatrix);
        Read(camera, "InverseProjectionMatrix", values.inverseProjectionMatrix);
        ovra::camera_set_viewport(m_OrthoCamera, 0, 0, m_State.windowWidth, m_State.windowHeight);
        LayoutViewports(m_State.windowWidth, m_State.windowHeight);
        m_ProjectionDirty = false;
        // Sent after the new layout is in place. A directly connected slot runs right here, in the
        // middle of the update and with the renderer lock held.
        emit jsengine::GlobalSignals::GetInstance()->glViewportChanged();
    }
    Read(camera, "Position", values.position);
    Read(camera, "LookAt", values.lookAt);
    Read(camera, "WorldTransform", values.world);
    if (values.projection == static_cast<int>(scene::Projection::Orthographic)) {
        const maths::Real3 eye = values.world.GetTranslation(), forward = values.world.GetRow(2);
        Read(camera, "OrthoWidth", values.orthoWidth);
        float position[3] = { static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z) };
        float lookAt[4]
            = { static_cast<float>(forward.x), static_cast<float>(forward.y), static_cast<float>(forward.z), 0.0f };
        ovra::camera_set_view_params(m_OrthoCamera, position, lookAt);
        // OrthoWidth works as pixels per world unit. A window 1001 pixels wide with a value of 50
        // gives x = 1000 * 0.5 / 50 = 10, so the view spans -10 to 10.
        const auto x = static_cast<float>((m_State.windowWidth - 1) * 0.5 / values.orthoWidth);
        const auto y = static_cast<float>((m_State.windowHeight - 1) * 0.5 / values.orthoWidth);
        const auto far = static_cast<float>(m_CameraZFar);
        // The near plane lies at -far, so geometry behind the eye is drawn too.
        ovra::camera_update_ortho_projection(m_OrthoCamera, -x, x, -y, y, -far, far);
    }
    // Only the first viewport follows the scene camera; the others keep their own view.
    if (!m_Viewports.empty())
        m_Viewports.front()->SetView(values.position, values.lookAt);
}

// Frames the active viewport once per queued request. What it fits is the selected joints,
// effectors and highlighted foot controls, or all joints if nothing of that kind is selected, or
// the meshes in a scene without joints.
void OVRARenderer::FrameQueuedCameras()
{
    if (m_CamerasToFrame.empty())
        return;
    const std::size_t requests = m_CamerasToFrame.size();
    // Emptied before the checks below, so a request that cannot be met is dropped. Left in the
    // queue, it would force a full pass on every update.
    m_CamerasToFrame.clear();
    // A scene without joints (a prop, a set) is framed on its meshes.
    const maths::AABBox meshes = m_Joints.empty() ? MeshBounds() : maths::AABBox();
    // A box that was never extended has its minimum above its maximum, which is how a scene with
    // neither joints nor meshes is recognised.
    if (m_ActiveViewport == nullptr || (m_Joints.empty() && !(meshes.min.x <= meshes.max.x)))
        return;
    for (std::size_t request = 0; request < requests; ++request) {
        maths::AABBox box = meshes;
        // Starts true when no joint is selected, and a selected effector or highlighted foot turns
        // it off, so that these are framed alone instead of together with the whole skeleton.
        bool allJoints = m_SelectedJointCount < 1;
        for (const EffectorClass& effector : m_Effectors) {
            if (effector.m_Selected) {
                box.Extend(effector.m_WorldMatrix.GetTranslation());
                allJoints = false;
            }
        }
        for (const FootControlClass& foot : m_FootControls) {
            if (foot.m_Highlighted) {
                box.Extend(foot.m_WorldMatrix.GetTranslation());
                allJoints = false;
            }
        }
        // From the graph: joints an import has just brought in have no world matrix in their render objects until
        // the joint step, which runs after this one.
        for (const JointClass* joint : m_Joints) {
            maths::Matrix4x4 world = joint->m_WorldMatrix;
            Read(joint->m_Uuid, "WorldTransform", world);
            if (allJoints || joint->m_Selected)
                box.Extend(world.GetTranslation());
        }

        const maths::Real3 centre = box.GetCenter();
        const double radius = box.GetSize().Length();
        const maths::Real3 direction = m_ActiveViewport->GetViewDirection();
        const double half = m_ActiveViewport->m_FieldOfView * 0.5;
        // By the law of sines this equals radius / tan(half), the distance at which the radius
        // fills half the field of view. With a field of view of 60 degrees and a radius of 2 it is
        // 2 * 0.866 / 0.5, about 3.46.
        double t = radius * std::sin((90.0 - half) * maths::Pi / 180.0) / std::sin(half * maths::Pi / 180.0);
        // Joints are drawn at their display size, which a close view must leave room for; meshes only at theirs.
        if (!m_Joints.empty() && m_JointsSize > t)
            t = m_JointsSize;
        // A small thing framed close would fall inside the near plane and vanish.
        t = std::max(t, m_CameraZNear + radius);
        // Moves back along the present view direction, so framing changes the distance and the
        // target but not the angle.
        const maths::Real3 eye = centre - direction * t;
        m_ActiveViewport->SetView(eye, centre);
        // The first viewport takes its view from the scene camera at the end of UpdateCamera, so
        // the new view has to be written to the graph or it would be overwritten there.
        if (m_ActiveViewport == m_Viewports.front()) {
            Write(m_CameraUid, "Position", eye);
            Write(m_CameraUid, "LookAt", centre);
            // Matches the orthographic zoom to the distance: a window of 1000 pixels and t = 5
            // give 100 pixels per unit, so about 5 units show on either side of the centre. The
            // 0.5 avoids a division by zero.
            if (m_State.camera.projection == static_cast<int>(scene::Projection::Orthographic))
                Write(m_CameraUid, "OrthoWidth", m_State.windowWidth / (2.0 * (t == 0.0 ? 0.5 : t)));
        }
        // Replaces the content instead of adding to it, so after several requests only the last
        // box remains.
        m_FrameObjects.assign(1, box);
    }
}

void OVRARenderer::UpdateMousePosition()
{
    ViewportClass* viewport = GetViewportAt(m_MouseX, m_MouseY);
    // While a manipulation is going on, the eye point and the picked gizmo stay as they were, so
    // moving the mouse across another gizmo does not change the pick.
    if (viewport == nullptr || IsManipulating())
        return;
    const maths::Real3 eye = viewport->GetCameraPosition();
    if (eye != m_State.eyePoint)
        m_State.eyePoint = eye;
    PickGizmoUnderMouse(viewport, eye);
}

void OVRARenderer::UpdateManipulations()
{
    ClearGizmoPlacements();
    scene::Brush brush = scene::Brush::Selection;
    if (!Read(command::SceneImpl::GetDefaultToolSettings(), "Brush", brush))
        return;
    const int value = static_cast<int>(brush);
    // An unknown brush leaves m_Brush and the gizmo family at their last values.
    if (value > 8) {
        common::PrintMessage(2, "Unhandled case %d for scene::Brush\n", value);
        return;
    }
    m_Brush = value;
    scene::ManipulationMode mode {};
    Read(command::SceneImpl::GetDefaultToolSettings(), "ManipulationMode", mode);
    SetGizmoFamily(value, static_cast<int>(mode));
}

// Goes over the selection twice. The first pass marks the joints and curves that belong to
// selected nodes, the second works out one gizmo placement per node and extends the selection with
// the children of transforms.
void OVRARenderer::UpdateSelectedNodes()
{
    common::Profiler profiler("UpdateSelectedNodes");
    m_State.selectedNodes = command::SceneImpl::GetSelectedNodes(NoType);
    const std::string leader = command::SceneImpl::GetDefaultSelectedNodesLeader();
    for (AncurveClass* curve : m_Ancurves)
        curve->m_Shown = false;
    for (JointClass* joint : m_Joints) {
        // Zero is also the index of the first selected joint, so this number alone does not tell
        // whether a joint is selected.
        joint->m_SelectionIndex = 0;
        joint->m_Leader = false;
    }

    int jointsMet = 0;
    for (const std::string& uuid : m_State.selectedNodes) {
        const int type = command::NodeImpl::GetTypeId(uuid);
        const std::string translation = GetTranslationCurve(uuid, type), rotation = GetRotationCurve(uuid, type);
        for (AncurveClass* curve : m_Ancurves)
            if ((!translation.empty() && curve->m_Uuid == translation)
                || (!rotation.empty() && curve->m_Uuid == rotation))
                curve->m_Shown = true;
        if (type == Joint) {
            if (JointClass* joint = FindJoint(uuid)) {
                joint->m_SelectionIndex = jointsMet;
                joint->m_Leader = uuid == leader;
            }
            // Counted even if the joint has no render object yet, so the index stays the joint's
            // rank among the selected joints.
            ++jointsMet;
        }
    }

    m_State.gizmoPlacements.clear();
    // The list grows while it is walked, because children of a selected transform are appended
    // below. Hence the index loop and the copied uuid: an iterator or reference could be left
    // dangling by push_back. Appended transforms are visited in turn, which brings in their own
    // children.
    for (std::size_t i = 0; i < m_State.selectedNodes.size(); ++i) {
        const std::string uuid = m_State.selectedNodes[i];
        const int type = command::NodeImpl::GetTypeId(uuid);
        if (type == TKey || type == QuatKey)
            continue;
        std::string source = uuid;
        // Other node types take their frame from the first node feeding their ParentTransform, and
        // fall back to themselves if nothing is connected.
        if (type != Transform && type != Joint && type != Pivot) {
            const auto feeding = command::NodeImpl::GetConnectedNodes(uuid, "ParentTransform", "WorldTransform");
            if (!feeding.empty())
                source = feeding.front();
        }
        const maths::Matrix4x4 frame = command::NodeImpl::GetSpaceTransform(source);
        const bool isLeader = uuid == leader;
        int state = 0;
        if (type == Joint) {
            if (m_Brush == 1 && !command::JointImpl::GetParent(uuid).empty()) {
                // The starting values decide what a failed read means: with -1 an unread
                // UpInfluence can never give state 1. Under brush 7 the type starts at 7 for the
                // same reason.
                int upInfluence = -1, anatomical = 0;
                Read(uuid, "UpInfluence", upInfluence);
                Read(uuid, "AnatomicalType", anatomical);
                if (upInfluence == 0 && anatomical != 7)
                    state = 1;
            } else if (m_Brush == 7) {
                int anatomical = 7;
                Read(uuid, "AnatomicalType", anatomical);
                if (anatomical != 7)
                    state = 1;
            }
            // Joints not given state 1 above get 0 for the leader and 2 for the others.
            if (state != 1)
                state = isLeader ? 0 : 2;
        } else if (type == NumIKEffector) {
            state = isLeader ? 0 : 2;
        } else if (!isLeader) {
            // Without a leader the last node in the list gets 0 and the earlier ones 2, so three
            // such nodes give 2, 2, 0. The size is taken as it stands now, before this node's own
            // children are appended.
            state = (m_State.selectedNodes.size() >= 2 && i + 1 < m_State.selectedNodes.size()) ? 2 : 0;
        }
        m_State.gizmoPlacements.push_back({ frame, state });
        if (type == Transform) {
            for (const std::string& child :
                command::NodeImpl::GetConnectedNodes(uuid, "WorldTransform", "ParentTransform"))
                if (!m_State.IsSelectedNode(child))
                    m_State.selectedNodes.push_back(child);
        }
        // The hovered foot survives only while nothing but pivots, or keys skipped above, is
        // selected; any other node clears it, and so does an empty selection.
        if (type != Pivot) {
            m_HoveredFootUid.clear();
            m_HoveredFootPart = 0;
        }
    }
    if (m_State.selectedNodes.empty()) {
        m_HoveredFootUid.clear();
        m_HoveredFootPart = 0;
    }
}

void OVRARenderer::FrameJoints(const std::string& cameraUuid)
{
    const auto lock = LockRenderer();
    // Only queued here. The next update carries it out, even if the scene has not changed.
    m_CamerasToFrame.push_back(cameraUuid);
}

void OVRARenderer::SetSelectionRectangle(const std::vector<maths::Real3>& corners)
{
    const auto lock = LockRenderer();
    // Corners beyond the fifth are ignored, and with fewer than five the remaining vertices keep
    // their earlier positions.
    for (std::size_t i = 0; i < corners.size() && i < 5; ++i)
        ovra::polyline_set_vertex_position(m_State.selectionRectangle, i, static_cast<float>(corners[i].x),
            static_cast<float>(corners[i].y), static_cast<float>(corners[i].z), 1.0f);
    m_State.selectionRectangleVisible = true;
}

// Only the flag changes; the polyline and its vertices stay for the next SetSelectionRectangle.
void OVRARenderer::HideSelectionRectangle()
{
    const auto lock = LockRenderer();
    m_State.selectionRectangleVisible = false;
}

} // namespace velk::renderer
