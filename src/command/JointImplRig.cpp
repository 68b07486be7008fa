/*
 * Builds effectors and smart feet on the selected joints and edits how far a joint's influence
 * reaches up and down its chain. Both attach functions finish their checks before creating the
 * first node, so a refusal leaves the graph as it was. After that they create and connect the
 * nodes, have the IK managers allocated, select the result and pass it to the renderer, in that
 * order. The influence edits end in SetUpInfluence or SetDownInfluence, which handle range errors
 * differently: the up side clamps, the down side refuses. Both return 0 and leave the status alone
 * for a uuid that names no joint, so the caller must set the status beforehand.
 */
#include "command/JointImpl.h"

#include "command/CommandImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/PreferredBends.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGJoint.h"

#include <QString>

namespace velk::command {

namespace jointrig {

namespace RigTypes = scene::NodeTypes;

// Null both for an unknown uuid and for a node that is not a joint, so callers need a single test.
scenegraph::SGJoint* JointNode(const std::string& uuid)
{
    return dynamic_cast<scenegraph::SGJoint*>(attributes::Graph()->GetNode(RigTypes::Joint, uuid));
}

// Uuids from files, scripts and peers reach these workers too: a Warning instead of the fatal check.
scenegraph::SGJoint* JointOrWarn(const std::string& uuid)
{
    scenegraph::SGJoint* joint = JointNode(uuid);
    if (joint == nullptr) {
        gLogger.Report(QStringLiteral("Cannot retrieve joint from SG"),
            QStringLiteral("Please try again with the uuid of an existing joint."), Logger::Warning);
    }
    return joint;
}

void Warn(const char* error, const char* solution)
{
    gLogger.Report(QString::fromUtf8(error), QString::fromUtf8(solution), Logger::Warning);
}

// The joint's one IK manager, "" after reporting why there is none to use.
std::string ManagerOf(const std::string& joint)
{
    // The manager is found through the graph, as the node whose "ControlledJoints" input the joint
    // feeds. None at all is a Warning and several are an Error, but both give "", so the attach
    // functions have one case to refuse.
    const std::vector<std::string> managers = attributes::Graph()->GetConnectedNodes(joint, "Self", "ControlledJoints");
    if (managers.empty()) {
        gLogger.Report(QStringLiteral("No IK Manager found in the scene"),
            QStringLiteral("Please, load a character first."), Logger::Warning);
        return std::string();
    }
    if (managers.size() > 1) {
        gLogger.Report(
            QStringLiteral("More than 1 NumIK Manager in the scene"), gLogger.InternalErrorSolution, Logger::Error);
        return std::string();
    }
    return managers.front();
}

maths::Matrix4x4 TranslationMatrix(const maths::Real3& translation)
{
    maths::Matrix4x4 matrix;
    matrix.SetTranslation(translation);
    return matrix;
}

bool IsSketchBrush()
{
    // Falls back to the selection brush when the setting cannot be read, which counts as not
    // sketching.
    const auto brush = attributes::Read(SceneImpl::GetDefaultToolSettings(), "Brush", scene::Brush::Selection);
    return brush == scene::Brush::Sketch || brush == scene::Brush::PlanarSketch;
}

// An effector below a straight knee or elbow that keeps no side pulls a limb the solve may bend either way: the user
// hears how to give it one.
void WarnOfStraightLimbAbove(const std::string& joint)
{
    // The joint that bends is the parent of the one the effector sits on: for an ankle, the knee.
    // A root has no parent and gets no warning.
    const std::string limb = JointImpl::GetParent(joint);
    if (limb.empty() || !PreferredBends::IsStraightWithoutSide(limb)) {
        return;
    }
    gLogger.Report(QString::fromStdString(NodeImpl::GetName(limb))
            + QStringLiteral(" is straight and has no preferred bend: the IK may bend it either way."),
        QStringLiteral("Please bend it a little the way it bends, select it and choose \"Set current as Preferred\" "
                       "in the IK Settings."),
        Logger::Warning);
}

// The ending of a pivot's node name, and the smart foot input that its transform feeds.
struct PivotSpec {
    const char* suffix;
    const char* input;
};

// The order heel, ball, toe must match the offsets array in AttachSmartFoot, which is read with
// the same index.
constexpr PivotSpec kPivots[] = {
    { "_HeelPivot", "HeelPivotTransform" },
    { "_BallPivot", "BallPivotTransform" },
    { "_ToePivot", "ToePivotTransform" },
};

} // namespace jointrig

std::vector<std::string> JointImpl::AttachNumIKEffector(CommandStatus& status)
{
    status = status::NothingDone;
    const std::vector<std::string> joints = SceneImpl::GetSelectedNodes(jointrig::RigTypes::Joint);
    std::vector<std::string> managers;
    // A first pass over all the joints, before anything is created: if the third of three joints
    // has no usable manager, the first two get no effector either. It also fills managers so that
    // managers[i] belongs to joints[i].
    for (const std::string& joint : joints) {
        managers.push_back(jointrig::ManagerOf(joint));
        if (managers.back().empty()) {
            status = status::Rejected;
            return {};
        }
    }
    scenegraph::SceneGraph* graph = attributes::Graph();
    std::vector<std::string> effectors;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const std::string& joint = joints[i];
        const std::string effector
            = graph->CreateNode(jointrig::RigTypes::NumIKEffector, NodeImpl::GetName(joint) + "_NumIKEffector");
        graph->Connect(joint, "Self", effector, "AttachedJoint");
        // Copied as a value and not connected, so this is just a starting point: a later change on
        // the joint does not reach the effector through it.
        attributes::Write(effector, "UpInfluence", attributes::Read(joint, "EffectiveUpInfluence", 0));
        graph->Connect(effector, "Self", managers[i], "Effectors");
        const std::string target = graph->CreateNode(jointrig::RigTypes::Transform, "PositionEffectorTransform");
        // The target transform acts as the effector's parent, so moving the target moves the
        // effector with it.
        graph->Connect(target, "WorldTransform", effector, "ParentTransform");
        graph->Connect(target, "WorldRotation", effector, "ParentRotation");
        // The target is given no parent here, so its local space is the world, and the joint's
        // world position can be written as its local translation.
        attributes::Write(target, "LocalTranslation", GetWorldTransform(joint).GetTranslation());
        // The joint's own turn in the world, which its world transform holds scaled when a node above it is.
        attributes::Write(target, "LocalRotation", attributes::Read(joint, "WorldRotation", maths::QuatExpMap()));
        effectors.push_back(effector);
        jointrig::WarnOfStraightLimbAbove(joint);
    }
    // Nothing was selected: the status is still NothingDone, and the current selection stays.
    if (effectors.empty()) {
        return effectors;
    }
    // Done once, after the loop, when the effectors are all connected to their managers.
    SceneImpl::AllocateNumIKManagers();
    SceneImpl::SelectByUuids(effectors, true, false);
    CommandImpl::AddNodesToRenderer(effectors);
    status = status::Changed;
    return effectors;
}

