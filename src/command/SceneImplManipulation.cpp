/*
 * Carries out interactive drags of scene nodes, either through the IK solver or by writing
 * rotations directly. An IK drag pins temporary effectors to the selected joints, hands them the
 * selection while the drag lasts, then removes them and gives the selection back with the solved
 * pose kept. A direct rotation turns the given nodes step by step and gathers messages about
 * joints that resist. Both share one state object, filled from the start of a drag and emptied at
 * its end, so starts and ends have to pair up. A few small scene queries and the joint reset sit
 * beside them.
 */
#include "command/CommandState.h"
#include "command/SceneImpl.h"

#include "command/CheckedMutex.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/PreferredBends.h"
#include "command/SketchImpl.h"
#include "command/logger/Logger.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "numik/Effector.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNumIKEffector.h"
#include "scenegraph/SGNumIKManager.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace velk::command {

namespace dragworkers {

// The drag in progress, from its start to its end; guarded by the scene mutex.
struct DragState {
    // Empty when the default selection group was inactive at the start. Otherwise the start
    // compares each joint with it to find the effector that takes over as leader, and the end
    // writes it back.
    std::string startLeader;
    // Joints that got a dragged effector, in the order of the first entries of temporaryEffectors.
    // Refused or skipped joints are not in it, so the end does not reselect them.
    std::vector<std::string> manipulatedJoints;
    // The dragged effectors first, then the holding ones.
    std::vector<std::string> temporaryEffectors;
    // The joints a direct rotation of this drag could not turn as far as it asked, told once.
    std::set<std::string> unturned;
    // The preferred rotation each joint had when this drag first turned it: the release tells what the moves did to
    // its side together.
    std::map<std::string, maths::QuatExpMap> preferredBefore;
};

// One drag at a time: there is a single state for the whole scene, and a filled temporaryEffectors
// list is what marks an IK drag as open.
DragState gDrag;

bool IsDefaultGroupActive()
{
    return attributes::Read(SceneImpl::GetDefaultNodesSelectionGroup(), "Active", true);
}

scene::Brush ToolBrush()
{
    return attributes::Read(SceneImpl::GetDefaultToolSettings(), "Brush", scene::Brush::Sketch);
}

void SetLeader(const std::string& leader)
{
    attributes::Write(SceneImpl::GetDefaultNodesSelectionGroup(), "Leader", leader);
}

// The carrier of a temporary effector: the node whose world transform is the effector's parent.
std::string CarrierOf(const std::string& effector)
{
    // The link is looked up from the effector's side, so this has to run while the effector still
    // exists. No carrier, or more than one, gives an empty string, and the caller then deletes
    // none.
    const std::vector<std::string> carriers
        = attributes::Graph()->GetConnectedNodes(effector, "ParentTransform", "WorldTransform");
    return carriers.size() == 1 ? carriers.front() : std::string();
}

// Temporary nodes made so far by a start, removed again when the start is abandoned.
struct MadeNodes {
    std::vector<std::string> effectors;
    std::vector<std::string> carriers;
};

// Dragged effectors are made with priority 0 and the ones that hold descendants with priority 1.
std::string MakeEffector(int priority, scene::PinningMode pinning, int upInfluence, MadeNodes& made)
{
    const std::string effector
        = attributes::Graph()->CreateTEMPNode(scene::NodeTypes::NumIKEffector, "TempNumIKEffector");
    // Recorded as soon as the node exists, so that a failure in any later step of the start still
    // finds it for removal.
    made.effectors.push_back(effector);
    attributes::Write(effector, "Priority", priority);
    attributes::Write(effector, "PinningMode", pinning);
    attributes::Write(effector, "UpInfluence", upInfluence);
    return effector;
}

// Wires the effector to its joint and to the joint's IK manager and places a carrier on the joint; false,
// with the trace or the Warning, when the joint is gone or is not under exactly one manager.
bool AttachToJoint(const std::string& joint, const std::string& effector, MadeNodes& made)
{
    if (!attributes::Graph()->NodeExists(joint)) {
        std::cout << "ERROR: unable to retrieve joint to attach effector\n";
        return false;
    }
    attributes::Graph()->Connect(joint, "Self", effector, "AttachedJoint");
    const std::vector<std::string> managers = attributes::Graph()->GetConnectedNodes(joint, "Self", "ControlledJoints");
    // Past this test there is exactly one manager, which is what makes front() valid below. The
    // effector is already tied to the joint when this fails, so the caller has to abandon the
    // whole start.
    if (managers.size() != 1) {
        gLogger.Report(QString::fromStdString(NodeImpl::GetName(joint) + " is connected to more than 1 NumIKManager."),
            QStringLiteral("Sorry, this is a bug. Please help us by reporting it."), Logger::Warning);
        return false;
    }
    attributes::Graph()->Connect(effector, "Self", managers.front(), "Effectors");
    const std::string carrier
        = attributes::Graph()->CreateTEMPNode(scene::NodeTypes::Transform, "PositionEffectorTransform");
    made.carriers.push_back(carrier);
    attributes::Graph()->Connect(carrier, "WorldTransform", effector, "ParentTransform");
    attributes::Graph()->Connect(carrier, "WorldRotation", effector, "ParentRotation");
    // The carrier takes the joint's own local values and parent transform, with the joint's centre
    // added to the translation. These are written as values, not connected, so the carrier is a
    // separate target: it does not follow the joint when the solve moves it, and moving it is what
    // pulls the joint.
    attributes::Write(carrier, "LocalTranslation", JointImpl::GetLocalTranslation(joint) + JointImpl::GetCenter(joint));
    attributes::Write(carrier, "LocalRotation", JointImpl::GetLocalRotation(joint));
    attributes::Write(carrier, "ParentTransform", JointImpl::GetParentTransform(joint));
    return true;
}

void DeleteTemporary(const std::vector<std::string>& effectors, const std::vector<std::string>& carriers)
{
    for (const std::string& effector : effectors) {
        attributes::Graph()->DeleteTEMPNode(effector);
    }
    for (const std::string& carrier : carriers) {
        attributes::Graph()->DeleteTEMPNode(carrier);
    }
}

// A start that cannot finish leaves nothing pinned in the rig: the solver would keep pulling the joints to
// effectors nobody can see or remove.
void AbandonStart(const MadeNodes& made)
{
    DeleteTemporary(made.effectors, made.carriers);
    // Runs after the deletion, so that the managers are allocated for the effectors that remain.
    SceneImpl::AllocateNumIKManagers();
    gDrag.manipulatedJoints.clear();
    gDrag.temporaryEffectors.clear();
}

// A root joint is dragged by translation only when an effector already pulls it.
bool SkipRootForTranslation(const std::string& joint, bool translating)
{
    // Rotation never skips a joint here. Both loops of StartNodesManipulation ask this same
    // question, so a root passed over when effectors are made also keeps its place in the
    // selection.
    return translating && !JointImpl::HasParent(joint) && !attributes::Read(joint, "UpInfluencedByEffector", false);
}

// The drag's effectors go with its end: the pose they left, solved to the last move, stays in the joints they
// moved, and the frame's solve goes on from it without them.
void KeepDraggedPose(const std::vector<std::string>& effectors)
{
    // Grouped by manager so that each one is told once, with all its dragged effectors together.
    std::map<scenegraph::SGNumIKManager*, std::vector<const numik::Effector*>> byManager;
    for (const std::string& uuid : effectors) {
        auto* node = dynamic_cast<scenegraph::SGNumIKEffector*>(attributes::Graph()->GetNode(uuid));
        if (node == nullptr) {
            continue;
        }
        // One effector node stands for two solver effectors, and both have to be handed over.
        const auto solverEffectors = node->GetEffectors();
        for (const numik::Effector* effector : { static_cast<const numik::Effector*>(solverEffectors.first),
                 static_cast<const numik::Effector*>(solverEffectors.second) }) {
            const numik::IKManager* solver = effector->GetManager();
            // The solver effector knows its solver but not the scene node that owns it, so the
            // node is found by comparing solver pointers.
            for (const std::string& manager : attributes::Graph()->GetNodesOfType(scene::NodeTypes::NumIKManager)) {
                auto* managerNode = dynamic_cast<scenegraph::SGNumIKManager*>(attributes::Graph()->GetNode(manager));
                if (managerNode != nullptr && managerNode->GetIKManager() == solver) {
                    byManager[managerNode].push_back(effector);
                }
            }
        }
    }
    for (auto& [manager, dragged] : byManager) {
        // The last move's solve, which the view may not have drawn yet.
        attributes::Read(manager->GetUuid(), "ForceUpdate", true);
        // Has to follow the read above, or the pose kept would be the one from before the last
        // move.
        manager->KeepDraggedPose(dragged);
    }
}

// The angle (radians) a joint's shown rotation turned between two world transforms: as far as the axis it turned
// most.
double TurnedAngle(const maths::Matrix4x4& before, const maths::Matrix4x4& after)
{
    // An axis along the rotation does not move, hence the largest of the three: a quarter turn
    // about X gives 0 for the X row and pi/2 for the other two. About a slanted axis the result is
    // less than the true angle; a small turn about (1,1,1) reads as about 0.82 of it.
    double largest = 0.0;
    for (unsigned row = 0; row < 3; ++row) {
        maths::Real3 a = before.GetRotationMatrix().GetRow(row);
        maths::Real3 b = after.GetRotationMatrix().GetRow(row);
        if (a.Normalize() && b.Normalize()) {
            // Rounding can put the dot product of two unit vectors just above 1 or below -1, where
            // acos has no value; the clamp keeps it in range.
            largest = std::max(largest, std::acos(std::clamp(a.Dot(b), -1.0, 1.0)));
        }
    }
    return largest;
}

// The direct rotation under the scene mutex; `unturned` receives what to tell of the joints that turned less than
// half the step, once a drag: their joint type or limits held them.
std::string RotateNodes(
    const std::vector<std::string>& nodes, double deltaX, double deltaY, std::vector<SceneImpl::UserWords>& unturned)
{
    using Gate = SceneImpl::Gate;
    // Held for the whole step, since the question to the gate, the graph writes and gDrag all have
    // to agree. Messages are therefore collected for the caller and not reported from here.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    if (SceneImpl::Ask({ Gate::Purpose::GestureStep, Gate::Gesture::NodeDrag }).Refused()) {
        return "false";
    }
    const double sensitivity = attributes::Read(SceneImpl::GetDefaultDisplaySettings(), "GizmosSensitivity", 10.0);
    const auto mode
        = attributes::Read(SceneImpl::GetDefaultToolSettings(), "ManipulationMode", scene::ManipulationMode::None);
    static const maths::Real3 kAxes[] = { { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, { 0.0, 0.0, 1.0 } };
    // Modes 1, 2 and 3 become the indices 0, 1 and 2 of the X, Y and Z axes. Any other mode turns
    // nothing and answers "false".
    const int axis = static_cast<int>(mode) - 1;
    if (axis < 0 || axis > 2) {
        return "false";
    }
    // Right and up movements of the deltas work against each other by sign: deltaX adds and deltaY
    // subtracts. At a sensitivity of 10, a deltaX of 4 with no deltaY gives 4 * 0.25 = 1 degree,
    // about 0.01745 radians; 4 and 4 cancel out to no turn.
    const double angle = (deltaX * sensitivity / 10.0 - deltaY * sensitivity / 10.0) * maths::Pi / 180.0 * 0.25;
    const maths::QuatExpMap step(kAxes[axis] * angle);
    for (const std::string& node : nodes) {
        const bool joint = NodeImpl::GetTypeId(node) == scene::NodeTypes::Joint;
        // Turned from where the view shows it, which stays in the rest of the pose the IK holds.
        if (joint) {
            JointImpl::KeepShownPoseAround(node);
        }
        const maths::Matrix4x4 space = NodeImpl::GetSpaceTransform(node);
        const maths::Matrix4x4 parent = attributes::Read(node, "ParentTransform", maths::Matrix4x4());
        // The step is expressed in the node's manipulation space. The rotation of that space takes
        // it to the world, and the transposed parent rotation, which is its inverse, takes it into
        // the parent's frame, where LocalRotation is expressed.
        maths::QuatExpMap turn = step * space.GetRotationMatrix();
        turn *= parent.GetRotationMatrix().Transposed();
        // Taken before the write, so that the turn really obtained can be measured against the one
        // asked for.
        const maths::Matrix4x4 shown = joint ? JointImpl::GetWorldTransform(node) : maths::Matrix4x4();
        attributes::Write(node, "LocalRotation", turn * attributes::Read(node, "LocalRotation", maths::QuatExpMap()));
        if (joint) {
            // emplace leaves an existing entry alone, so from the second step on this still yields
            // the rotation from the joint's first step. The preferred rotation has to be read
            // before FollowRotation runs, as that call may change it.
            const auto before
                = gDrag.preferredBefore.emplace(node, attributes::Read(node, "PreferredRotation", maths::QuatExpMap()));
            PreferredBends::FollowRotation(node, PreferredBends::Turn::ByDrag, before.first->second);
            // Half the step leaves room for TurnedAngle reading low on slanted axes, so a joint
            // that turned fully is not reported. A zero step never reports, as 0 is not less than
            // 0. The insert comes second, so a joint is marked as told only when it was really
            // held back.
            if (TurnedAngle(shown, JointImpl::GetWorldTransform(node)) < 0.5 * std::fabs(angle)
                && gDrag.unturned.insert(node).second) {
                const std::string name = NodeImpl::GetName(node);
                static const char* const kAxisNames[] = { "X", "Y", "Z" };
                unturned.push_back({ name + " does not turn about " + kAxisNames[axis]
                        + " as far as the ring asks: its joint type or its limits hold it.",
                    "Turn it on another ring, or change its anatomical type or limits in its properties." });
            }
        }
        // A carrier follows its joint, which the solve may have moved, so that it turns about the joint.
        const std::vector<std::string> fed
            = attributes::Graph()->GetConnectedNodes(node, "WorldTransform", "ParentTransform");
        // A node that feeds its world transform to exactly one IK effector is taken for a carrier;
        // other nodes keep their translation.
        if (fed.size() == 1 && NodeImpl::GetTypeId(fed.front()) == scene::NodeTypes::NumIKEffector) {
            const std::string joint = attributes::Read(fed.front(), "AttachedJoint", std::string());
            const maths::Matrix4x4 jointWorld = JointImpl::GetWorldTransform(joint);
            // World times the inverse of the parent gives the joint's place in the carrier's
            // parent frame. Only the translation is taken, so the rotation just written stays.
            attributes::Write(node, "LocalTranslation", (jointWorld * parent.InverseRigid()).GetTranslation());
        }
    }
    return "true";
}

} // namespace dragworkers

