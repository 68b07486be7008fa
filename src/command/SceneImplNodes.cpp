/*
 * Captures the controlled joints into the NumIK manager's reference pose, sets that pose's mode
 * and visibility, keeps preferred bends, drags nodes by a screen delta and turns screen points
 * into lines in space. The reference pose methods look the manager up first, reach its pose
 * through FindOrCreateRefPose where they need it, and report through `status` whether anything
 * changed. TranslateNodes takes the scene mutex and asks the gate before MoveNodesUnderLock
 * touches a node. The camera methods at the end read the default camera's attributes and write
 * nothing.
 */
#include "command/SceneImpl.h"

#include "command/CameraImpl.h"
#include "command/CheckedMutex.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/PreferredBends.h"
#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGNumIKManager.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace velk::command {

namespace {

namespace T = scene::NodeTypes;

// Compared with the "Brush" tool setting cast to int; on a match, MoveNodesUnderLock refuses
// joints that are not 6 DoFs.
constexpr int kTypedTranslationBrushCode = 7;

// The manager, or "" with `managers` telling whether there was none (0) or several (2 or more).
std::string FindNumIKManager(SceneImpl::ManagerLookup lookup, std::size_t& managers)
{
    // Counted apart from the lookup, which gives "" in more than one case: the setters below
    // report Unchanged for a count of 0 and NothingDone for the other failures.
    managers = attributes::Graph()->GetNodesOfType(T::NumIKManager).size();
    return SceneImpl::GetNumIKManager(lookup);
}

// The pose node feeding the manager's "RefPose", made and connected on first need.
std::string FindOrCreateRefPose(const std::string& manager)
{
    const std::vector<std::string> poses
        = attributes::Graph()->GetConnectedNodes(manager, "RefPose", "LocalRotationsOut");
    if (poses.size() == 1) {
        return poses.front();
    }
    if (poses.size() > 1) {
        VELK_FATAL("There should be exactly 1 ref pose connected here.");
        return poses.front();
    }
    // The new pose is wired through LocalRotationsOut, the same output the search above follows,
    // so the next call finds it instead of making a second one.
    const std::string pose = SceneImpl::CreateNode("StaticPose", "RefPose");
    if (!attributes::Graph()->Connect(pose, "LocalRotationsOut", manager, "RefPose")) {
        VELK_FATAL("Cannot create connection refPose -> NumIKManager");
    }
    return pose;
}

// Which pose a capture takes: the one on screen, or the one the frame's solve starts from.
enum class CapturedPose { Current, FrameStart };

// Gathers the controlled joints into local arrays first and writes the pose's attributes
// afterwards, so the pose is replaced as a whole. With no manager the status stays NothingDone and
// no pose is made.
void CaptureRefPose(SceneImpl::ManagerLookup lookup, CapturedPose captured, CommandStatus& status)
{
    status = status::NothingDone;
    const std::string manager = SceneImpl::GetNumIKManager(lookup);
    if (manager.empty()) {
        return;
    }
    const std::string pose = FindOrCreateRefPose(manager);
    // The automatic reference follows the scene, never the solve: a frame's solved pose would carry the frame the
    // user came from into the next frame's reference.
    auto* managerNode = dynamic_cast<scenegraph::SGNumIKManager*>(attributes::Graph()->GetNode(manager));
    // Its lifetime brackets the joint reads: it is built here for FrameStart and ended by reset()
    // after the loop. For Current it stays empty and the joints are read as they stand.
    std::optional<scenegraph::SGNumIKManager::FrameStartPose> startPose;
    if (captured == CapturedPose::FrameStart && managerNode != nullptr) {
        startPose.emplace(*managerNode);
    }
    // Six parallel arrays: entry k of each one describes the same joint, so they must grow
    // together.
    std::vector<std::string> names;
    std::vector<maths::Real3> translations;
    std::vector<maths::Quaternion> rotations;
    std::vector<maths::Real3> scalings;
    std::vector<maths::Matrix4x4> parents;
    std::vector<maths::Matrix4x4> worlds;
    for (const std::string& element : attributes::Graph()->GetConnectedArrayElements(manager, "ControlledJoints")) {
        auto* attribute
            = dynamic_cast<scenegraph::SGAttribute<std::string>*>(attributes::Graph()->GetAttribute(element));
        // An element's value is the controlled joint's identifier; an element of another type
        // counts as an empty one.
        const std::string joint = attribute != nullptr ? attribute->GetValue() : std::string();
        const std::string name = NodeImpl::GetName(joint);
        // Skipped before the first push, so that a nameless joint leaves no gap between the
        // arrays.
        if (name.empty()) {
            continue;
        }
        names.push_back(name);
        translations.push_back(attributes::Read(joint, "LocalTranslation", maths::Real3()));
        rotations.push_back(attributes::Read(joint, "LocalRotation", maths::QuatExpMap()).GetQuaternion());
        scalings.push_back(attributes::Read(joint, "LocalScale", maths::Real3(1.0, 1.0, 1.0)));
        parents.push_back(attributes::Read(joint, "ParentTransform", maths::Matrix4x4()));
        worlds.push_back(attributes::Read(joint, "WorldTransform", maths::Matrix4x4()));
    }
    // Must come after the last joint read, or the values would not be the frame's start, and it
    // comes before the first write so that the pose is written with the joints no longer held
    // there.
    startPose.reset();
    attributes::Write(pose, "JointNames", names);
    attributes::Write(pose, "LocalTranslations", translations);
    attributes::Write(pose, "LocalRotations", rotations);
    attributes::Write(pose, "LocalScalings", scalings);
    attributes::Write(pose, "ParentTransforms", parents);
    attributes::Write(pose, "WorldTransforms", worlds);
    status = status::Changed;
}

// One NaN or infinite component is enough to reject the whole translation.
bool IsFiniteTranslation(const maths::Real3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The move itself, under the scene mutex.
std::string MoveNodesUnderLock(
    const std::vector<std::string>& nodes, double deltaX, double deltaY, maths::Real3& leaderTranslation)
{
    // Checked for the whole list before the first write: one joint that is not 6 DoFs refuses the
    // drag for all nodes, so no part of the selection moves alone. The empty result tells the
    // caller there was no move, and leaderTranslation is left as it was.
    if (static_cast<int>(attributes::Read(SceneImpl::GetDefaultToolSettings(), "Brush", scene::Brush::Sketch))
        == kTypedTranslationBrushCode) {
        for (const std::string& node : nodes) {
            if (NodeImpl::GetTypeId(node) == T::Joint && !JointImpl::Is6DoFs(node)) {
                const QString name = QString::fromStdString(NodeImpl::GetName(node));
                gLogger.Report(name + QStringLiteral(" is not 6 DoFs so it cannot be translated."),
                    QStringLiteral("Please, make ") + name + QStringLiteral(" 6 DoFs."), Logger::Warning);
                return std::string();
            }
        }
    }
    // A setting of 10 is neutral: 10 / 10 gives 1, while 5 gives 0.5 and halves the drag.
    const double sensitivity
        = attributes::Read(SceneImpl::GetDefaultDisplaySettings(), "GizmosSensitivity", 10.0) / 10.0;
    // The drag starts in the camera's axes with no depth component; the camera's rotation, without
    // its position, then turns it into world axes.
    maths::Real3 delta(-(deltaX * sensitivity), -(deltaY * sensitivity), 0.0);
    const std::vector<std::string> cameras = CameraImpl::GetAll();
    const std::string camera = cameras.empty() ? std::string() : cameras.front();
    const maths::Matrix4x4 cameraWorld = attributes::Read(camera, "WorldTransform", maths::Matrix4x4());
    delta = delta * cameraWorld.GetRotationMatrix();
    const double focalLength = attributes::Read(camera, "FocalLength", 0.0);

    const int mode = static_cast<int>(attributes::Read(
        SceneImpl::GetDefaultToolSettings(), "ManipulationMode", scene::ManipulationMode::CameraPlane));
    const std::string leader = SceneImpl::GetDefaultSelectedNodesLeader();
    // Constrained once, in the leader's space, so that the whole selection shares one step.
    const maths::Real3 step = SceneImpl::ConstrainToManipulationMode(delta, NodeImpl::GetSpaceTransform(leader), mode);
    const maths::Matrix4x4 leaderWorld = attributes::Read(leader, "WorldTransform", maths::Matrix4x4());
    // The leader's depth in camera space serves for all nodes; with each node's own depth, near
    // and far nodes would move by different amounts and the selection would lose its shape.
    const double depth = (leaderWorld.GetTranslation() * cameraWorld.InverseRigid()).z;
    // Screen movement grows with distance and shrinks with focal length: a depth of 20 and a focal
    // length of 50 give 0.4. A focal length of 0 gives an infinity or NaN, which the test below
    // catches.
    const double scale = depth / focalLength;

    // A drag across the kept axes, or a camera without a focal length, has no step to give: nothing moves.
    if (step.SquaredLength() > 0.0 && std::isfinite(scale)) {
        for (const std::string& node : nodes) {
            // The shared step is laid along each node's own space axes, so nodes whose spaces are
            // turned differently can move in different world directions.
            const maths::Real3 offset = step * NodeImpl::GetSpaceTransform(node).GetRotationMatrix() * scale;
            const maths::Real3 world
                = attributes::Read(node, "WorldTransform", maths::Matrix4x4()).GetTranslation() + offset;
            // A joint's LocalTranslation does not include its center, so the center is taken off
            // again after the world position is brought into the parent's space. Other nodes
            // subtract zero.
            const maths::Real3 center
                = NodeImpl::GetTypeId(node) == T::Joint ? JointImpl::GetCenter(node) : maths::Real3();
            const maths::Real3 local
                = world * attributes::Read(node, "ParentTransform", maths::Matrix4x4()).InverseAffine() - center;
            // A node whose result is not finite keeps its translation, while the rest of the
            // selection still moves.
            if (IsFiniteTranslation(local)) {
                attributes::Write(node, "LocalTranslation", local);
            }
        }
    }
    // Read after the writes, so the caller gets the leader's position after the move, or its
    // present one when nothing moved.
    leaderTranslation = NodeImpl::GetTranslation(leader, -1);
    return leader;
}

} // namespace

void SceneImpl::SetCurrentPoseAsRefPose(CommandStatus& status)
{
    CaptureRefPose(ManagerLookup::Report, CapturedPose::Current, status);
}

PreferredBends::Report SceneImpl::SetCurrentPoseAsPreferredPose(CommandStatus& status)
{
    // Selected joints win; without a selection, the joints that already have a side are taken
    // again from the current pose.
    std::vector<std::string> joints = GetSelectedNodes(T::Joint);
    if (joints.empty()) {
        for (const std::string& joint : GetJoints()) {
            if (PreferredBends::HasSide(joint)) {
                joints.push_back(joint);
            }
        }
    }
    if (joints.empty()) {
        status = status::Rejected;
        return PreferredBends::Report { false, "No joint is selected to keep its bend.",
            "Please bend the knees and elbows the way they bend, select them, then try again.", Logger::Warning };
    }
    const std::vector<PreferredBends::Taken> outcome = PreferredBends::SetFromCurrentPose(joints);
    const PreferredBends::Report report = PreferredBends::Describe(outcome);
    const bool written = std::any_of(outcome.begin(), outcome.end(), [](const auto& taken) { return taken.written; });
    // Rejected when no bend could be taken, Changed when at least one was written, and Unchanged
    // when bends were taken but none needed writing.
    status = !report.taken ? status::Rejected : written ? status::Changed : status::Unchanged;
    return report;
}

void SceneImpl::UpdateRefPose(CommandStatus& status)
{
    CaptureRefPose(ManagerLookup::Quiet, CapturedPose::FrameStart, status);
}

unsigned SceneImpl::SetRefPoseMode(unsigned mode, CommandStatus& status)
{
    status = status::NothingDone;
    std::size_t managers = 0;
    const std::string manager = FindNumIKManager(ManagerLookup::Report, managers);
    if (manager.empty()) {
        status = managers == 0 ? status::Unchanged : status::NothingDone;
        return mode;
    }
    // The mode is unsigned, so the upper bound is the only one to check, and it must come before
    // the cast to the enum. Auto has to remain the highest value.
    if (mode > static_cast<unsigned>(scene::RefPoseMode::Auto)) {
        gLogger.Report(QStringLiteral("Reference posture mode is not valid"),
            QStringLiteral("Please use a valid reference posture mode"), Logger::Warning);
        status = status::Rejected;
        return mode;
    }
    const auto requested = static_cast<scene::RefPoseMode>(mode);
    // The requested mode is also the fallback of the read, so a manager without a readable mode
    // counts as unchanged and is not written.
    if (attributes::Read(manager, "RefPoseMode", requested) == requested) {
        status = status::Unchanged;
        return mode;
    }
    attributes::Write(manager, "RefPoseMode", requested);
    status = status::Changed;
    return mode;
}

bool SceneImpl::SetRefPoseVisibility(bool visible, CommandStatus& status)
{
    status = status::NothingDone;
    std::size_t managers = 0;
    const std::string manager = FindNumIKManager(ManagerLookup::Report, managers);
    if (manager.empty()) {
        status = managers == 0 ? status::Unchanged : status::NothingDone;
        return visible;
    }
    // Showing or hiding needs a pose to act on, so one is made when the manager has none yet.
    const std::string pose = FindOrCreateRefPose(manager);
    if (attributes::Read(pose, "Visible", visible) == visible) {
        status = status::Unchanged;
        return visible;
    }
    attributes::Write(pose, "Visible", visible);
    status = status::Changed;
    return visible;
}

std::string SceneImpl::TranslateNodes(
    const std::vector<std::string>& nodes, double deltaX, double deltaY, maths::Real3& leaderTranslation)
{
    // Returns before the mutex is taken and leaves leaderTranslation untouched.
    if (nodes.empty()) {
        return std::string();
    }
    // The brush and the node types are read under the mutex too: the render thread evaluates the same nodes.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Asked while the mutex is held, so the answer and the move fall under the same lock.
    if (Ask({ Gate::Purpose::GestureStep, Gate::Gesture::NodeDrag }).Refused()) {
        return std::string();
    }
    return MoveNodesUnderLock(nodes, deltaX, deltaY, leaderTranslation);
}

scene::Line SceneImpl::UnprojectScreenPoint(const maths::Vec2& screenPoint)
{
    const std::string camera = GetDefaultCamera();
    return UnprojectScreenPointWithCamera(screenPoint,
        attributes::Read(camera, "InverseProjectionMatrix", maths::Matrix4x4Gen()),
        attributes::Read(camera, "Position", maths::Real3()),
        attributes::Read(camera, "Orientation", maths::Quaternion()));
}

// Position, orientation and projection come from the caller, but the pixel size is still read from
// the default camera, so screenPoint must be in that view's pixels.
scene::Line SceneImpl::UnprojectScreenPointWithCamera(const maths::Vec2& screenPoint,
    const maths::Matrix4x4Gen& inverseProjection, const maths::Real3& cameraPosition,
    const maths::Quaternion& cameraOrientation)
{
    const maths::Matrix4x4 cameraWorld(cameraPosition, cameraOrientation, maths::Real3(1.0, 1.0, 1.0));
    const std::string camera = GetDefaultCamera();
    // Held as doubles so that the divisions below are not done in integers.
    const double width = attributes::Read(camera, "Width", 0U);
    const double height = attributes::Read(camera, "Height", 0U);
    if (width == 0.0 || height == 0.0) {
        // A view without pixels has no ray: a point at the camera rather than NaN.
        return scene::Line(cameraPosition, cameraPosition);
    }
    // Maps pixels to the range -1 to 1: in a view 800 wide, x = 200 gives 200 * 2 / 800 - 1 =
    // -0.5, and x = 400 gives 0. The y axis is not flipped here.
    const double x = screenPoint.x * 2.0 / width - 1.0;
    const double y = screenPoint.y * 2.0 / height - 1.0;
    // The minus applies to the point in camera space, before cameraWorld; applied after it, it
    // would mirror the camera's position as well. Depths -1 and 1 give the two ends of the line.
    const maths::Real3 nearPoint = -(maths::Real3(x, y, -1.0) * inverseProjection) * cameraWorld;
    const maths::Real3 farPoint = -(maths::Real3(x, y, 1.0) * inverseProjection) * cameraWorld;
    return scene::Line(nearPoint, farPoint);
}

// Points from LookAt back to the camera, not into the scene: a camera at (0, 0, 10) looking at the
// origin gives (0, 0, 1). When the two points are closer than 1e-5 there is no direction to
// normalize, and the result is the zero vector.
maths::Real3 SceneImpl::GetCameraViewDirection()
{
    const std::string camera = GetDefaultCamera();
    maths::Real3 direction
        = attributes::Read(camera, "Position", maths::Real3()) - attributes::Read(camera, "LookAt", maths::Real3());
    if (direction.Length() < 1e-5) {
        return maths::Real3();
    }
    direction.Normalize();
    return direction;
}

scene::Plane SceneImpl::GetCameraFacingPlane(const maths::Real3& point)
{
    return scene::Plane(point, GetCameraViewDirection());
}

} // namespace velk::command
