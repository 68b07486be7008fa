/*
 * Answers what lies under a window point and handles key selection and framing in the curve view.
 * Pick turns the point into a line, a reference position and a camera, taken from the view under
 * it or from fallbacks, and passes them to one picker per node type, which returns an empty uuid
 * when nothing is hit. The curve-view functions share the overlay settings in m_State and work in
 * pixels relative to a viewport. FrameKeys differs from the rest in writing to the scene, and it
 * has to let go of its locks halfway through.
 */
#include "renderer/OVRARenderer.h"

#include "command/AnimCurvesView.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "common/PrintMessage.h"
#include "maths/Sphere.h"
#include "ovra/ovra.h"
#include "renderer/AncurveClass.h"
#include "renderer/CurveViewOverlay.h"
#include "renderer/FootControlMaths.h"
#include "renderer/GizmoMgr.h"
#include "renderer/JointClass.h"
#include "renderer/LightClass.h"
#include "renderer/ObjectTransforms.h"
#include "renderer/PickingMaths.h"
#include "renderer/RendererState.h"
#include "renderer/SceneAccess.h"
#include "renderer/SceneValues.h"
#include "renderer/ViewportClass.h"
#include "scene/Line.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <limits>
#include <optional>

// The pickers of the command layer: which node lies under a window point, answered from the renderer's own
// copies and ovra's ray casts. They run on the GUI thread under the scene mutex and take the renderer lock, so
// that the mesh transforms they set never overlap a drawing.

namespace velk::renderer {

namespace {

namespace T = scene::NodeTypes;

// Starting value of the nearest-so-far searches: a hit at an ordinary finite distance is below it,
// so the first one found is accepted.
constexpr double kFar = std::numeric_limits<double>::max();

// Narrows to single precision because ovra's sphere cast takes its centre as a pointer to floats.
std::array<float, 3> Floats(const maths::Real3& p)
{
    return { static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z) };
}

} // namespace

// Holds the renderer lock for the whole call, since the pickers it calls do not lock for
// themselves. The caller's tolerance reaches the light picker alone; joints, effectors and curve
// keys use m_BrushThreshold instead. A node type without a case gives an empty result, the same as
// a miss.
command::RendererFacade::PickedKey OVRARenderer::Pick(double x, double y, int nodeType, double tolerance)
{
    const auto lock = LockRenderer();
    PickedKey result;
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    maths::Matrix4x4 cameraWorld;
    maths::Matrix4x4Gen projection;
    // Without a camera node the two matrices keep their default-constructed values, and the joint
    // and effector pickers still receive them.
    if (!m_CameraUid.empty()) {
        graph->GetAttributeValue(m_CameraUid, "WorldTransform", cameraWorld);
        graph->GetAttributeValue(m_CameraUid, "ProjectionMatrix", projection);
    }
    const maths::Vec2 position(x, y);
    ViewportClass* viewport = GetViewportAt(x, y);
    PickLine line;
    if (viewport) {
        // The same pixel is unprojected at depths -1 and 1, and the line runs from the first point
        // to the second. PickLight compares its hits by their parameter along this line, so the
        // order of the two points matters.
        line.line = scene::Line(
            viewport->UnprojectFromPixels(position, -1.0, true), viewport->UnprojectFromPixels(position, 1.0, true));
        line.reference = viewport->GetCameraPosition();
    } else {
        // Outside every view: the command layer's ray through the point from the default camera.
        line.line = command::SceneImpl::UnprojectScreenPoint(position);
        line.reference = cameraWorld.GetTranslation();
    }
    // This is the camera handed to ovra's ray casts. A point outside every view borrows the first
    // viewport's camera, and 0 is used when there are no viewports.
    const int camera = viewport ? viewport->m_PerspectiveCamera
                                : (m_Viewports.empty() ? 0 : m_Viewports.front()->m_PerspectiveCamera);
    switch (nodeType) {
    // NoType asks for a key of the curve view rather than a node, so this is the one case that
    // fills the channel along with the uuid.
    case T::NoType:
        if (m_SceneMode)
            result = PickCurveKey(position);
        break;
    case T::Joint:
        result.uuid = PickJoint(position, cameraWorld, projection);
        break;
    case T::Light:
        result.uuid = PickLight(line, tolerance);
        break;
    case T::NumIKEffector:
        result.uuid = PickEffector(position, cameraWorld, projection);
        break;
    case T::Trajectory:
        result.uuid = PickTrajectory(position);
        break;
    case T::SmartFoot:
        result.uuid = PickFootControl(line.reference, position, camera);
        break;
    case T::Pivot:
        result.uuid = PickPivot(line.reference, position, camera);
        break;
    default:
        break;
    }
    return result;
}