bool SceneImpl::IsNodeDragOpen()
{
    // A direct rotation makes no temporary effectors, so it does not count as open here.
    return !dragworkers::gDrag.temporaryEffectors.empty();
}

// Works in two passes: first every effector is made and attached, then the selection is moved over
// to them. A failure in the first pass removes everything made for all joints, and the selection
// has not been touched yet.
void SceneImpl::StartNodesManipulation()
{
    dragworkers::gDrag.manipulatedJoints.clear();
    const bool groupActive = dragworkers::IsDefaultGroupActive();
    dragworkers::gDrag.startLeader = groupActive ? GetDefaultSelectedNodesLeader() : std::string();
    const scene::Brush brush = dragworkers::ToolBrush();
    // With other brushes no effector is made, but the leader is already recorded, so the end can
    // still write it back.
    if (brush != scene::Brush::TranslateIK && brush != scene::Brush::RotateIK) {
        return;
    }
    const bool translating = brush == scene::Brush::TranslateIK;
    const scene::PinningMode pinning = translating ? scene::PinningMode::T : scene::PinningMode::R;
    const std::vector<std::string> joints = GetSelectedNodes(scene::NodeTypes::Joint);
    if (joints.empty()) {
        return;
    }
    dragworkers::MadeNodes made;
    std::vector<std::string> dragged;
    std::vector<std::string> holding;
    std::string leaderEffector;
    for (const std::string& joint : joints) {
        if (dragworkers::SkipRootForTranslation(joint, translating)) {
            continue;
        }
        const int upInfluence = attributes::Read(joint, "EffectiveUpInfluence", 0);
        // A refused joint is only left out, with a Warning; the drag goes on with the others. A
        // joint without a parent is not refused here, as the root test above has already let it
        // through.
        if (translating && upInfluence < 1 && attributes::Read(joint, "AnatomicalType", 0) != 7
            && JointImpl::HasParent(joint)) {
            gLogger.Report(
                QString::fromStdString(NodeImpl::GetName(joint) + " up influence is 0 so it cannot translate."),
                QStringLiteral("Please increase up influence."), Logger::Warning);
            continue;
        }
        const std::string effector = dragworkers::MakeEffector(0, pinning, upInfluence, made);
        // The selection will hold effectors instead of joints, so the leader's role has to pass to
        // the effector that stands for it.
        if (joint == dragworkers::gDrag.startLeader) {
            leaderEffector = effector;
        }
        if (!dragworkers::AttachToJoint(joint, effector, made)) {
            dragworkers::AbandonStart(made);
            return;
        }
        dragged.push_back(effector);
        dragworkers::gDrag.manipulatedJoints.push_back(joint);

        const int downInfluence = attributes::Read(joint, "EffectiveDownInfluence", 0);
        if (downInfluence <= 0) {
            continue;
        }
        const auto downPinning = attributes::Read(joint, "DownPinningMode", scene::PinningMode::TR);
        // The joints at the far end of the down influence are pinned where they are, so that the
        // drag bends the chain between instead of carrying it all along.
        for (const std::string& held : JointImpl::GetDescendantsAtDepth(joint, downInfluence)) {
            // Lets the holder's influence climb as high as that of the dragged joint. With an up
            // influence of 2 and a held joint 3 levels below, the reach is 3 + 2 = 5, which ends 2
            // levels above the dragged joint.
            const int reach = JointImpl::GetDistanceToAncestor(joint, held) + upInfluence;
            const std::string holder = dragworkers::MakeEffector(1, downPinning, reach, made);
            if (!dragworkers::AttachToJoint(held, holder, made)) {
                dragworkers::AbandonStart(made);
                return;
            }
            holding.push_back(holder);
        }
    }

    const std::string group = GetDefaultNodesSelectionGroup();
    for (const std::string& joint : joints) {
        if (dragworkers::SkipRootForTranslation(joint, translating)) {
            continue;
        }
        // An active group has its joints swapped for the dragged effectors. An inactive one keeps
        // its selection, and the effectors are passed through IkRoots instead. Holding effectors
        // go to neither, since the user does not move them.
        if (groupActive) {
            DeselectByUUID(joint);
            for (const std::string& effector : dragged) {
                SelectByUuid(effector, false, false);
            }
        } else {
            attributes::Write(group, "IkRoots", dragged);
        }
    }
    // Empty when the group is inactive or the leading joint was left out; the leader is then not
    // set here.
    if (!leaderEffector.empty()) {
        dragworkers::SetLeader(leaderEffector);
    }
    if (!dragged.empty()) {
        AllocateNumIKManagers();
    }
    // From here on IsNodeDragOpen answers true. It is filled last, so a start that returned early
    // does not add anything to it.
    dragworkers::gDrag.temporaryEffectors = dragged;
    dragworkers::gDrag.temporaryEffectors.insert(
        dragworkers::gDrag.temporaryEffectors.end(), holding.begin(), holding.end());
    UpdateInfluences();
}

