/*
 * Answers the streaming server's questions about the scene and passes its changes on to the
 * command layer. Some methods simply forward to command calls; others read the scene internals
 * themselves and hold gSceneMutex while they do. Reads that go through ReadScene can be refused,
 * in which case the caller gets a fallback and m_StoodBack is set. TakeStoodBack, called after
 * such reads, tells whether their values can be real ones or may be fallbacks.
 */
#include "importexport/streaming/CommandStreamingScene.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Joint.h"
#include "command/JointImpl.h"
#include "command/Node.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsonengine/JsonEngine.h"
#include "scenegraph/SceneGraph.h"

#include <limits>
#include <mutex>

namespace velk::importexport {

// The mutex is held from the question to the end of `read`, so `read` must call only code that
// expects the lock to be taken already. The return type is that of `fallback`, and the result of
// `read` is converted to it.
template <typename Read, typename V> V CommandStreamingScene::ReadScene(Read&& read, V fallback)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    if (command::SceneImpl::Ask(command::SceneImpl::Gate::Purpose::Read).Refused()) {
        m_StoodBack.store(true);
        return fallback;
    }
    return read();
}

bool CommandStreamingScene::TakeStoodBack()
{
    // Reads and clears in one atomic step, so a refusal noted by another thread in between is not
    // lost. Several refusals since the last call count as one.
    return m_StoodBack.exchange(false);
}

namespace {

// One setting of a default node, or `fallback`; under the scene mutex.
template <typename V> V ReadSetting(const std::string& nodeUuid, const char* attributeName, V fallback)
{
    // The query writes into a copy, so whatever a failed query leaves there is dropped in favour
    // of `fallback`.
    V value = fallback;
    return scenegraph::GetAttributeValue(nodeUuid, attributeName, value) ? value : fallback;
}

} // namespace

std::vector<std::string> CommandStreamingScene::GetJoints()
{
    return command::Scene::GetJoints();
}

std::string CommandStreamingScene::GetName(const std::string& uuid)
{
    return command::Node::GetName(uuid);
}

std::string CommandStreamingScene::GetJointByName(const std::string& name)
{
    return command::Scene::GetJointByName(name);
}

// False means there is no node named "defaultPose", and both lists are then left untouched. Names
// and rotations are read under one hold of the mutex.
bool CommandStreamingScene::GetRestPose(std::vector<std::string>& names, std::vector<maths::Quaternion>& rotations)
{
    const std::string pose = command::Scene::GetNodeByName("defaultPose");
    if (pose.empty()) {
        return false;
    }
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::GetAttributeValue(pose, "JointNames", names);
    scenegraph::GetAttributeValue(pose, "LocalRotationsOut", rotations);
    return true;
}

// A joint without a parent gets a default-constructed matrix; otherwise this is the parent's
// rotation in world space.
maths::Matrix3x3 CommandStreamingScene::GetParentWorldRotation(const std::string& uuid)
{
    const std::string parent = command::Joint::GetParent(uuid);
    if (parent.empty()) {
        return maths::Matrix3x3();
    }
    return command::Node::GetRotation(parent, static_cast<int>(scene::Space::World)).GetQuaternion().ToMatrix3x3();
}

StreamingScene::JointState CommandStreamingScene::GetJointState(const std::string& uuid)
{
    return ReadScene(
        [&] {
            // The frame's pose, whether or not the view has drawn since the frame changed.
            command::SceneImpl::SolveFramePose();
            JointState state;
            state.exists = scenegraph::SceneGraph::GetInstance()->GetNode(uuid) != nullptr;
            // The queries below need an existing node, so an unknown uuid leaves here with only
            // `exists` set.
            if (!state.exists) {
                return state;
            }
            state.name = command::NodeImpl::GetName(uuid);
            constexpr int kParent = static_cast<int>(scene::Space::Parent);
            // A node that carries no transform has no rotation to ask for and reports a default
            // one.
            state.rotation = command::NodeImpl::CheckTransformCarrier(uuid, "GetRotation")
                ? command::NodeImpl::GetRotation(uuid, kParent)
                : maths::QuatExpMap();
            // IsJoint comes first so that Is6DoFs is asked only of joints. The translation is
            // filled in for such joints alone; for others it keeps its default.
            state.is6DoFs = command::JointImpl::IsJoint(uuid) && command::JointImpl::Is6DoFs(uuid);
            if (state.is6DoFs) {
                state.translation = command::NodeImpl::GetTranslation(uuid, kParent);
            }
            return state;
        },
        JointState());
}