// Takes the joints whose projected sphere covers the point and returns the one nearest the eye in
// world space. The distance on screen only decides whether a joint is a candidate, so a joint in
// front wins over one behind it even if the cursor is closer to the centre of the latter.
std::string OVRARenderer::PickJoint(
    const maths::Vec2& position, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection)
{
    if (!m_State.displayFlags.joints)
        return std::string();
    const ViewportClass* viewport = GetViewportAt(position.x, position.y);
    const maths::Real3 eye = viewport ? viewport->GetCameraPosition() : cameraWorld.GetTranslation();
    std::string nearest;
    double best = kFar;
    for (const JointClass* joint : m_Joints) {
        if (!joint->m_Sketchable)
            continue;
        double distance2 = 0.0;
        if (!IsSphereUnderPoint(*joint, position, m_BrushThreshold, distance2, cameraWorld, projection))
            continue;
        const double d = (eye - joint->m_WorldMatrix.GetTranslation()).Length();
        if (d < best) {
            best = d;
            nearest = joint->m_Uuid;
        }
    }
    return nearest;
}

// Treats each light as a sphere whose radius LightPickRadius derives from the icon size, the
// distance to the eye and `reference`. That last value is the tolerance given to Pick, not to be
// confused with line.reference, which is the eye position.
std::string OVRARenderer::PickLight(const PickLine& line, double reference)
{
    if (!m_State.displayFlags.lights)
        return std::string();
    std::string nearest;
    double best = kFar;
    for (const LightClass* light : m_Lights) {
        const maths::Real3 p = light->m_WorldTransform.GetTranslation();
        const double r = LightPickRadius(m_State.iconsSize, (line.reference - p).Length(), reference);
        double t = 0.0;
        // IntersectLine has to come first: it writes t, and the short circuit keeps t from being
        // compared after a miss.
        if (maths::Sphere(p, static_cast<float>(r)).IntersectLine(line.line, t) && t < best) {
            best = t;
            nearest = light->m_Uuid;
        }
    }
    return nearest;
}

// Chooses by distance on screen, unlike PickJoint, which chooses by depth: of two overlapping
// effectors the one whose centre is closer to the cursor wins. A point outside every viewport
// picks nothing.
std::string OVRARenderer::PickEffector(
    const maths::Vec2& position, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection)
{
    if (!m_State.displayFlags.effectors)
        return std::string();
    ViewportClass* viewport = GetViewportAt(position.x, position.y);
    if (!viewport)
        return std::string();
    std::string nearest;
    double best = kFar;
    for (const EffectorClass& effector : m_Effectors) {
        if (!effector.m_Visible)
            continue;
        // Becomes the squared on-screen radius plus the squared tolerance.
        double threshold = kEffectorPickRadius * m_JointsSize;
        const maths::Vec2 p = ProjectSphere(
            viewport, effector.m_WorldMatrix.GetTranslation(), threshold, m_BrushThreshold, cameraWorld, projection);
        // Squared pixels, like the threshold ProjectSphere hands back, so the two compare without
        // a square root.
        const double e = (p.x - position.x) * (p.x - position.x) + (p.y - position.y) * (p.y - position.y);
        if (e <= threshold && e < best) {
            best = e;
            nearest = effector.m_Uuid;
        }
    }
    return nearest;
}