// The order matters: the pose is kept while the effectors still exist, the selection or IkRoots
// goes back to the joints, the temporary nodes are deleted, and the state is emptied at the very
// end because each earlier step reads it.
void SceneImpl::EndNodesManipulation()
{
    dragworkers::KeepDraggedPose(dragworkers::gDrag.temporaryEffectors);
    const std::string group = GetDefaultNodesSelectionGroup();
    const auto removeTemporary = [] {
        for (const std::string& effector : dragworkers::gDrag.temporaryEffectors) {
            // Looked up before the effector is deleted, because the connection between the two is
            // the only record of the carrier; gDrag does not store it.
            const std::string carrier = dragworkers::CarrierOf(effector);
            DeselectByUUID(effector);
            attributes::Graph()->DeleteTEMPNode(effector);
            if (!carrier.empty()) {
                attributes::Graph()->DeleteTEMPNode(carrier);
            }
        }
    };
    if (dragworkers::IsDefaultGroupActive()) {
        for (const std::string& joint : dragworkers::gDrag.manipulatedJoints) {
            SelectByUuid(joint, false, false);
        }
        removeTemporary();
        // Written after the selection changes above, so that it has the last word on the leader.
        dragworkers::SetLeader(dragworkers::gDrag.startLeader);
    } else if (!dragworkers::gDrag.manipulatedJoints.empty()) {
        attributes::Write(group, "IkRoots", dragworkers::gDrag.manipulatedJoints);
        removeTemporary();
    }
    // The nodes are gone by now, but their names are still listed, which tells that there was an
    // IK drag and that the managers need allocating again.
    if (!dragworkers::gDrag.temporaryEffectors.empty()) {
        AllocateNumIKManagers();
    }
    // This empties preferredBefore as well, so EndDirectRotation has nothing left to tell if it is
    // called after this.
    dragworkers::gDrag = dragworkers::DragState {};
    UpdateInfluences();
}

