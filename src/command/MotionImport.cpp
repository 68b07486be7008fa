/*
 * Turns a motion's joint tree into scene joint nodes and keys them in a new animation layer.
 * CreateSkeletonFromAnimation checks the motion, warns when the scene would be too large to save,
 * makes the new layer current, then descends the tree through CreateJointFromAnimation. That
 * method creates and keys a joint, recurses into its children and connects each one once it is
 * built. Sample numbers become scene frames through KeyStep. The progress counters and the text
 * limit are plain globals without a lock of their own, so the calls must not overlap.
 */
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
#include "scenegraph/SGJoint.h"
#include "scenegraph/SGJsonTextWriter.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/AnatomicalJoint.h"
#include "skeleton/Joint.h"
#include "skeleton/Skeleton.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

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
    // Starts at 0, so a read that leaves it untouched gives a rate that CanCreateSkeleton refuses.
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
    // A frame time of 0.00833 s gives 120.05 samples per second, rounded to 120; in a scene of 30
    // FPS the step is 0.25, so keys can fall between whole frames.
    return SceneFPS() / rate;
}

// Joints of the motion being built, for its progress.
std::size_t gJointsDone = 0;
// Starts at 1, so the progress division is defined even when a joint is built before any count was
// taken.
std::size_t gJointsTotal = 1;

// Descends through nodes of every type, while the build skips a child that is not a joint together
// with all below it. The total can therefore be larger than the number of joints built, never
// smaller.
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
        // Multiplied from the index, not summed step by step, so rounding does not pile up over a
        // long take: at a step of 0.25, sample 100 lies on frame 25.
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

// Bytes of document text of an imported take, measured by velk_peer_mocap_bench's BM_SceneTextOfATake: generated
// 31-joint takes of 100, 200 and 400 frames, with translations on the root only and on every joint, imported into
// an empty scene and written as a save writes them, then fitted to a line in the frames: 10,084 bytes a rotation
// key, 9,526 a translation key, 16,470 a track for its curve and its joint's nodes, 93,087 the empty scene. Each is
// given a twentieth more, as the keys' number text varies from take to take: the estimate stays above the text.
constexpr std::uint64_t kTextPerRotationKey = 10590;
// Measured value plus a twentieth, rounded up: 9,526 * 1.05 = 10,002.3, kept as 10,010. The other
// three are made the same way, so a new measurement must go through the same step.
constexpr std::uint64_t kTextPerTranslationKey = 10010;
constexpr std::uint64_t kTextPerTrack = 17300;
constexpr std::uint64_t kTextOfAnEmptyScene = 97750;

// Read through SaveableTextLimit::Current and replaced only by SaveableTextLimit objects; without
// one it is the writer's own maximum.
std::uint64_t gSaveableTextLimit = scenegraph::SGJsonTextWriter::kMaxDrainedText;

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    // In whole numbers, a * b overflows exactly when a > max / b; b is tested first to keep the
    // division defined. Stopping at the maximum keeps an enormous take above the limit, where a
    // wrapped product could come out small and silence the warning.
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    // Compared by subtraction, which cannot wrap, as a + b could before it was tested.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Each joint reaches up its chain as far as a character's does: the joints were made before their parents took
// them, when no chain was there to measure, and an up influence of nothing leaves every drag of the take unsolved.
void GiveUpInfluences(const std::vector<std::string>& created)
{
    for (const std::string& uuid : created) {
        // The list also holds the layer and the IK manager, and whatever the caller had put in it
        // before; the cast lets only joints through.
        if (const auto* joint = dynamic_cast<const scenegraph::SGJoint*>(MotionGraph()->GetNode(uuid))) {
            MotionGraph()->SetAttributeValue(uuid, "UpInfluence", joint->GetMaxUpInfluence() - 1);
        }
    }
}

} // namespace

MotionImport::SaveableTextLimit::SaveableTextLimit(std::uint64_t bytes)
    : m_Previous(gSaveableTextLimit)
{
    gSaveableTextLimit = bytes;
}

MotionImport::SaveableTextLimit::~SaveableTextLimit()
{
    // Puts back the value found at construction, so nested limits must end in the reverse order of
    // their creation, as local objects do.
    gSaveableTextLimit = m_Previous;
}

std::uint64_t MotionImport::SaveableTextLimit::Current()
{
    return gSaveableTextLimit;
}

