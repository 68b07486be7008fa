#include "command/MotionImport.h"

#include "command/AnimLayerImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "maths/QuatExpMap.h"
#include "motionedit/Animation.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/AnatomicalJoint.h"
#include "skeleton/Joint.h"
#include "skeleton/Skeleton.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velk::command {

namespace {

namespace T = scene::NodeTypes;

scenegraph::SceneGraph* MotionGraph()
{
    return scenegraph::SceneGraph::GetInstance();
}

void ConnectMotionJoint(const std::string& source, const char* output, const std::string& destination,
    const char* input, const char* failure)
{
    const bool connected = MotionGraph()->Connect(source, output, destination, input);
    VELK_CHECK(connected, "%s", failure);
}

// The motion's only top joint, or null (reported) when its root holds anything else.
const skeleton::Joint* TopJoint(const motionedit::Animation& animation)
{
    const skeleton::Skeleton* skeleton = animation.GetSkeleton();
    const scene::Transform* root = skeleton != nullptr ? skeleton->GetRoot() : nullptr;
    const QString solution = QStringLiteral("Please import a motion whose skeleton has a single top joint.");
    if (root == nullptr || root->GetChildren().size() != 1) {
        gLogger.Report(
            QStringLiteral("We should have Root -> HumanoidRoot or similar topology."), solution, Logger::Error);
        return nullptr;
    }
    const scene::BaseNode* child = root->GetChildren().front();
    if (child->GetType() != T::Joint) {
        gLogger.Report(QStringLiteral("Must be a scene::TypeId::Joint"), solution, Logger::Error);
        return nullptr;
    }
    return static_cast<const skeleton::Joint*>(child);
}

double SceneFPS()
{
    double fps = 0.0;
    MotionGraph()->GetAttributeValue(SceneImpl::GetDefaultTime(), "FPS", fps);
    return fps;
}

// Frames of the scene between two samples of the motion.
double KeyStep(const motionedit::Animation& animation)
{
    const double frameTime = animation.GetFrameTime();
    // A motion slower than half a frame per second rounds to 0 frames per second: it counts as 1.
    const double rate = std::max(1.0, std::floor(1.0 / frameTime + 0.5));
    return SceneFPS() / rate;
}

// Joints of the motion being built, for its progress.
std::size_t gJointsDone = 0;
std::size_t gJointsTotal = 1;

std::size_t CountJoints(const scene::BaseNode& node)
{
    std::size_t count = node.GetType() == T::Joint ? 1 : 0;
    for (const scene::BaseNode* child : node.GetChildren()) {
        count += CountJoints(*child);
    }
    return count;
}

// The frame of each of `count` samples.
std::vector<double> SampleFrames(std::size_t count, double step)
{
    std::vector<double> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        frames[i] = static_cast<double>(i) * step;
    }
    return frames;
}

void KeyTranslations(const std::string& joint, const std::vector<double>& frames,
    const std::vector<maths::Real3>& positions, MotionImport::Keying keying)
{
    if (keying == MotionImport::Keying::Bulk) {
        AnimLayerImpl::AddTKeys(joint, "LocalTranslation", frames, positions);
        return;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        AnimLayerImpl::AddTKey(joint, "LocalTranslation", frames[i], positions[i]);
    }
}

void KeyRotations(const std::string& joint, const std::vector<double>& frames,
    const std::vector<maths::QuatExpMap>& rotations, MotionImport::Keying keying)
{
    if (keying == MotionImport::Keying::Bulk) {
        AnimLayerImpl::AddRKeys(joint, "LocalRotation", frames, rotations);
        return;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        AnimLayerImpl::AddRKey(joint, "LocalRotation", frames[i], rotations[i]);
    }
}

} // namespace