std::string JointImpl::AttachSmartFoot(CommandStatus& status)
{
    status = status::NothingDone;
    const std::vector<std::string> joints = SceneImpl::GetSelectedNodes(jointrig::RigTypes::Joint);
    // The selection order carries the meaning, ankle first and ball second, so exactly two joints
    // are needed.
    if (joints.size() != 2) {
        jointrig::Warn("Cannot create smart foot control.", "Please select ankle and foot ball first, then try again");
        status = status::Rejected;
        return std::string();
    }
    const std::string& ankle = joints[0];
    const std::string& ball = joints[1];
    // Catches a selection made in reverse order: an ankle at depth 4 with a ball at depth 5
    // passes, 5 with 4 is refused.
    if (GetDepth(ball) < GetDepth(ankle)) {
        jointrig::Warn("Cannot create smart foot control because ankle is deeper than ball.",
            "Please select ankle and foot ball, then try again");
        status = status::Rejected;
        return std::string();
    }
    // The manager is looked up for the ankle alone, and the foot is connected to that one at the
    // end.
    const std::string manager = jointrig::ManagerOf(ankle);
    if (manager.empty()) {
        status = status::Rejected;
        return std::string();
    }
    scenegraph::SceneGraph* graph = attributes::Graph();
    const std::string name = NodeImpl::GetName(ankle);
    const std::string foot = graph->CreateNode(jointrig::RigTypes::SmartFoot, name + "_SmartFoot");
    graph->Connect(ankle, "Self", foot, "AttachedJoint");
    // The ankle is linked by a connection, whereas the ball is stored as a uuid value.
    attributes::Write(foot, "AttachedBall", ball);
    // Must be read before the connection below, from which point the foot's output drives the
    // ball's local rotation.
    attributes::Write(foot, "BallInitialLocalRotation", GetLocalRotation(ball));
    graph->Connect(foot, "BallLocalRotationOut", ball, "LocalRotation");
    // The landed smart foot has no input for the ball's parent frame: BallInitPT carries it instead.

    const std::string carrier = graph->CreateNode(jointrig::RigTypes::Transform, "SmartFootTransform");
    // The carrier is the foot's parent frame, as the target transform is for an effector: moving
    // the carrier moves the whole foot.
    graph->Connect(carrier, "WorldTransform", foot, "ParentTransform");
    graph->Connect(carrier, "WorldRotation", foot, "ParentRotation");
    const maths::Matrix4x4 ankleWorld = GetWorldTransform(ankle);
    maths::Real3 ground = ankleWorld.GetTranslation();
    // Drops the ankle's position to height zero: an ankle at (0.1, 0.09, 0.2) puts the carrier at
    // (0.1, 0, 0.2).
    ground.y = 0.0;
    attributes::Write(carrier, "LocalTranslation", ground);
    // The carrier starts with the identity rotation and does not take over the ankle's turn, which
    // is why toFoot below needs the translation alone.
    attributes::Write(carrier, "LocalRotation", maths::QuatExpMap());
    // Takes world transforms into the foot's frame, whose origin is the ground point. The ankle at
    // (0.1, 0.09, 0.2) becomes (0, 0.09, 0). The four initial transforms written below share this
    // frame and would disagree with the pivots if one were left in world space.
    const maths::Matrix4x4 toFoot = jointrig::TranslationMatrix(ground).InverseRigid();
    attributes::Write(foot, "AnkleInitialTransform", ankleWorld * toFoot);
    attributes::Write(foot, "AnkleInitPT", GetParentTransform(ankle) * toFoot);
    attributes::Write(foot, "BallInitialTransform", GetWorldTransform(ball) * toFoot);
    attributes::Write(foot, "BallInitPT", GetParentTransform(ball) * toFoot);

    // One offset for each entry of kPivots, in the foot's frame. The heel and toe lie at fixed
    // distances along z, 0.1 on the negative side and 0.3 on the positive, whatever the size of
    // the character; the ball pivot sits where the ball joint is.
    const maths::Real3 offsets[] = {
        maths::Real3(0.0, 0.0, -0.1),
        (GetWorldTransform(ball) * toFoot).GetTranslation(),
        maths::Real3(0.0, 0.0, 0.3),
    };
    // Makes two nodes per pivot, for example "Ankle_HeelPivot" and "Ankle_HeelPivotTransform" for
    // an ankle named "Ankle". The transform holds the editable offset and the pivot follows it.
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string pivotName = name + jointrig::kPivots[k].suffix;
        const std::string pivot = graph->CreateNode(jointrig::RigTypes::Pivot, pivotName);
        const std::string transform = graph->CreateNode(jointrig::RigTypes::Transform, pivotName + "Transform");
        graph->Connect(transform, "LocalTranslationOut", pivot, "LocalTranslation");
        graph->Connect(foot, "WorldTransform", pivot, "ParentTransform");
        // The foot is fed by the transform and not by the pivot: the pivot already depends on the
        // foot's world transform, so feeding it back would close a cycle. The transform has no
        // parent, so its world output is the offset itself.
        graph->Connect(transform, "WorldTransform", foot, jointrig::kPivots[k].input);
        attributes::Write(transform, "LocalTranslation", offsets[k]);
    }
    // As for an effector, a one-time copy of the influence in effect on the attached joint.
    attributes::Write(foot, "UpInfluence", attributes::Read(ankle, "EffectiveUpInfluence", 0));
    // Has to precede the allocation below, so that the manager already has the foot among its
    // effectors.
    graph->Connect(foot, "Self", manager, "Effectors");
    SceneImpl::AllocateNumIKManagers();
    SceneImpl::SelectByUuidAndUpdateInfluences(foot, true, false);
    CommandImpl::AddNodesToRenderer({ foot });
    jointrig::WarnOfStraightLimbAbove(ankle);
    status = status::Changed;
    return foot;
}