std::uint64_t MotionImport::EstimatedSceneText(
    std::uint64_t rotationTracks, std::uint64_t translationTracks, std::uint64_t frames)
{
    // With 31 rotation tracks, 1 translation track and 100 frames: 31 * 10,590 + 10,010 = 338,300
    // bytes a frame, and 97,750 + 32 * 17,300 = 651,350 fixed, together 34,481,350 bytes.
    const std::uint64_t perFrame = SaturatingSum(SaturatingProduct(rotationTracks, kTextPerRotationKey),
        SaturatingProduct(translationTracks, kTextPerTranslationKey));
    const std::uint64_t fixed = SaturatingSum(
        kTextOfAnEmptyScene, SaturatingProduct(SaturatingSum(rotationTracks, translationTracks), kTextPerTrack));
    return SaturatingSum(fixed, SaturatingProduct(perFrame, frames));
}

double MotionImport::LastKeyFrame(const motionedit::Animation& animation)
{
    const std::uint32_t frames = animation.GetNbFrames();
    // No frames is answered first, because the unsigned frames - 1 would wrap to a huge number.
    // With 241 frames and a step of 0.25 the last key lies on frame 240 * 0.25 = 60.
    return frames == 0 ? 0.0 : static_cast<double>(frames - 1) * KeyStep(animation);
}

bool MotionImport::WarnWhenUnsaveable(const motionedit::Animation& animation)
{
    const std::uint64_t rotations = animation.GetNbRotationTracks();
    const std::uint64_t translations = animation.GetNbPositionTracks();
    const std::uint64_t frames = animation.GetNbFrames();
    const std::uint64_t limit = SaveableTextLimit::Current();
    const std::uint64_t text = EstimatedSceneText(rotations, translations, frames);
    // A text exactly as long as the limit still counts as saveable.
    if (text <= limit) {
        return false;
    }
    // The longest part of the take whose scene a save still writes.
    const std::uint64_t fixed = EstimatedSceneText(rotations, translations, 0);
    // The estimate is a straight line in the frames, so one frame less none gives the bytes of
    // each frame.
    const std::uint64_t perFrame = EstimatedSceneText(rotations, translations, 1) - fixed;
    // The first test keeps the unsigned subtraction from wrapping, the second avoids a division by
    // zero for a motion without tracks; either failing gives 0 frames. With a limit of 10,000,000,
    // 651,350 fixed and 338,300 a frame, the division rounds 27.6 down to 27, since a part of a
    // frame cannot be saved.
    const std::uint64_t saveable = limit > fixed && perFrame > 0 ? (limit - fixed) / perFrame : 0;
    const double gib = 1024.0 * 1024.0 * 1024.0;
    gLogger.Report(QStringLiteral("This motion of %1 frames makes a scene of about %2 GiB, more than the %3 GiB a "
                                  "scene file can hold: the scene cannot be saved.")
                       .arg(frames)
                       .arg(static_cast<double>(text) / gib, 0, 'f', 1)
                       .arg(static_cast<double>(limit) / gib, 0, 'f', 1),
        QStringLiteral("The motion is imported all the same. To save it, import a take of at most %1 frames "
                       "(cut the file into parts).")
            .arg(saveable),
        Logger::Warning);
    return true;
}

bool MotionImport::CanCreateSkeleton(const motionedit::Animation& animation, bool createSkeleton)
{
    // Without `createSkeleton` the motion may join a scene that already has characters.
    if (createSkeleton && !MotionGraph()->GetRootJoints().empty()) {
        gLogger.Report(QStringLiteral("Cannot create skeleton and import animation"),
            QStringLiteral("Please make sure that the scene is empty"), Logger::Error);
        return false;
    }
    const double fps = SceneFPS();
    // Written as a negated condition so that NaN is refused too. KeyStep multiplies by this rate:
    // at 0, all keys of a joint would land on frame 0.
    if (!(std::isfinite(fps) && fps > 0.0)) {
        gLogger.Report(
            QStringLiteral("Cannot import the animation: the scene's frame rate %1 is not positive.").arg(fps),
            QStringLiteral("Please set a positive FPS, then import again."), Logger::Error);
        return false;
    }
    // TopJoint reports its own failure, so nothing is added here.
    return TopJoint(animation) != nullptr;
}