std::string OVRARenderer::PickTrajectory(const maths::Vec2&)
{
    // Nothing fills the trajectory curves: there is never one to pick.
    return std::string();
}

// Casts the pixel's ray against the heel and toe control of each visible foot and keeps the hit
// nearest to `reference`. Either part yields the foot's uuid, so the result does not tell which of
// the two was hit.
std::string OVRARenderer::PickFootControl(const maths::Real3& reference, const maths::Vec2& position, int camera)
{
    // Entries 16 and 17 are read below, so the list needs at least 18 elements.
    if (!m_State.displayFlags.effectors || m_EngineMeshes.m_Ids.size() < 18)
        return std::string();
    const int back = m_EngineMeshes.m_Ids[16], front = m_EngineMeshes.m_Ids[17];
    // The ray casts take whole pixels, so the fraction is cut off: 412.7 becomes 412.
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    std::string nearest;
    double best = kFar;
    for (const FootControlClass& foot : m_FootControls) {
        if (!foot.m_Visible)
            continue;
        for (const auto& [mesh, matrix] :
            { std::make_pair(back, &foot.m_HeelControl), std::make_pair(front, &foot.m_ToeControl) }) {
            if (mesh <= 0)
                continue;
            // One heel mesh and one toe mesh serve all the feet. The transform and the bounding
            // volume must both be brought up to date before each cast, or the ray would be tested
            // against the place of the foot handled before. The transform is not put back
            // afterwards.
            SetObjectTransform(mesh, *matrix);
            ovra::object_update_bounding_volume(mesh, false, nullptr);
            float hit[3] = { 0.0f, 0.0f, 0.0f };
            if (!ovra::raycast_check_mesh_collision(x, y, camera, mesh, true, hit, nullptr))
                continue;
            const double d = (reference - maths::Real3(hit[0], hit[1], hit[2])).Length();
            if (d < best) {
                best = d;
                nearest = foot.m_Uuid;
            }
        }
    }
    return nearest;
}

// Looks only at feet that are visible and highlighted, and finds their pivots through the
// connections from the foot's WorldTransform. Besides returning the pivot's uuid, it records the
// foot and the part in m_HoveredFootUid and m_HoveredFootPart. A miss leaves those two as they
// were, so they describe this pick only when the result is not empty.
std::string OVRARenderer::PickPivot(const maths::Real3& reference, const maths::Vec2& position, int camera)
{
    if (!m_State.displayFlags.effectors)
        return std::string();
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    std::string nearest;
    double best = kFar;
    for (const FootControlClass& foot : m_FootControls) {
        if (!foot.m_Visible || !foot.m_Highlighted)
            continue;
        for (const std::string& node :
            command::NodeImpl::GetConnectedNodes(foot.m_Uuid, "WorldTransform", "ParentTransform")) {
            if (command::NodeImpl::GetTypeId(node) != T::Pivot) {
                common::PrintMessage(
                    3, "WARNING: At the moment we are relying on connection order, so this is a potential bug.\n");
                continue;
            }
            maths::Matrix4x4 world;
            graph->GetAttributeValue(node, "WorldTransform", world);
            const maths::Real3 p = world.GetTranslation();
            std::array<float, 3> centre = Floats(p);
            // A pivot is tested as a sphere around its world position, with a radius that follows
            // the foot's m_PivotScale.
            if (!ovra::raycast_check_sphere_collision(
                    x, y, camera, static_cast<float>(kPivotDisplaySize * foot.m_PivotScale), centre.data()))
                continue;
            // Measured to the pivot's centre, not to the point where the ray enters the sphere.
            const double d = (reference - p).Length();
            if (d < best) {
                best = d;
                nearest = node;
                m_HoveredFootUid = foot.m_Uuid;
                // The part is worked out from the pivot's position and the foot's heel and ball
                // pivots. It is updated together with the uuid whenever a nearer pivot turns up,
                // so that both describe the node returned.
                m_HoveredFootPart = FootPivotPart(p, foot.m_HeelPivot, foot.m_BallPivot);
            }
        }
    }
    return nearest;
}

