/*
 * Answers streaming's questions about the scene from scene lookups and from attributes of the
 * default settings nodes. A setting takes two steps: command::Scene gives the uuid of the settings
 * node, then ReadSetting reads one attribute of it under the scene mutex and falls back to a fixed
 * value when the read fails. The methods that go to the scene graph directly take the same mutex
 * themselves.
 */
#include "importexport/CommandStreamingScene.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "scenegraph/SceneGraph.h"

#include <mutex>

namespace velk::importexport {

namespace {

// One setting of a default node under the scene mutex, or `fallback`.
template <typename V> V ReadSetting(const std::string& nodeUuid, const char* attributeName, V fallback)
{
    // The uuid was worked out by the caller before this lock is taken, so the lock covers the
    // attribute read alone.
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    V value = fallback;
    // On a failed read the fallback is returned rather than `value`, so whatever the read may have
    // left in it does not reach the caller.
    return scenegraph::GetAttributeValue(nodeUuid, attributeName, value) ? value : fallback;
}

} // namespace

std::vector<std::string> CommandStreamingScene::GetJoints()
{
    return command::Scene::GetJoints();
}

// An empty string stands both for an empty name and for one that could not be read.
std::string CommandStreamingScene::GetName(const std::string& uuid)
{
    return ReadSetting<std::string>(uuid, "Name", std::string());
}

std::string CommandStreamingScene::GetJointByName(const std::string& name)
{
    return command::Scene::GetJointByName(name);
}

// True says that a node named "defaultPose" was found; without one, both lists are left as the
// caller passed them.
bool CommandStreamingScene::GetRestPose(std::vector<std::string>& names, std::vector<maths::Quaternion>& rotations)
{
    const std::string pose = command::Scene::GetNodeByName("defaultPose");
    if (pose.empty()) {
        return false;
    }
    // One lock spans both reads, so no other holder of the mutex can change the pose between the
    // names and the rotations.
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::GetAttributeValue(pose, "JointNames", names);
    scenegraph::GetAttributeValue(pose, "LocalRotationsOut", rotations);
    return true;
}

maths::Matrix3x3 CommandStreamingScene::GetParentWorldRotation(const std::string& uuid)
{
    (void)uuid;
    return maths::Matrix3x3();
}

StreamingScene::JointState CommandStreamingScene::GetJointState(const std::string& uuid)
{
    JointState state;
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    // The node pointer is only compared with null while the mutex is held; it does not outlive the
    // lock.
    state.exists = scenegraph::SceneGraph::GetInstance()->GetNode(uuid) != nullptr;
    return state;
}

bool CommandStreamingScene::IsSelected(const std::string& uuid)
{
    (void)uuid;
    return false;
}

streaming::JointEntry CommandStreamingScene::GetStreamingTransform(
    const std::string& uuid, const maths::Quaternion& orient, const maths::Matrix3x3& reference)
{
    (void)orient;
    (void)reference;
    streaming::JointEntry entry;
    entry.name = GetName(uuid);
    return entry;
}

void CommandStreamingScene::SetJointsValues(const std::vector<streaming::ReceivedJoint>& joints)
{
    (void)joints;
}

void CommandStreamingScene::SetStreamingJointOrientMode(int mode)
{
    (void)mode;
}

void CommandStreamingScene::ExecuteJsonText(const QString& text)
{
    (void)text;
}

void CommandStreamingScene::SendUsageEvent(const QString& category, const QString& action)
{
    // Sent as if the application were active, but never past the user's choice on usage data.
    command::CommandImpl::SendUsageEvent(category, action, true, false);
}

int CommandStreamingScene::GetStreamingFPS()
{
    return ReadSetting(command::Scene::GetDefaultStreamingSettings(), "StreamingFPS", 15);
}

bool CommandStreamingScene::GetStreamInactive()
{
    return ReadSetting(command::Scene::GetDefaultStreamingSettings(), "StreamInactive", false);
}

bool CommandStreamingScene::GetSendInactive()
{
    return ReadSetting(command::Scene::GetDefaultStreamingSettings(), "SendInactive", true);
}

int CommandStreamingScene::GetJointOrientMode()
{
    // The fallback's type picks the type that is read, here the enumeration; the cast to int comes
    // after.
    return static_cast<int>(ReadSetting(
        command::Scene::GetDefaultStreamingSettings(), "JointOrientMode", scene::StreamingJointOrientMode::Keep));
}

double CommandStreamingScene::GetFbxImportScaling()
{
    // The fallback must stay a double: with a plain 1, the template would read the scaling as an
    // int.
    return ReadSetting(command::Scene::GetDefaultFbxOptionsSettings(), "FbxImportScaling", 1.0);
}

} // namespace velk::importexport