std::vector<std::string> MotionImport::CreateSkeletonFromAnimation(
    std::vector<std::string>& created, const motionedit::Animation* animation, bool createSkeleton, Keying keying)
{
    VELK_CHECK(animation != nullptr, "animation pointer is nullptr");
    if (animation == nullptr) {
        return created;
    }
    // Checked before the layer exists, so a refused motion leaves no empty layer behind.
    if (!CanCreateSkeleton(*animation, createSkeleton)) {
        // A refusal returns a new empty list and leaves the caller's `created` as it was.
        return std::vector<std::string>();
    }
    // Cannot be null here, since CanCreateSkeleton has just made the same test on the same motion.
    const skeleton::Joint* top = TopJoint(*animation);
    WarnWhenUnsaveable(*animation);
    const std::string layer = MotionGraph()->CreateNode(T::AnimLayer, "Imported Animation");
    VELK_CHECK(!layer.empty(), "Cannot create animation layer to import animation");
    // The keying calls name no layer, so the new one has to be current before the first joint is
    // built.
    MotionGraph()->SetCurrentAnimLayer(layer);
    created.push_back(layer);

    gJointsDone = 0;
    gJointsTotal = std::max<std::size_t>(1, CountJoints(*top));
    CreateJointFromAnimation(animation, top, created, std::string(), keying);
    GiveUpInfluences(created);

    std::vector<std::string> roots;
    // Collects every root joint of the scene, not just the new one: the attribute is written
    // whole, and characters already in the scene would otherwise drop out of it.
    for (scenegraph::SGBaseNode* root : MotionGraph()->GetRootJoints()) {
        roots.push_back(root->GetUuid());
    }
    MotionGraph()->SetAttributeValue(SceneImpl::GetDefaultNodesSelectionGroup(), "IkRoots", roots);
    return created;
}

std::string MotionImport::CreateJointFromAnimation(const motionedit::Animation* animation, const skeleton::Joint* joint,
    std::vector<std::string>& created, const std::string& manager, Keying keying)
{
    // Only name, centre and rotation order are copied. The original joint is still needed below,
    // because the motion's samples are looked up by it and not by the copy.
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
    // Only the top joint arrives without a manager. It creates one and hands it down the
    // recursion, so the whole skeleton shares it.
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
    // Stands outside the branch above because the top joint is controlled by the manager as well
    // as being its root.
    ConnectMotionJoint(
        uuid, "Self", ikManager, "ControlledJoints", "Cannot create connection Self -> ControlledJoints");

    // Keys are most of the work: the bar moves a step for each joint keyed.
    SceneImpl::ReportProgress(10.0 + 80.0 * static_cast<double>(gJointsDone) / static_cast<double>(gJointsTotal),
        "Keying " + joint->GetName());
    ++gJointsDone;
    const double step = KeyStep(*animation);
    std::vector<maths::Real3> positions;
    // A joint for which the motion gives no positions gets no translation keys. The frames are
    // sized from the samples read, so both lists match entry by entry, as the keying loop
    // requires.
    if (animation->GetPositions(joint, positions)) {
        KeyTranslations(uuid, SampleFrames(positions.size(), step), positions, keying);
    }
    std::vector<maths::Quaternion> rotations;
    if (animation->GetRotations(joint, rotations)) {
        // One converted rotation per sample, in the same order, so the index still picks the right
        // frame.
        std::vector<maths::QuatExpMap> targets(rotations.begin(), rotations.end());
        KeyRotations(uuid, SampleFrames(rotations.size(), step), targets, keying);
    }

    for (const scene::BaseNode* child : joint->GetChildren()) {
        // A child of another type is passed over with its whole subtree: joints below it are not
        // built.
        if (child->GetType() != T::Joint) {
            continue;
        }
        // The child comes back with its own keys and subtree complete and is attached only then,
        // so the connections at the bottom of the skeleton are made before those at the top.
        const std::string childUuid = CreateJointFromAnimation(
            animation, static_cast<const skeleton::Joint*>(child), created, ikManager, keying);
        MotionGraph()->Connect(uuid, "WorldTransform", childUuid, "ParentTransform");
        MotionGraph()->Connect(uuid, "WorldRotation", childUuid, "ParentRotation");
        ConnectMotionJoint(uuid, "Self", childUuid, "Parent", "Cannot create connection Self -> Parent");
    }
    return uuid;
}

} // namespace velk::command