// The window point is ignored: the three modes come from the gizmo manager as it stands, read
// under the renderer lock.
void OVRARenderer::GetManipulationMode(double, double, int& translation, int& rotation, int& scale)
{
    const auto lock = LockRenderer();
    m_Gizmos.GetModes(translation, rotation, scale);
}

bool OVRARenderer::IsGizmoHovered()
{
    return m_Gizmos.IsGizmoHovered();
}

namespace {

// The mapping is built from the viewport's size but not its position, so callers must first
// subtract m_X and m_Y from window coordinates.
CurveViewMapping CurveViewOf(const ViewportClass& viewport, const CurveViewSettings& settings)
{
    return CurveViewMapping(
        viewport.m_Width, viewport.m_Height, settings.scale, settings.offset, settings.start, settings.end);
}

} // namespace

// Returns the first hit in the order of m_Ancurves, not the nearest over all curves, so with
// overlapping curves the earlier one wins. Curves that are not shown are passed over.
command::RendererFacade::PickedKey OVRARenderer::PickCurveKey(const maths::Vec2& position)
{
    const ViewportClass* viewport = GetViewportAt(position.x, position.y);
    if (viewport == nullptr)
        return {};
    const CurveViewMapping view = CurveViewOf(*viewport, m_State.curveViewOverlay.settings);
    // Window to viewport pixels: with the viewport at x 200, a cursor at 450 is at 250 in the
    // view.
    const maths::Vec2 mouse(position.x - viewport->m_X, position.y - viewport->m_Y);
    for (AncurveClass* curve : m_Ancurves) {
        if (!curve->m_Shown)
            continue;
        const AncurveClass::PickedKey key
            = curve->PickKey(mouse, view, m_State.curveViewOverlay.settings, m_BrushThreshold);
        if (!key.uuid.empty())
            return { key.uuid, key.channel };
    }
    return {};
}

// While `dragging` is true it only stores the rectangle, marks it visible and returns no keys. The
// call with `dragging` false hides it again and collects the keys of the shown curves that lie
// inside.
std::vector<command::RendererFacade::PickedKey> OVRARenderer::SelectKeysInRect(
    double left, double top, double right, double bottom, bool dragging)
{
    const auto lock = LockRenderer();
    m_State.curveViewOverlay.rectangle = CurveViewRectangle { left, top, right, bottom, dragging };
    m_State.selectionRectangleVisible = dragging;
    std::vector<PickedKey> result;
    // The curve view is drawn in the main view.
    const ViewportClass* viewport = m_Viewports.empty() ? nullptr : m_Viewports.front();
    if (dragging || viewport == nullptr)
        return result;
    const CurveViewMapping view = CurveViewOf(*viewport, m_State.curveViewOverlay.settings);
    // A copy is shifted into viewport pixels; the one kept in m_State stays in window coordinates.
    CurveViewRectangle rectangle = m_State.curveViewOverlay.rectangle;
    rectangle.x0 -= viewport->m_X;
    rectangle.x1 -= viewport->m_X;
    rectangle.y0 -= viewport->m_Y;
    rectangle.y1 -= viewport->m_Y;
    std::vector<AncurveClass::KeyInRect> keys;
    for (AncurveClass* curve : m_Ancurves)
        if (curve->m_Shown)
            curve->GetKeysInRect(view, rectangle, m_State.curveViewOverlay.settings, keys);
    result.reserve(keys.size());
    // The second field carries the key's mask here, whereas PickCurveKey puts a channel in it.
    for (const AncurveClass::KeyInRect& key : keys)
        result.push_back({ key.uuid, key.mask });
    return result;
}