// Clears what earlier drags remembered whatever the brush is, then warns about joints that an
// effector holds. The words are returned and not reported, and the rotation is not prevented.
std::vector<SceneImpl::UserWords> SceneImpl::StartDirectRotation()
{
    dragworkers::gDrag.unturned.clear();
    dragworkers::gDrag.preferredBefore.clear();
    std::vector<UserWords> words;
    if (dragworkers::ToolBrush() != scene::Brush::RotateFK) {
        return words;
    }
    for (const std::string& joint : GetSelectedNodes(scene::NodeTypes::Joint)) {
        const std::vector<std::string> holders = GetEffectorsHolding(joint);
        if (holders.empty()) {
            continue;
        }
        const std::string name = NodeImpl::GetName(joint);
        // With several holders only the first is named, so the joint gets one message.
        const std::string holder = NodeImpl::GetName(holders.front());
        words.push_back(
            { name + " is held by " + holder + ": the IK turns it back to keep " + holder + " on its target.",
                "Drag " + holder + " with Translate IK instead, or set its pinning to None to turn " + name
                    + " by hand." });
    }
    return words;
}

// Judges the drag as a whole: each joint's preferred rotation from before its first step is
// compared once with where it ended, so a side crossed and crossed back in between is not told
// step by step.
std::vector<SceneImpl::UserWords> SceneImpl::EndDirectRotation()
{
    std::vector<UserWords> words;
    for (const auto& [joint, before] : dragworkers::gDrag.preferredBefore) {
        // A joint may have been deleted since it was turned; it is then passed over.
        if (NodeImpl::Exists(joint)) {
            if (const std::optional<PreferredBends::Words> moved = PreferredBends::SideMoved(joint, before)) {
                words.push_back({ moved->what, moved->todo });
            }
        }
    }
    // A second call without new steps returns no words. The list of joints already told as
    // unturned stays until the next start.
    dragworkers::gDrag.preferredBefore.clear();
    return words;
}