bool CommandStreamingScene::IsSelected(const std::string& uuid)
{
    return ReadScene([&] { return command::NodeImpl::IsSelected(uuid); }, false);
}

// The pose is solved before the joint is read, within the same lock. A refused read gives a
// default-constructed entry, which m_StoodBack lets the caller tell from a real one.
streaming::JointEntry CommandStreamingScene::GetStreamingTransform(
    const std::string& uuid, const maths::Quaternion& orient, const maths::Matrix3x3& reference)
{
    return ReadScene(
        [&] {
            command::SceneImpl::SolveFramePose();
            const command::StreamedJoint joint = command::JointImpl::GetStreamingTransform(uuid, orient, reference);
            return streaming::JointEntry { joint.name, joint.anatomicalType, joint.rotation, joint.translation };
        },
        streaming::JointEntry {});
}

// Sends the joints as one batch that ends at the first invalid one. For A, B and C with B invalid,
// the batch is A and then B with a NaN rotation; C is not sent.
void CommandStreamingScene::SetJointsValues(const std::vector<streaming::ReceivedJoint>& joints)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<command::StreamedJoint> batch;
    batch.reserve(joints.size());
    for (const streaming::ReceivedJoint& joint : joints) {
        command::StreamedJoint record;
        record.name = joint.name;
        record.anatomicalType = joint.anatomicalType;
        record.rotation = joint.rotation;
        record.translation = joint.translation;
        if (!joint.valid) {
            // A value the joint commands refuse: the batch stops here as it does at an unknown name.
            record.rotation = maths::Quaternion(kNaN, kNaN, kNaN, kNaN);
        }
        batch.push_back(record);
        if (!joint.valid) {
            break;
        }
    }
    command::Joint::SetJointsValues(batch);
}

void CommandStreamingScene::SetStreamingJointOrientMode(int mode)
{
    command::Scene::SetStreamingJointOrientMode(static_cast<unsigned>(mode));
}

void CommandStreamingScene::ExecuteJsonText(const QString& text)
{
    jsonengine::ExecutionStatus status;
    // The status stays local: the interface returns nothing, so the caller does not learn the
    // outcome.
    jsonengine::ExecuteJsonText(text, status);
}

void CommandStreamingScene::SendUsageEvent(const QString& category, const QString& action)
{
    // Sent as if the application were active, but never past the user's choice on usage data.
    command::CommandImpl::SendUsageEvent(category, action, true, false);
}

// Takes the mutex directly rather than through ReadScene, so it is not refused during long
// operations and leaves m_StoodBack alone. The answer is 15 when the setting cannot be read.
int CommandStreamingScene::GetStreamingFPS()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return ReadSetting(command::SceneImpl::GetDefaultStreamingSettings(), "StreamingFPS", 15);
}

bool CommandStreamingScene::GetStreamInactive()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return ReadSetting(command::SceneImpl::GetDefaultStreamingSettings(), "StreamInactive", false);
}

// Unlike StreamInactive, this setting counts as true when it cannot be read.
bool CommandStreamingScene::GetSendInactive()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return ReadSetting(command::SceneImpl::GetDefaultStreamingSettings(), "SendInactive", true);
}

int CommandStreamingScene::GetJointOrientMode()
{
    constexpr scene::StreamingJointOrientMode kKeep = scene::StreamingJointOrientMode::Keep;
    // Keep is the answer both when the read is refused and when the setting is missing. kKeep is a
    // constexpr, so the lambda can use it without a capture.
    return static_cast<int>(ReadScene(
        [] { return ReadSetting(command::SceneImpl::GetDefaultStreamingSettings(), "JointOrientMode", kKeep); },
        kKeep));
}

double CommandStreamingScene::GetFbxImportScaling()
{
    // A scale of 1.0 leaves lengths unchanged, so it serves both as the refused and as the missing
    // value.
    return ReadScene(
        [] { return ReadSetting(command::SceneImpl::GetDefaultFbxOptionsSettings(), "FbxImportScaling", 1.0); }, 1.0);
}

} // namespace velk::importexport