std::vector<std::string> MotionImport::CreateSkeletonFromAnimation(
    std::vector<std::string>& created, const motionedit::Animation* animation, bool createSkeleton, Keying keying)
{
    VELK_CHECK(animation != nullptr, "animation pointer is nullptr");
    if (animation == nullptr) {
        return created;
    }
    if (createSkeleton && !MotionGraph()->GetRootJoints().empty()) {
        gLogger.Report(QStringLiteral("Cannot create skeleton and import animation"),
            QStringLiteral("Please make sure that the scene is empty"), Logger::Error);
        return std::vector<std::string>();
    }
    const double fps = SceneFPS();
    if (!(std::isfinite(fps) && fps > 0.0)) {
        gLogger.Report(
            QStringLiteral("Cannot import the animation: the scene's frame rate %1 is not positive.").arg(fps),
            QStringLiteral("Please set a positive FPS, then import again."), Logger::Error);
        return std::vector<std::string>();
    }
    // Checked before the layer exists, so a refused motion leaves no empty layer behind.
    const skeleton::Joint* top = TopJoint(*animation);
    if (top == nullptr) {
        return std::vector<std::string>();
    }
    const std::string layer = MotionGraph()->CreateNode(T::AnimLayer, "Imported Animation");
    VELK_CHECK(!layer.empty(), "Cannot create animation layer to import animation");
    MotionGraph()->SetCurrentAnimLayer(layer);
    created.push_back(layer);

    gJointsDone = 0;
    gJointsTotal = std::max<std::size_t>(1, CountJoints(*top));
    CreateJointFromAnimation(animation, top, created, std::string(), keying);

    std::vector<std::string> roots;
    for (scenegraph::SGBaseNode* root : MotionGraph()->GetRootJoints()) {
        roots.push_back(root->GetUuid());
    }
    MotionGraph()->SetAttributeValue(SceneImpl::GetDefaultNodesSelectionGroup(), "IkRoots", roots);
    return created;
}

std::string MotionImport::CreateJointFromAnimation(const motionedit::Animation* animation, const skeleton::Joint* joint,
    std::vector<std::string>& created, const std::string& manager, Keying keying)
{
    auto* copy = new skeleton::Joint(joint->GetName());
    copy->SetCenter(joint->GetCenter());
    copy->SetRotationOrder(joint->GetRotationOrder());
    const std::string uuid = MotionGraph()->CreateNode(T::Joint, copy);
    scenegraph::SGBaseNode* node = MotionGraph()->GetNode(uuid);
    VELK_CHECK(node != nullptr, "Cannot create joint %s", joint->GetName().c_str());
    if (node == nullptr) {
        return std::string();
    }
    created.push_back(uuid);

    std::string ikManager = manager;
    if (ikManager.empty()) {
        MotionGraph()->AddRootJoint(node);
        MotionGraph()->SetAttributeValue(uuid, "AnatomicalType", static_cast<int>(skeleton::AnatomicalJoint::SixDoFs));
        ikManager = MotionGraph()->CreateNode(T::NumIKManager, "NumIKManager");
        created.push_back(ikManager);
        ConnectMotionJoint(SceneImpl::GetDefaultCamera(), "OutPosition", ikManager, "CameraPos",
            "Cannot create connection OutPostion -> CameraPos for IKManager");
        ConnectMotionJoint(
            uuid, "Self", ikManager, "TopologicalRoot", "Cannot create connection Self -> TopologicalRoot");
    }
    ConnectMotionJoint(
        uuid, "Self", ikManager, "ControlledJoints", "Cannot create connection Self -> ControlledJoints");

    // Keys are most of the work: the bar moves a step for each joint keyed.
    SceneImpl::ReportProgress(10.0 + 80.0 * static_cast<double>(gJointsDone) / static_cast<double>(gJointsTotal),
        "Keying " + joint->GetName());
    ++gJointsDone;
    const double step = KeyStep(*animation);
    std::vector<maths::Real3> positions;
    if (animation->GetPositions(joint, positions)) {
        KeyTranslations(uuid, SampleFrames(positions.size(), step), positions, keying);
    }
    std::vector<maths::Quaternion> rotations;
    if (animation->GetRotations(joint, rotations)) {
        std::vector<maths::QuatExpMap> targets(rotations.begin(), rotations.end());
        KeyRotations(uuid, SampleFrames(rotations.size(), step), targets, keying);
    }

    for (const scene::BaseNode* child : joint->GetChildren()) {
        if (child->GetType() != T::Joint) {
            continue;
        }
        const std::string childUuid = CreateJointFromAnimation(
            animation, static_cast<const skeleton::Joint*>(child), created, ikManager, keying);
        MotionGraph()->Connect(uuid, "WorldTransform", childUuid, "ParentTransform");
        MotionGraph()->Connect(uuid, "WorldRotation", childUuid, "ParentRotation");
        ConnectMotionJoint(uuid, "Self", childUuid, "Parent", "Cannot create connection Self -> Parent");
    }
    return uuid;
}

} // namespace velk::command
