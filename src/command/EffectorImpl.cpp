#include "command/EffectorImpl.h"

#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGJoint.h"

#include <QString>

namespace velk::command {

namespace effectorworkers {

namespace EffTypes = scene::NodeTypes;

void Warn(const char* error, const char* solution)
{
    gLogger.Report(QString::fromUtf8(error), QString::fromUtf8(solution), Logger::Warning);
}

// The effector's attached joint node, or null after a Warning: uuids from files, scripts and peers reach
// these workers, so a bad one must not stop the program.
scenegraph::SGJoint* AttachedJointOrWarn(const std::string& uuid)
{
    auto* joint = dynamic_cast<scenegraph::SGJoint*>(
        attributes::Graph()->GetNode(EffTypes::Joint, EffectorImpl::GetAttachedJoint(uuid)));
    if (joint == nullptr) {
        Warn("Cannot retrieve joint from SG", "Please try again with an effector attached to a joint.");
    }
    return joint;
}

bool IsValidPinningMode(int mode)
{
    return static_cast<unsigned>(mode) <= static_cast<unsigned>(scene::PinningMode::TR);
}

// The first curve whose `output` feeds the node's `input`, its keys appended in element order.
void AppendCurveKeys(const std::string& node, const char* input, const char* output, std::vector<std::string>& keys)
{
    const std::vector<std::string> curves = attributes::Graph()->GetConnectedNodes(node, input, output);
    if (curves.empty()) {
        return;
    }
    for (const std::string& element : attributes::Graph()->GetConnectedArrayElements(curves.front(), "ControlPoints")) {
        scenegraph::SGBaseAttribute* attribute = attributes::Graph()->GetAttribute(element);
        auto* typed = dynamic_cast<scenegraph::SGAttribute<std::string>*>(attribute);
        if (typed != nullptr && typed->GetSource() != nullptr) {
            keys.push_back(typed->GetValue());
        }
    }
}

} // namespace effectorworkers

bool EffectorImpl::IsEffector(const std::string& uuid)
{
    const int type = NodeImpl::GetTypeId(uuid);
    return type == effectorworkers::EffTypes::NumIKEffector || type == effectorworkers::EffTypes::SmartFoot;
}

std::string EffectorImpl::GetAttachedJoint(const std::string& uuid)
{
    if (!IsEffector(uuid)) {
        return std::string();
    }
    return attributes::Read(uuid, "AttachedJoint", std::string());
}

int EffectorImpl::GetPinningMode(const std::string& uuid)
{
    return static_cast<int>(attributes::Read(uuid, "PinningMode", scene::PinningMode::TR));
}

int EffectorImpl::GetUpInfluence(const std::string& uuid)
{
    return IsEffector(uuid) ? attributes::Read(uuid, "UpInfluence", -1) : -1;
}

int EffectorImpl::SetPinningMode(const std::string& uuid, int pinningMode, CommandStatus& status)
{
    if (!IsEffector(uuid)) {
        effectorworkers::Warn("Cannot set pinning mode", "Please try again with an existing effector.");
        return GetPinningMode(uuid);
    }
    const int current = GetPinningMode(uuid);
    if (pinningMode == current) {
        status = status::Unchanged;
        return current;
    }
    if (!effectorworkers::IsValidPinningMode(pinningMode)) {
        effectorworkers::Warn("Pinning mode is not valid", "Please use a valid pinning mode");
        status = status::Rejected;
        return current;
    }
    attributes::Write(uuid, "PinningMode", static_cast<scene::PinningMode>(pinningMode));
    status = status::Changed;
    return pinningMode;
}

int EffectorImpl::SetPriority(const std::string& uuid, int priority, CommandStatus& status)
{
    if (!IsEffector(uuid)) {
        effectorworkers::Warn("Cannot set priority", "Please try again with an existing effector.");
        return 0;
    }
    const int current = attributes::Read(uuid, "Priority", 0);
    if (priority == current) {
        status = status::Unchanged;
        return current;
    }
    if (priority < 0) {
        effectorworkers::Warn("Cannot set negative priority", "Please try again with a positive priority");
        status = status::Rejected;
        return current;
    }
    attributes::Write(uuid, "Priority", priority);
    status = status::Changed;
    return priority;
}

int EffectorImpl::SetUpInfluence(const std::string& uuid, int value, CommandStatus& status)
{
    scenegraph::SGJoint* joint = effectorworkers::AttachedJointOrWarn(uuid);
    if (joint == nullptr) {
        return GetUpInfluence(uuid);
    }
    return JointImpl::WriteUpInfluenceWithinDepth(uuid, GetUpInfluence(uuid), value, joint->GetDepth(), status);
}

int EffectorImpl::IncreaseUpInfluence(const std::string& uuid, CommandStatus& status)
{
    return SetUpInfluence(uuid, GetUpInfluence(uuid) + 1, status);
}

int EffectorImpl::DecreaseUpInfluence(const std::string& uuid, CommandStatus& status)
{
    return SetUpInfluence(uuid, GetUpInfluence(uuid) - 1, status);
}

int EffectorImpl::SetUpInfluenceToFirstBranch(const std::string& uuid, CommandStatus& status)
{
    scenegraph::SGJoint* joint = effectorworkers::AttachedJointOrWarn(uuid);
    if (joint == nullptr) {
        return GetUpInfluence(uuid);
    }
    const int target = joint->GetMaxUpInfluence() - 1;
    if (GetUpInfluence(uuid) == target) {
        status = status::Unchanged;
        return target;
    }
    return SetUpInfluence(uuid, target, status);
}

int EffectorImpl::SetUpInfluenceToRoot(const std::string& uuid, CommandStatus& status)
{
    scenegraph::SGJoint* joint = effectorworkers::AttachedJointOrWarn(uuid);
    if (joint == nullptr) {
        return GetUpInfluence(uuid);
    }
    const int target = joint->GetDepth();
    if (GetUpInfluence(uuid) == target) {
        status = status::Unchanged;
        return target;
    }
    return SetUpInfluence(uuid, target, status);
}

void EffectorImpl::SetPinningModeSelectedEffectors(int pinningMode, CommandStatus& status)
{
    status = status::NothingDone;
    if (!effectorworkers::IsValidPinningMode(pinningMode)) {
        effectorworkers::Warn("Pinning mode is not valid", "Please use a valid pinning mode");
        return;
    }
    const std::vector<std::string> effectors = SceneImpl::GetSelectedNodes(effectorworkers::EffTypes::NumIKEffector);
    if (effectors.empty()) {
        effectorworkers::Warn("No effectors currently selected", "Please select effectors");
        return;
    }
    for (const std::string& effector : effectors) {
        CommandStatus own = status::NothingDone;
        SetPinningMode(effector, pinningMode, own);
        if (own == status::Changed) {
            status = status::Changed;
        }
    }
}

void EffectorImpl::SnapSelectedNumIKEffectorsToJoint(CommandStatus& status)
{
    status = status::NothingDone;
    for (const std::string& effector : SceneImpl::GetSelectedNodes(effectorworkers::EffTypes::NumIKEffector)) {
        const std::string joint = GetAttachedJoint(effector);
        const std::vector<std::string> targets
            = attributes::Graph()->GetConnectedNodes(effector, "ParentTransform", "WorldTransform");
        if (!JointImpl::IsJoint(joint) || targets.size() != 1) {
            effectorworkers::Warn("Cannot snap effector to its joint",
                "Please check that the effector is attached to a joint and carried by one transform.");
            continue;
        }
        const maths::Real3 position = NodeImpl::GetWorldPosition(joint);
        const maths::QuatExpMap rotation = NodeImpl::GetRotation(joint, 0);
        NodeImpl::SetTranslation(targets.front(), position, 0, status);
        NodeImpl::SetRotation(targets.front(), rotation, 0, status);
    }
}

std::vector<std::string> EffectorImpl::GetKeys(const std::string& uuid)
{
    std::vector<std::string> keys;
    const std::string target = NodeImpl::GetUpstreamTransformNode(uuid);
    if (!target.empty()) {
        effectorworkers::AppendCurveKeys(target, "LocalTranslation", "CurrentT", keys);
        effectorworkers::AppendCurveKeys(target, "LocalRotation", "CurrentR", keys);
    }
    effectorworkers::AppendCurveKeys(uuid, "PinningMode", "CurrentInt", keys);
    return keys;
}

const std::vector<std::string>& EffectorImpl::GetKeyableAttributes()
{
    static const std::vector<std::string> attributes { "LocalTranslation", "LocalRotation", "PinningMode" };
    return attributes;
}

} // namespace velk::command