int JointImpl::GetUpInfluence(const std::string& uuid)
{
    return attributes::Read(uuid, "UpInfluence", 0);
}

int JointImpl::GetDownInfluence(const std::string& uuid)
{
    return attributes::Read(uuid, "DownInfluence", 0);
}

int JointImpl::SetUpInfluence(const std::string& uuid, int value, CommandStatus& status)
{
    scenegraph::SGJoint* joint = jointrig::JointOrWarn(uuid);
    if (joint == nullptr) {
        return 0;
    }
    // The depth is the number of ancestors, so the largest value that can be written reaches
    // exactly to the root.
    return WriteUpInfluenceWithinDepth(uuid, GetUpInfluence(uuid), value, joint->GetDepth(), status);
}

int JointImpl::WriteUpInfluenceWithinDepth(
    const std::string& uuid, int current, int value, int depth, CommandStatus& status)
{
    // Provisional: the branches below replace it when the value is equal, clamped or has no
    // effect.
    status = status::Changed;
    // Compared before clamping, so asking for the value already stored gives no Warning, even if
    // that value lies outside the range.
    if (value == current) {
        status = status::Unchanged;
        return current;
    }
    if (value < 0) {
        jointrig::Warn("Cannot set up influence as it is negative.", "Up influence has been clamped.");
        status = status::ClampedChanged;
        value = 0;
    }
    if (value > depth) {
        jointrig::Warn("Up influence exceeded attached joint depth", "Up influence has been clamped");
        status = status::ClampedChanged;
        value = depth;
    }
    // Compared again because clamping may have led back to the start. With depth 3, asking for 9
    // from a current 1 writes 3 as ClampedChanged, but asking for 4 from a current 3 clamps to 3
    // and ends here, with nothing written.
    if (value == current) {
        status = status::Rejected;
        return current;
    }
    attributes::Write(uuid, "UpInfluence", value);
    return value;
}

