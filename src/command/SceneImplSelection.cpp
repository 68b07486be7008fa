/*
 * Keeps the default group of selected nodes and derives from it which joints a pose change would
 * reach. Editing methods read the group's Nodes list, change a copy and write it back together
 * with the Leader. UpdateInfluences then turns the current selection and the pinned effectors into
 * three flags on each joint, and requests a redraw. While the group's Active flag is off, the
 * selection is the IK roots and hand edits are refused. SelectByUuid and DeselectByUUID leave the
 * joint flags as they were, so a caller has to run UpdateInfluences afterwards or use the variants
 * that do.
 */
#include "command/SceneImpl.h"

#include "command/AnimCurvesViewImpl.h"
#include "command/CommandStatus.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/logger/Logger.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <unordered_set>

namespace velk::command {

// Named rather than anonymous: the library is compiled in batches that share one translation unit.
namespace selectionworkers {

namespace T = scene::NodeTypes;
using attributes::Graph;
using attributes::Read;
using attributes::TypeName;
using attributes::Write;
using UuidList = std::vector<std::string>;

std::string NodesGroup()
{
    return SceneImpl::GetDefaultNodesSelectionGroup();
}

bool IsNodesGroupActive()
{
    return Read<bool>(NodesGroup(), "Active", true);
}

// Root-selection mode: the selection is the IK roots and the user's picks are refused.
bool RefuseWhileRootSelection()
{
    // Callers return at once on true, before they touch the group; the warning has already been
    // reported here.
    if (IsNodesGroupActive()) {
        return false;
    }
    gLogger.Report(QStringLiteral("Cannot change selection when default selection group is not active."),
        QStringLiteral("Please activate default selection group."), Logger::Warning);
    return true;
}

// The leader is the most recently added node that is still selected.
void WriteNodesAndLeader(const std::string& group, const UuidList& nodes)
{
    // Both attributes are written together so that the leader cannot name a node that has left the
    // list. With nodes A, B, C the leader is C; once C is removed it becomes B, and an empty list
    // gives an empty leader.
    Write(group, "Nodes", nodes);
    Write(group, "Leader", nodes.empty() ? std::string() : nodes.back());
}

// The curve view's key selection, emptied whenever the node selection is changed by hand.
void ClearCurveViewKeys()
{
    CommandStatus ignored = status::NothingDone;
    AnimCurvesViewImpl::ClearSelectedKeys(ignored);
}

bool Contains(const UuidList& list, const std::string& uuid)
{
    return std::find(list.begin(), list.end(), uuid) != list.end();
}

void AppendOnce(UuidList& list, const std::string& uuid)
{
    // Keeps first-seen order, which matters where the last entry becomes the leader. The search is
    // linear, so long lists are better served by a set, as in GetInfluencedJoints.
    if (!Contains(list, uuid)) {
        list.push_back(uuid);
    }
}

// The joint, then its subtree pre-order within `depth` levels, each joint once; a negative depth is none.
// The skeleton walk may hand out any node hung under a joint, so only joints are kept.
void CollectDownJoints(const std::string& joint, int depth, UuidList& joints)
{
    // The walk fills its own list because `joints` may already hold results from other joints, and
    // each new node still has to pass the type and duplicate checks.
    UuidList walked;
    JointImpl::CollectDownJoints(joint, std::max(depth, 0), walked);
    for (const std::string& node : walked) {
        // The starting node is kept without a type check; the check is for what hangs below it.
        if (node == joint || JointImpl::IsJoint(node)) {
            AppendOnce(joints, node);
        }
    }
}

// At most `steps` ancestors of the joint, nearest first, stopping at a root.
void CollectAncestors(const std::string& joint, int steps, UuidList& joints)
{
    if (steps <= 0) {
        return;
    }
    // The joint itself comes first; an unbounded influence (INT_MAX, an effector's default) must not overflow.
    const UuidList chain = JointImpl::GetUpChain(joint, steps < INT_MAX ? steps + 1 : steps);
    // Index 0 is the joint itself and is skipped. With steps = 2 the chain is asked for 3 entries,
    // say joint, parent, grandparent, and the last two are added. An id that is not in the graph
    // ends the climb.
    for (std::size_t i = 1; i < chain.size() && Graph()->NodeExists(chain[i]); ++i) {
        AppendOnce(joints, chain[i]);
    }
}

// The effectors and smart feet that pin something.
UuidList PinnedEffectors()
{
    UuidList pinned;
    for (const int type : { T::NumIKEffector, T::SmartFoot }) {
        for (const std::string& effector : Graph()->GetNodesOfType(type)) {
            // Both conditions are needed: without a pinning mode nothing is held, and without an
            // attached joint HeldChain would have no place to start from.
            if (Read<scene::PinningMode>(effector, "PinningMode", scene::PinningMode::None) != scene::PinningMode::None
                && !Read<std::string>(effector, "AttachedJoint").empty()) {
                pinned.push_back(effector);
            }
        }
    }
    return pinned;
}

// The joints a pinned effector's solve weighs: its attached joint when the pin holds its rotation (a
// translation-only pin leaves it free to turn), and its ancestors as far as its up influence reaches.
UuidList HeldChain(const std::string& effector)
{
    UuidList joints;
    const std::string attached = Read<std::string>(effector, "AttachedJoint");
    const auto pinning = Read<scene::PinningMode>(effector, "PinningMode", scene::PinningMode::None);
    // With an up influence of 2, a TR pin yields the attached joint, its parent and its
    // grandparent, while a translation-only pin yields just the parent and grandparent.
    if (pinning == scene::PinningMode::R || pinning == scene::PinningMode::TR) {
        AppendOnce(joints, attached);
    }
    CollectAncestors(attached, Read<int>(effector, "UpInfluence"), joints);
    return joints;
}

// A missing attribute, or one that is not a bool, makes the cast give null, and the flag is then
// skipped without a message.
void WriteFlag(scenegraph::SGBaseNode* joint, const char* name, bool value)
{
    // The flags are outputs of the joint: derived state that carries no undo record.
    if (auto* flag = dynamic_cast<scenegraph::SGAttribute<bool>*>(joint->GetAttribute(name))) {
        flag->SetValue(value);
    }
}

} // namespace selectionworkers

// Gathers the selection over every selection group except the two that hold keys. It reads
// SelectedNodes, not Nodes, so in root-selection mode it returns the IK roots instead of the
// user's picks. A node present in several groups is returned once, at its first position.
std::vector<std::string> SceneImpl::GetSelectedNodes(int nodeTypeFilter)
{
    const std::string keys = selectionworkers::Graph()->GetKeysSelectionGroupUuid();
    const std::string keysInACV = selectionworkers::Graph()->GetKeysInACVSelectionGroupUuid();
    // NoType gives an empty name, which switches the type filter off below.
    const std::string filterName
        = nodeTypeFilter != selectionworkers::T::NoType ? scene::NodeTypeToString(nodeTypeFilter) : "";
    selectionworkers::UuidList selected;
    std::unordered_set<std::string> seen;
    for (const std::string& group : selectionworkers::Graph()->GetNodesOfType(selectionworkers::T::SelectionGroup)) {
        if (group == keys || group == keysInACV) {
            continue;
        }
        for (const std::string& uuid : selectionworkers::Read<selectionworkers::UuidList>(group, "SelectedNodes")) {
            // Ids are recorded before the type test, so a repeated id costs no second type lookup.
            if (!seen.insert(uuid).second) {
                continue;
            }
            if (filterName.empty() || selectionworkers::TypeName(uuid) == filterName) {
                selected.push_back(uuid);
            }
        }
    }
    return selected;
}

// In root-selection mode the stored Leader still belongs to the user's picks, so the last selected
// root stands in for it, or an empty string when there is none.
std::string SceneImpl::GetDefaultSelectedNodesLeader()
{
    const std::string group = selectionworkers::NodesGroup();
    if (selectionworkers::IsNodesGroupActive()) {
        return selectionworkers::Read<std::string>(group, "Leader");
    }
    const selectionworkers::UuidList roots = selectionworkers::Read<selectionworkers::UuidList>(group, "SelectedNodes");
    return roots.empty() ? std::string() : roots.back();
}

void SceneImpl::ClearDefaultNodesSelectionGroup(CommandStatus& status)
{
    status = status::NothingDone;
    const std::string group = selectionworkers::NodesGroup();
    // Sampled before the toggle, because the test below needs the state the group was in when the
    // call began.
    const bool wasActive = selectionworkers::IsNodesGroupActive();
    if (!wasActive) {
        ToggleRootSelectionGroup();
    }
    // An empty list means Unchanged only if the group was active from the start. A call that began
    // in root-selection mode goes on to the write and the Changed status even with no picks
    // stored.
    if (selectionworkers::Read<selectionworkers::UuidList>(group, "Nodes").empty() && wasActive) {
        status = status::Unchanged;
        return;
    }
    selectionworkers::WriteNodesAndLeader(group, selectionworkers::UuidList());
    UpdateInfluences();
    status = status::Changed;
}

void SceneImpl::ClearDefaultKeysInACVSelectionGroup(CommandStatus& status)
{
    const std::string keys = GetDefaultKeysInACVSelectionGroup();
    if (selectionworkers::Read<selectionworkers::UuidList>(keys, "Nodes").empty()) {
        status = status::Unchanged;
        return;
    }
    selectionworkers::WriteNodesAndLeader(keys, selectionworkers::UuidList());
    UpdateInfluences();
    status = status::Changed;
}

// Unlike ClearDefaultNodesSelectionGroup, this never flips the group's Active flag. The emptiness
// test goes through GetSelectedNodes and so takes in all the groups that method covers.
void SceneImpl::DeselectAll(CommandStatus& status)
{
    status = status::NothingDone;
    if (GetSelectedNodes(selectionworkers::T::NoType).empty()) {
        status = status::Unchanged;
        return;
    }
    selectionworkers::WriteNodesAndLeader(selectionworkers::NodesGroup(), selectionworkers::UuidList());
    UpdateInfluences();
    status = status::Changed;
}

void SceneImpl::DeselectByUUID(const std::string& uuid)
{
    // Keys are turned away first, before the mode check can report a warning.
    if (selectionworkers::TypeName(uuid) == "TKey") {
        std::cout << "ERRROR: SelectByUuid called with uuid pointing to a Key" << std::endl;
        return;
    }
    if (selectionworkers::RefuseWhileRootSelection()) {
        return;
    }
    const std::string group = selectionworkers::NodesGroup();
    selectionworkers::UuidList nodes = selectionworkers::Read<selectionworkers::UuidList>(group, "Nodes");
    const auto found = std::find(nodes.begin(), nodes.end(), uuid);
    // An id that is not selected is no error: the same list is written back and the curve view's
    // keys are still cleared.
    if (found != nodes.end()) {
        nodes.erase(found);
    }
    selectionworkers::WriteNodesAndLeader(group, nodes);
    selectionworkers::ClearCurveViewKeys();
}

void SceneImpl::DeselectByUUIDAndUpdateInfluences(const std::string& uuid)
{
    DeselectByUUID(uuid);
    UpdateInfluences();
}

void SceneImpl::SelectByUuid(const std::string& uuid, bool eraseGroup, bool toggleIfSelected)
{
    if (selectionworkers::RefuseWhileRootSelection()) {
        return;
    }
    const std::string group = selectionworkers::NodesGroup();
    // An empty id selects nothing. Together with eraseGroup it serves as a plain "clear", and this
    // path leaves the curve view's key selection alone.
    if (uuid.empty()) {
        if (eraseGroup) {
            selectionworkers::WriteNodesAndLeader(group, selectionworkers::UuidList());
        }
        return;
    }
    selectionworkers::UuidList nodes;
    // Replacing the group ignores toggleIfSelected: the node ends up selected even if it already
    // was.
    if (eraseGroup) {
        nodes.push_back(uuid);
    } else {
        nodes = selectionworkers::Read<selectionworkers::UuidList>(group, "Nodes");
        // With A, B selected, picking A again leaves the list and the leader B as they are, since
        // a known node is not moved to the end. With toggleIfSelected, A is removed and only B
        // remains.
        const auto found = std::find(nodes.begin(), nodes.end(), uuid);
        if (found == nodes.end()) {
            nodes.push_back(uuid);
        } else if (toggleIfSelected) {
            nodes.erase(found);
        }
    }
    selectionworkers::WriteNodesAndLeader(group, nodes);
    selectionworkers::ClearCurveViewKeys();
}

void SceneImpl::SelectByUuidAndUpdateInfluences(const std::string& uuid, bool eraseGroup, bool toggleIfSelected)
{
    SelectByUuid(uuid, eraseGroup, toggleIfSelected);
    UpdateInfluences();
}

void SceneImpl::SelectByUuids(const std::vector<std::string>& uuids, bool eraseGroup, bool toggleIfSelected)
{
    // This has to come before the erase: ClearDefaultNodesSelectionGroup toggles an inactive
    // group, which would take the user out of root-selection mode.
    if (selectionworkers::RefuseWhileRootSelection()) {
        return;
    }
    if (eraseGroup) {
        CommandStatus ignored = status::NothingDone;
        ClearDefaultNodesSelectionGroup(ignored);
    }
    for (const std::string& uuid : uuids) {
        // The group is erased once above and each id is then added with eraseGroup false; passing
        // the flag on would leave only the last id. When toggling, an id listed twice is added and
        // then removed again.
        SelectByUuid(uuid, false, toggleIfSelected);
    }
    UpdateInfluences();
}

// Shifts each selected joint to its parent or to its child joints, found through the transform
// connections. Returns false only when refused, and true even if no joint had anywhere to go.
bool SceneImpl::MoveDefaultNodesSelectionGroup(const std::string& direction, bool eraseGroup)
{
    if (selectionworkers::RefuseWhileRootSelection()) {
        return false;
    }
    const bool up = direction == "Up";
    const bool down = direction == "Down";
    const std::string group = selectionworkers::NodesGroup();
    const selectionworkers::UuidList old = selectionworkers::Read<selectionworkers::UuidList>(group, "Nodes");
    selectionworkers::UuidList moved;
    for (const std::string& node : old) {
        // Nodes that are not joints have no place in the moved list; they stay selected only when
        // eraseGroup is false.
        if (selectionworkers::TypeName(node) != "Joint") {
            continue;
        }
        selectionworkers::UuidList targets;
        if (up) {
            targets = selectionworkers::Graph()->GetConnectedNodes(node, "ParentTransform", "WorldTransform");
        } else if (down) {
            targets = selectionworkers::Graph()->GetConnectedNodes(node, "WorldTransform", "ParentTransform");
        }
        targets.erase(std::remove_if(targets.begin(), targets.end(),
                          [](const std::string& target) { return selectionworkers::TypeName(target) != "Joint"; }),
            targets.end());
        // A joint at the end of its chain stays selected instead of dropping out. Any direction
        // other than "Up" or "Down" also lands here and leaves every joint in place.
        if (targets.empty()) {
            targets.push_back(node);
        }
        for (const std::string& target : targets) {
            selectionworkers::AppendOnce(moved, target);
        }
    }
    // The old nodes go behind the new ones. In a chain A, B, C with A and B selected, "Down" moves
    // to B, C; keeping the old nodes then gives B, C, A, and A becomes the leader.
    if (!eraseGroup) {
        for (const std::string& node : old) {
            selectionworkers::AppendOnce(moved, node);
        }
    }
    selectionworkers::WriteNodesAndLeader(group, moved);
    UpdateInfluences();
    return true;
}

void SceneImpl::ToggleRootSelectionGroup()
{
    const std::string group = selectionworkers::NodesGroup();
    if (selectionworkers::Read<selectionworkers::UuidList>(group, "IkRoots").empty()) {
        gLogger.Report(QStringLiteral("Cannot toggle root selection as scene is empty"),
            QStringLiteral("Please open / merge / import a scene first."), Logger::Warning);
        return;
    }
    // Only the Active flag flips. The picks in Nodes stay stored, so they are there again when the
    // group is switched back.
    selectionworkers::Write(group, "Active", !selectionworkers::Read<bool>(group, "Active", true));
    UpdateInfluences();
}

void SceneImpl::ToggleSelectionGroup()
{
    // The selection is collected in full before the first flag flips, so toggling a group cannot
    // alter the list being walked.
    for (const std::string& node : GetSelectedNodes(selectionworkers::T::NoType)) {
        for (const std::string& hanging :
            selectionworkers::Graph()->GetConnectedNodes(node, "WorldTransform", "ParentTransform")) {
            if (selectionworkers::TypeName(hanging) == "SelectionGroup") {
                selectionworkers::Write(hanging, "Active", !selectionworkers::Read<bool>(hanging, "Active", true));
            }
        }
    }
}

// Recomputes the flags from scratch, so it can be called after any change to the selection or the
// influences. Take a chain A, B, C, D with C selected, an effective down influence of 1 and an up
// influence of 2: C and D get the down flag, and C, B and A the up flag.
void SceneImpl::UpdateInfluences()
{
    selectionworkers::UuidList down;
    selectionworkers::UuidList up;
    for (const std::string& joint : GetSelectedNodes(selectionworkers::T::Joint)) {
        CollectDownInfluencedJoints(joint, down);
        CollectUpInfluencedJoints(joint, up);
    }
    // This set depends on the pins alone, so its flags can be set even with nothing selected.
    const selectionworkers::UuidList byEffectors = GetJointsUpInfluencedByEffectors();
    const std::unordered_set<std::string> downSet(down.begin(), down.end());
    const std::unordered_set<std::string> upSet(up.begin(), up.end());
    const std::unordered_set<std::string> effectorSet(byEffectors.begin(), byEffectors.end());
    // Each flag is written once with its final value: clearing first would flip every kept flag twice.
    for (const std::string& uuid : GetJoints()) {
        scenegraph::SGBaseNode* joint = selectionworkers::Graph()->GetNode(uuid);
        if (joint == nullptr) {
            continue;
        }
        selectionworkers::WriteFlag(joint, "DownInfluencedBySelection", downSet.count(uuid) != 0);
        selectionworkers::WriteFlag(joint, "UpInfluencedBySelection", upSet.count(uuid) != 0);
        selectionworkers::WriteFlag(joint, "UpInfluencedByEffector", effectorSet.count(uuid) != 0);
    }
    ForceRedraw();
}

// Drops the flags without looking at the selection or the pins; the next UpdateInfluences works
// them out again.
void SceneImpl::ClearInfluenceFlags()
{
    for (const std::string& uuid : GetJoints()) {
        if (scenegraph::SGBaseNode* joint = selectionworkers::Graph()->GetNode(uuid)) {
            selectionworkers::WriteFlag(joint, "DownInfluencedBySelection", false);
            selectionworkers::WriteFlag(joint, "UpInfluencedBySelection", false);
            selectionworkers::WriteFlag(joint, "UpInfluencedByEffector", false);
        }
    }
    ForceRedraw();
}

void SceneImpl::CollectDownInfluencedJoints(const std::string& joint, std::vector<std::string>& joints)
{
    selectionworkers::CollectDownJoints(joint, selectionworkers::Read<int>(joint, "EffectiveDownInfluence"), joints);
}

void SceneImpl::CollectUpInfluencedJoints(const std::string& joint, std::vector<std::string>& joints)
{
    // The joint itself is added first because CollectAncestors leaves it out; a selected joint is
    // thus flagged even with an up influence of zero.
    selectionworkers::AppendOnce(joints, joint);
    selectionworkers::CollectAncestors(joint, selectionworkers::Read<int>(joint, "EffectiveUpInfluence"), joints);
}

std::vector<std::string> SceneImpl::GetJointsUpInfluencedByEffectors()
{
    selectionworkers::UuidList joints;
    for (const std::string& effector : selectionworkers::PinnedEffectors()) {
        for (const std::string& joint : selectionworkers::HeldChain(effector)) {
            selectionworkers::AppendOnce(joints, joint);
        }
    }
    return joints;
}

std::vector<std::string> SceneImpl::GetEffectorsHolding(const std::string& joint)
{
    std::vector<std::string> holders;
    for (const std::string& effector : selectionworkers::PinnedEffectors()) {
        // Uses the same chain as GetJointsUpInfluencedByEffectors, so the two agree on what is
        // held. A joint whose own pin is translation-only does not count that effector as a
        // holder.
        if (selectionworkers::Contains(selectionworkers::HeldChain(effector), joint)) {
            holders.push_back(effector);
        }
    }
    return holders;
}

std::vector<std::string> SceneImpl::GetInfluencedJointsOfJoint(const std::string& joint)
{
    selectionworkers::UuidList joints;
    // The downward walk brings in the joint itself, so only the ancestors are left to add.
    selectionworkers::CollectDownJoints(joint, selectionworkers::Read<int>(joint, "EffectiveDownInfluence"), joints);
    selectionworkers::CollectAncestors(joint, selectionworkers::Read<int>(joint, "EffectiveUpInfluence"), joints);
    return joints;
}

std::vector<std::string> SceneImpl::GetInfluencedJoints(const std::vector<std::string>& joints)
{
    selectionworkers::UuidList influenced;
    // A whole chain selected with unbounded influences lists each joint once per descendant.
    std::unordered_set<std::string> listed;
    for (const std::string& joint : joints) {
        for (const std::string& other : GetInfluencedJointsOfJoint(joint)) {
            // The set spans all the input joints, so the result keeps first-seen order without
            // searching the growing list each time.
            if (listed.insert(other).second) {
                influenced.push_back(other);
            }
        }
    }
    return influenced;
}

std::vector<std::string> SceneImpl::GetUpInfluencedBySelection()
{
    selectionworkers::UuidList joints;
    for (const std::string& joint : GetJoints()) {
        // Reads the stored flags instead of walking the chains, so the answer is as fresh as the
        // last UpdateInfluences or ClearInfluenceFlags.
        if (selectionworkers::Read<bool>(joint, "UpInfluencedBySelection")) {
            joints.push_back(joint);
        }
    }
    return joints;
}

} // namespace velk::command