// Works in three steps: scale and offset are computed and written under both locks, the playback
// range is set with neither held, and the zoom is written under the scene mutex again. The scene
// may change between the steps, which is why the gate is asked a second time.
void OVRARenderer::FrameKeys()
{
    double start = 0.0, end = 0.0, currentEnd = 0.0;
    std::string settingsNode;
    {
        // The scene before the renderer lock, as every other entry takes them.
        std::lock_guard<command::CheckedMutex> scene(command::gSceneMutex);
        // The framing is written into the scene's curve-view settings.
        if (command::SceneImpl::Ask(command::SceneImpl::Gate::Purpose::Change).Refused()) {
            return;
        }
        const auto lock = LockRenderer();
        // A scene without curve-view settings has nowhere to keep the framing.
        const ViewportClass* viewport
            = m_Ancurves.empty() || m_CurveViewSettingsUuid.empty() ? nullptr : GetViewportAt(m_MouseX, m_MouseY);
        // The view under the last mouse position supplies the height; with the mouse outside every
        // view nothing is framed.
        if (viewport == nullptr)
            return;
        const CurveViewSettings& settings = m_State.curveViewOverlay.settings;
        // The range starts inverted, minimum above maximum, so that the first key value replaces
        // both ends.
        float minValue = std::numeric_limits<float>::max(), maxValue = -std::numeric_limits<float>::max();
        start = settings.start;
        end = settings.end;
        // A selection restricts the framing to the selected keys; without one, the keys of the
        // shown curves count.
        const bool selectedOnly = !m_State.curveViewOverlay.selectedKeys.empty();
        for (const AncurveClass* curve : m_Ancurves)
            if (curve->m_Shown)
                curve->GetValueRange(selectedOnly, settings, m_State.time.startFrame, m_State.time.endFrame, minValue,
                    maxValue, start, end);
        common::PrintMessage(2, "'Z': previous h: %f\n", settings.offset);
        const std::optional<KeyFraming> framing = FrameKeyRange(minValue, maxValue, viewport->m_Height);
        // No shown key widened the range: an infinite offset would be written otherwise.
        if (!framing)
            return;
        common::PrintMessage(2, "'Z': min: %f, max: %f, s: %f, h: %f\n", minValue, maxValue, framing->scale,
            static_cast<double>(viewport->m_Height));
        // Copied while the locks are held, because the uuid is still needed after they are
        // released.
        settingsNode = m_CurveViewSettingsUuid;
        Write(settingsNode, "Scale", framing->scale);
        Write(settingsNode, "Offset", framing->offset);
        currentEnd = settings.end;
        Read(settingsNode, "AcvPlaybackEnd", currentEnd);
    }
    // The playback setters take the scene mutex themselves. A start at or past the current end would be refused,
    // so the end moves first then.
    if (start < currentEnd) {
        command::AnimCurvesView::SetPlaybackStart(start);
        command::AnimCurvesView::SetPlaybackEnd(end);
    } else {
        // Example: with a current end of 100 and a new range of 120 to 200, the end goes to 200
        // before the start goes to 120. A new range of 10 to 50 takes the other branch, as 10 is
        // already below 100.
        command::AnimCurvesView::SetPlaybackEnd(end);
        command::AnimCurvesView::SetPlaybackStart(start);
    }
    std::lock_guard<command::CheckedMutex> scene(command::gSceneMutex);
    if (command::SceneImpl::Ask(command::SceneImpl::Gate::Purpose::Change).Refused()) {
        return;
    }
    // The computed range is only the starting value here; the stored one is read back, so that the
    // zoom matches what the setters left in the scene.
    double first = 0.0, last = 0.0, playbackStart = start, playbackEnd = end;
    Read(command::SceneImpl::GetDefaultTime(), "StartFrame", first);
    Read(command::SceneImpl::GetDefaultTime(), "EndFrame", last);
    Read(settingsNode, "AcvPlaybackStart", playbackStart);
    Read(settingsNode, "AcvPlaybackEnd", playbackEnd);
    // The zoom is the share of the scene's time range that playback covers: frames 20 to 70 of 0
    // to 200 give 50 / 200 = 0.25. An empty time range would divide by zero, so the zoom is then
    // left alone.
    if (last != first)
        Write(settingsNode, "AcvPlaybackZoom", (playbackEnd - playbackStart) / (last - first));
}

} // namespace velk::renderer