int JointImpl::IncreaseUpInfluence(const std::string& uuid, CommandStatus& status)
{
    // At the full depth the step up is clamped back to the current value, so it warns, reports
    // Rejected and returns the old influence. An unknown uuid reads as 0 here and is reported by
    // SetUpInfluence.
    return SetUpInfluence(uuid, GetUpInfluence(uuid) + 1, status);
}

int JointImpl::DecreaseUpInfluence(const std::string& uuid, CommandStatus& status)
{
    // At 0 the step asks for -1, which is clamped back to 0 and reported as Rejected.
    return SetUpInfluence(uuid, GetUpInfluence(uuid) - 1, status);
}

int JointImpl::SetDownInfluence(const std::string& uuid, int value, CommandStatus& status)
{
    scenegraph::SGJoint* joint = jointrig::JointOrWarn(uuid);
    if (joint == nullptr) {
        return 0;
    }
    const int current = GetDownInfluence(uuid);
    // Refused and not clamped, unlike the up influence: with a maximum of 4, asking for 4 is
    // accepted, while 5 leaves the current value in place. The range is tested before equality, so
    // a stored value outside it is refused as well.
    if (value > joint->GetMaxDownInfluence() || value < 0) {
        jointrig::Warn("Cannot set down influence as it is not in [0..jointDepth] range",
            "Please try again with an down influence in [0..jointDepth] range");
        status = status::Rejected;
        return current;
    }
    if (value == current) {
        status = status::Unchanged;
        return current;
    }
    attributes::Write(uuid, "DownInfluence", value);
    status = status::Changed;
    return value;
}