// The lock is taken and released inside RotateNodes, so it must not be moved up into this method.
// The result is the text "true" or "false"; a step that was refused or had no axis gives "false".
std::string SceneImpl::RotateSelectedNodes(const std::vector<std::string>& nodes, double deltaX, double deltaY)
{
    std::vector<UserWords> unturned;
    const std::string result = dragworkers::RotateNodes(nodes, deltaX, deltaY, unturned);
    // Reported after the unlock: the logger's listeners may run commands.
    for (const UserWords& words : unturned) {
        gLogger.Report(QString::fromStdString(words.error), QString::fromStdString(words.solution), Logger::Warning);
    }
    return result;
}

std::string SceneImpl::ResetSelectedJoints()
{
    std::vector<std::string> targets = GetSelectedNodes(scene::NodeTypes::Joint);
    // With no joint selected, the reset applies to all of them.
    if (targets.empty()) {
        targets = GetJoints();
    }
    const std::string pose = GetNodeByName("StaticPose", "defaultPose");
    if (pose.empty()) {
        std::cout << "ERROR: no default pose found" << std::endl;
    } else {
        ApplyPose(pose, &targets);
    }
    // Done whether or not a default pose was found.
    SketchImpl::ClearSketch();
    return "true";
}

// The settings node has one attribute per node type, named after the type, which lists the
// attribute names that may be copied. A name missing from the list, or an empty list, gives false.
bool SceneImpl::IsCopyPastable(const std::string& nodeTypeName, const std::string& attributeName)
{
    const auto names
        = attributes::Read(GetDefaultCopyPasteSettings(), nodeTypeName.c_str(), std::vector<std::string>());
    return std::find(names.begin(), names.end(), attributeName) != names.end();
}

maths::Real3 SceneImpl::NodeToCameraDirection(const std::string& uuid)
{
    // Camera minus node, so it points away from the node. A camera at (0,0,10) and a node at
    // (0,0,4) give (0,0,6), normalized to (0,0,1).
    maths::Real3 direction = attributes::Read(GetDefaultCamera(), "Position", maths::Real3(0.0, 0.0, 0.0))
        - NodeImpl::GetWorldPosition(uuid);
    direction.Normalize();
    return direction;
}

// Only forgets the drag: temporary nodes are not deleted and the selection is not given back,
// unlike in EndNodesManipulation. IsNodeDragOpen answers false afterwards.
void CommandState::ResetDrag()
{
    dragworkers::gDrag = dragworkers::DragState();
}

} // namespace velk::command
