#pragma once

#include "command/CommandStatus.h"
#include "command/StreamedJoint.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <set>
#include <string>
#include <vector>

namespace velk::command {

// The workers of the joint commands; the caller holds the scene mutex. They take joints by uuid. Children are
// always visited in ascending byte order of their uuid text. A uuid that names no joint gives the empty or
// neutral result and reports nothing: the public functions of Joint report it.
class JointImpl {
public:
    // Skeleton walks.
    // The parent's uuid: "" for a root, a missing node or a node without a "Parent" input.
    static std::string GetParent(const std::string& uuid);
    static bool HasParent(const std::string& uuid);
    static std::set<std::string> GetChildren(const std::string& uuid);
    // The children in the order the graph holds the connections of "Self"; empty unless the node is a joint.
    static std::vector<std::string> GetChildJoints(const std::string& uuid);
    // The joint, its parent and so on to its root: empty for "", [uuid] for a uuid that names no node.
    static std::vector<std::string> GetPathToRoot(const std::string& uuid);
    // The first `count` entries of GetPathToRoot.
    static std::vector<std::string> GetUpChain(const std::string& uuid, int count);
    static std::string GetRoot(const std::string& uuid);
    // From the lowest common ancestor of a and b down to a, then down to b.
    static std::vector<std::string> GetPathBetween(const std::string& a, const std::string& b);
    // Two root-first paths: both start at their last shared joint afterwards (unchanged if none is shared).
    static void TrimToCommonAncestor(std::vector<std::string>& first, std::vector<std::string>& second);
    // The number of parent steps from the joint up to the ancestor; 0 when equal or never met.
    static int GetDistanceToAncestor(const std::string& ancestor, const std::string& uuid);
    // The first ancestor with three or more children, else the topmost joint; a root gives itself.
    static std::string GetBranchingAncestor(const std::string& uuid);
    // The children and the parent ("" for a root).
    static std::set<std::string> GetNeighbours(const std::string& uuid);
    // Every joint below, deepest first; with stopAtBranch nothing below a joint with several children.
    static std::vector<std::string> GetDescendants(const std::string& uuid, bool stopAtBranch);
    // For every branch, the joint `depth` levels down or the branch's last joint; later children first.
    static std::vector<std::string> GetDescendantsAtDepth(const std::string& uuid, int depth);
    // Pre-order, `depth` levels down (the whole subtree for a negative depth), appended to `out`.
    static void CollectDownJoints(const std::string& uuid, int depth, std::vector<std::string>& out);
    // True when the walk down meets no joint with two or more children.
    static bool IsSingleChain(const std::string& uuid);
    // The number of ancestors of the joint; 0 for a uuid that names no joint.
    static int GetDepth(const std::string& uuid);
    // The root joints of every skeleton, in the order they were made.
    static std::vector<std::string> GetAll();
    static std::vector<std::string> GetSelectedJoints();
    static bool Is6DoFs(const std::string& uuid);
    static bool IsJoint(const std::string& uuid);

    // Properties. Anatomical types 5 (ball and socket) and 7 (six degrees of freedom) only.
    static int SetAnatomicalType(const std::string& uuid, int type, CommandStatus& status);
    static void SetDownPinningMode(const std::string& uuid, unsigned mode, CommandStatus& status);
    // [0, 100]; the result is the weight in force.
    static double SetRotWeight(const std::string& uuid, double weight, CommandStatus& status);
    static double SetTransWeight(const std::string& uuid, double weight, CommandStatus& status);
    // Writes "Sketchable" even when it already holds the value; false when the node has no such attribute.
    static bool SetSketchable(const std::string& uuid, bool sketchable);

    // Attribute readers and writers; 0 and the identity for a missing joint.
    static int GetAnatomicalType(const std::string& uuid);
    static bool GetSketchable(const std::string& uuid);
    static maths::Real3 GetCenter(const std::string& uuid);
    static maths::Real3 GetLocalTranslation(const std::string& uuid);
    static maths::QuatExpMap GetLocalRotation(const std::string& uuid);
    static maths::Matrix4x4 GetParentTransform(const std::string& uuid);
    static maths::Matrix4x4 GetWorldTransform(const std::string& uuid);
    // The transposed rotation part of the matrix.
    static maths::Matrix3x3 GetParentRotation(const std::string& uuid);
    static maths::Matrix3x3 GetWorldRotation(const std::string& uuid);
    static void SetLocalTranslation(const std::string& uuid, const maths::Real3& translation);
    static void SetLocalRotation(const std::string& uuid, const maths::QuatExpMap& rotation);
    // Before a hand edit of the joint's rotation or translation (a script's or a panel's setter, the rotate tool):
    // the pose the view shows is kept in the joints the effectors moving this one move, as a released drag keeps
    // it, so that the edit changes only what it writes, and writing the value shown changes nothing.
    static void KeepShownPoseAround(const std::string& uuid);
    static const std::vector<std::string>& GetKeyableAttributes();
    // The uuids of the joint's keys in the current layer: translation keys first, then rotation keys.
    static std::vector<std::string> GetKeys(const std::string& uuid);

    // Streaming.
    static StreamedJoint GetStreamingTransform(
        const std::string& uuid, maths::Quaternion orient, const maths::Matrix3x3& reference);
    // Applies one received record to the joint of that name; Rejected for an unknown name or a value that is
    // not finite (the quaternion is normalised first, so a zero quaternion is refused too).
    static void SetJointValues(const StreamedJoint& joint, CommandStatus& status);

    // Rig editing.
    // Effectors on the selected joints, in selection order; they become the selection. NothingDone and an
    // empty list when no joint is selected; Rejected, creating nothing, when a joint has no IK manager or
    // several.
    static std::vector<std::string> AttachNumIKEffector(CommandStatus& status);
    // A smart foot on the selected ankle (first) and ball (second); "" and Rejected when refused.
    static std::string AttachSmartFoot(CommandStatus& status);
    // Influences. The up setters clamp to [0, depth] (ClampedChanged when a clamped value was written); the
    // down setters refuse values outside [0, subtree height]. A uuid that names no joint is warned about and
    // leaves the status as it was.
    static int SetUpInfluence(const std::string& uuid, int value, CommandStatus& status);
    // The one rule for a joint's and an effector's "UpInfluence": clamped to [0, depth] of the joint it acts
    // on, with a Warning for each clamp; a clamp that lands on the current value is Rejected.
    static int WriteUpInfluenceWithinDepth(
        const std::string& uuid, int current, int value, int depth, CommandStatus& status);
    static int IncreaseUpInfluence(const std::string& uuid, CommandStatus& status);
    static int DecreaseUpInfluence(const std::string& uuid, CommandStatus& status);
    static int SetDownInfluence(const std::string& uuid, int value, CommandStatus& status);
    // Refused (Unchanged) while a sketch brush is active.
    static int IncreaseDownInfluence(const std::string& uuid, CommandStatus& status);
    static int DecreaseDownInfluence(const std::string& uuid, CommandStatus& status);
    static int SetUpInfluenceToFirstBranch(const std::string& uuid, CommandStatus& status);
    static int SetUpInfluenceToRoot(const std::string& uuid, CommandStatus& status);
    static int SetDownInfluenceToTip(const std::string& uuid, CommandStatus& status);
    static int SetDownInfluenceToZero(const std::string& uuid, CommandStatus& status);
    static int GetUpInfluence(const std::string& uuid);
    static int GetDownInfluence(const std::string& uuid);
};

} // namespace velk::command