int JointImpl::IncreaseDownInfluence(const std::string& uuid, CommandStatus& status)
{
    // Tested before the joint is looked up, so during sketching an unknown uuid gets this Warning
    // and a result of 0 instead of the one about a missing joint.
    if (jointrig::IsSketchBrush()) {
        jointrig::Warn(
            "Cannot change down influence while sketching.", "Please, choose rotation or translation instead.");
        status = status::Unchanged;
        return GetDownInfluence(uuid);
    }
    return SetDownInfluence(uuid, GetDownInfluence(uuid) + 1, status);
}

int JointImpl::DecreaseDownInfluence(const std::string& uuid, CommandStatus& status)
{
    if (jointrig::IsSketchBrush()) {
        jointrig::Warn(
            "Cannot change down influence while sketching.", "Please, choose rotation or translation instead.");
        status = status::Unchanged;
        return GetDownInfluence(uuid);
    }
    // At 0 this asks for -1, which SetDownInfluence refuses with a Warning; the influence stays at
    // 0.
    return SetDownInfluence(uuid, GetDownInfluence(uuid) - 1, status);
}

int JointImpl::SetUpInfluenceToFirstBranch(const std::string& uuid, CommandStatus& status)
{
    scenegraph::SGJoint* joint = jointrig::JointOrWarn(uuid);
    if (joint == nullptr) {
        return 0;
    }
    // One less than the joint's maximum, so a maximum of 3 gives a target of 2. The target still
    // passes through SetUpInfluence and is held to [0, depth] there.
    const int target = joint->GetMaxUpInfluence() - 1;
    if (GetUpInfluence(uuid) == target) {
        status = status::Unchanged;
        return target;
    }
    return SetUpInfluence(uuid, target, status);
}

int JointImpl::SetUpInfluenceToRoot(const std::string& uuid, CommandStatus& status)
{
    scenegraph::SGJoint* joint = jointrig::JointOrWarn(uuid);
    if (joint == nullptr) {
        return 0;
    }
    // A joint with four ancestors has depth 4, and an influence of 4 reaches the topmost of them.
    // The target is the upper limit itself, so it is not clamped.
    const int target = joint->GetDepth();
    if (GetUpInfluence(uuid) == target) {
        status = status::Unchanged;
        return target;
    }
    return SetUpInfluence(uuid, target, status);
}

int JointImpl::SetDownInfluenceToTip(const std::string& uuid, CommandStatus& status)
{
    scenegraph::SGJoint* joint = jointrig::JointOrWarn(uuid);
    if (joint == nullptr) {
        return 0;
    }
    // The maximum is the highest value SetDownInfluence accepts, so it passes the upper limit; a
    // joint already at its maximum reports Unchanged.
    return SetDownInfluence(uuid, joint->GetMaxDownInfluence(), status);
}

int JointImpl::SetDownInfluenceToZero(const std::string& uuid, CommandStatus& status)
{
    // Leaves the lookup of the joint and its Warning to SetDownInfluence. The sketch brush test of
    // the two step functions does not apply here or in SetDownInfluenceToTip.
    return SetDownInfluence(uuid, 0, status);
}

} // namespace velk::command
