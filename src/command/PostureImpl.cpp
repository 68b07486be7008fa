/*
 * Measures and sets the twist of bones, answers questions about joint chains, and copies poses
 * through a process-wide clipboard. CopyPose and PastePose look at the selection: with no joint
 * selected they handle the whole first skeleton, with one the chain above it, and with more they
 * refuse. A chain is stored as bone directions in the world plus twists, and PasteChain turns each
 * target bone to match. Twists are measured from the default pose, so copying and pasting need the
 * same one to agree.
 */
#include "command/PostureImpl.h"

#include "command/CommandState.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace postureworkers {

// The process-wide pose clipboard; touched only under the scene mutex by copy and paste.
struct PoseClipboard {
    // The pose, root and root translation belong to a copy with nothing selected, the chain and
    // bones to a copy with one joint. Each kind of copy leaves the other's fields as they were.
    Posture::CapturedPose pose;
    maths::Real3 rootTranslation { 0.0, 0.0, 0.0 };
    std::string root;
    std::vector<std::string> chain;
    Posture::BoneMap bones;
};

PoseClipboard gClipboard;

std::string DefaultPoseNode()
{
    return SceneImpl::GetNodeByName("StaticPose", "defaultPose");
}

// The default rotation of a joint: the last "defaultPose" entry of its name, else the identity.
maths::Quaternion DefaultRotation(const std::string& joint)
{
    const std::string pose = DefaultPoseNode();
    if (pose.empty()) {
        return maths::Quaternion(0.0, 0.0, 0.0, 1.0);
    }
    const std::string name = NodeImpl::GetName(joint);
    const auto names = attributes::Read(pose, "JointNames", std::vector<std::string>());
    const auto rotations = attributes::Read(pose, "LocalRotations", std::vector<maths::Quaternion>());
    maths::Quaternion rotation(0.0, 0.0, 0.0, 1.0);
    // The two lists are read side by side, so the shorter one sets the limit.
    const std::size_t count = std::min(names.size(), rotations.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == name) {
            rotation = rotations[i];
        }
    }
    return rotation;
}

maths::Quaternion LocalRotation(const std::string& joint)
{
    return JointImpl::GetLocalRotation(joint).GetQuaternion();
}

// The twist part of `a` (already carried into the bone frame): 2 atan2(z, w) with w made non-negative.
double TwistOf(maths::Quaternion a)
{
    // A quaternion and its negative are the same rotation, but they give different angles. With z
    // = 0.5 and w = 0.866 the twist is 60 degrees; with both negated it would come out as -300. A
    // non-negative w keeps the result between -pi and pi.
    if (a.w < 0.0) {
        a.Negate();
    }
    return a.ToSwingTwist().z;
}

// Unit direction from `from` to `to`; false for points closer than the normalisation threshold.
bool Direction(const maths::Real3& from, const maths::Real3& to, maths::Real3& direction)
{
    direction = to - from;
    return direction.Normalize();
}

std::vector<std::string> RootFirstPath(const std::string& joint)
{
    std::vector<std::string> path = JointImpl::GetPathToRoot(joint);
    // Callers want the root at the front, so that two paths can be compared from the top.
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace postureworkers

// The rotation that brings the bone's direction, taken back through the joint's rotation to the
// default pose, onto the z axis. Turned into this frame, a rotation has its twist about the bone
// in z, which is what TwistOf reads.
maths::Matrix3x3 PostureImpl::GetBoneFrame(const std::string& joint, const std::string& child)
{
    const maths::Quaternion q0 = postureworkers::DefaultRotation(joint);
    maths::Real3 d;
    // Two joints at the same place give no direction, so the default matrix stands in for the
    // frame.
    if (!postureworkers::Direction(NodeImpl::GetWorldPosition(joint), NodeImpl::GetWorldPosition(child), d)) {
        return maths::Matrix3x3();
    }
    const maths::Matrix3x3 turn = JointImpl::GetWorldRotation(joint) * q0.ToMatrix3x3();
    // Vectors multiply from the left here: the direction goes through the joint's world rotation
    // first and the default rotation second.
    d = d * turn;
    if (!d.Normalize()) {
        return maths::Matrix3x3();
    }
    return d.RotationTo(maths::Real3(0.0, 0.0, 1.0)).ToMatrix3x3();
}

double PostureImpl::GetTwist(const std::string& joint, const std::string& child)
{
    // What the joint has turned away from its default rotation. A joint in its default pose gives
    // the identity here and so a twist of 0.
    const maths::Quaternion delta
        = postureworkers::LocalRotation(joint) * postureworkers::DefaultRotation(joint).Inverse();
    return GetTwistInFrame(delta, GetBoneFrame(joint, child));
}

double PostureImpl::GetTwistInFrame(const maths::Quaternion& q, const maths::Matrix3x3& frame)
{
    return postureworkers::TwistOf(q * frame);
}

// Returns `q` with its twist about the bone replaced and its swing kept; nothing is written to the
// joint. The bone frame comes from the joints as they now stand in the scene, not from `q`.
maths::Quaternion PostureImpl::SetTwist(
    const std::string& joint, const std::string& child, const maths::Quaternion& q, double twist)
{
    const maths::Quaternion q0 = postureworkers::DefaultRotation(joint);
    const maths::Matrix3x3 frame = GetBoneFrame(joint, child);
    // The same steps as GetTwist, so that the twist set here is measured the same way there.
    maths::Quaternion a = (q * q0.Inverse()) * frame;
    if (a.w < 0.0) {
        a.Negate();
    }
    maths::Real3 swingTwist = a.ToSwingTwist();
    // z holds the twist; x and y, the swing, go back unchanged.
    swingTwist.z = twist;
    maths::Quaternion r = swingTwist.SwingTwistToQuaternion();
    // Undoes the steps above in reverse order: out of the bone frame, where the transpose of a
    // rotation is its inverse, and then back onto the default rotation.
    r = r * frame.Transposed();
    return r * q0;
}

int PostureImpl::RotateInWorld(const std::string& joint, const maths::Quaternion& rotation)
{
    // The world rotation is first carried into the parent's frame, in which the local rotation is
    // expressed, and only then multiplied in. Both products are normalised so that rounding does
    // not build up over repeated turns.
    maths::Quaternion local = rotation * JointImpl::GetParentRotation(joint);
    local.Normalize();
    maths::Quaternion turned = local * postureworkers::LocalRotation(joint);
    turned.Normalize();
    JointImpl::SetLocalRotation(joint, maths::QuatExpMap(turned));
    return 0;
}

Posture::JointScreenPoint PostureImpl::GetScreenPoint(const std::string& joint)
{
    Posture::JointScreenPoint point;
    point.joint = joint;
    point.worldPosition = NodeImpl::GetWorldPosition(joint);
    const maths::Vec2 screen = SceneImpl::NDCToScreen(point.worldPosition);
    // z stays 0, so distances between screen points are plain pixel distances.
    point.screenPosition = maths::Real3(screen.x, screen.y, 0.0);
    return point;
}

std::vector<Posture::JointScreenPoint> PostureImpl::GetScreenPoints(const std::vector<std::string>& joints)
{
    std::vector<Posture::JointScreenPoint> points;
    points.reserve(joints.size());
    for (const std::string& joint : joints) {
        points.push_back(GetScreenPoint(joint));
    }
    return points;
}

double PostureImpl::GetScreenLength(const std::vector<Posture::JointScreenPoint>& points)
{
    // Adds up the pieces between neighbouring points: (0, 0), (3, 4), (3, 10) give 5 + 6 = 11.
    // Fewer than two points give 0.
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        length += (points[i].screenPosition - points[i - 1].screenPosition).Length();
    }
    return length;
}

bool PostureImpl::IsOnPathToRoot(const std::string& joint, const std::string& node)
{
    if (joint.empty()) {
        return false;
    }
    const std::vector<std::string> path = JointImpl::GetPathToRoot(joint);
    return std::find(path.begin(), path.end(), node) != path.end();
}

bool PostureImpl::AreOnSeparateBranches(const std::string& a, const std::string& b)
{
    // Separate means that neither joint lies on the other's way to the root.
    return !IsOnPathToRoot(b, a) && !IsOnPathToRoot(a, b);
}

std::string PostureImpl::GetCommonAncestor(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) {
        return std::string();
    }
    std::vector<std::string> first = postureworkers::RootFirstPath(a);
    std::vector<std::string> second = postureworkers::RootFirstPath(b);
    JointImpl::TrimToCommonAncestor(first, second);
    // After the trim both paths should begin with the shared joint. Different fronts mean there is
    // none, as for joints of two characters.
    if (first.empty() || second.empty() || first.front() != second.front()) {
        return std::string();
    }
    return first.front();
}

// The first joint in list order whose parent is not in the list. When the list holds several
// separate chains, their order decides whose top is returned; an empty list gives an empty string.
std::string PostureImpl::GetChainTop(const std::vector<std::string>& joints)
{
    for (const std::string& joint : joints) {
        if (std::find(joints.begin(), joints.end(), JointImpl::GetParent(joint)) == joints.end()) {
            return joint;
        }
    }
    return std::string();
}

std::map<std::string, std::set<std::string>> PostureImpl::GetNeighbourMap(const std::set<std::string>& joints)
{
    std::map<std::string, std::set<std::string>> neighbours;
    for (const std::string& joint : joints) {
        std::set<std::string> around = JointImpl::GetChildren(joint);
        around.insert(JointImpl::GetParent(joint));
        // The entry is made before any neighbour is found, so a joint with none in the set still
        // appears, with an empty set. For a chain A, B, C and the set A, C, both entries are
        // empty.
        std::set<std::string>& kept = neighbours[joint];
        for (const std::string& other : around) {
            if (joints.count(other) != 0) {
                kept.insert(other);
            }
        }
    }
    return neighbours;
}

std::vector<std::string> PostureImpl::GetSkeletonJoints(int n)
{
    const std::vector<std::string> roots = JointImpl::GetAll();
    // Also covers a scene without characters: captures then come back empty.
    if (n < 0 || static_cast<std::size_t>(n) >= roots.size()) {
        return {};
    }
    const std::string& root = roots[static_cast<std::size_t>(n)];
    std::vector<std::string> joints = JointImpl::GetDescendants(root, false);
    // The root comes last, behind its descendants.
    joints.push_back(root);
    return joints;
}

Posture::CapturedPose PostureImpl::CapturePose()
{
    Posture::CapturedPose pose;
    // Only the first skeleton is captured, whatever other characters the scene holds.
    for (const std::string& joint : GetSkeletonJoints(0)) {
        pose[joint]
            = Posture::JointPose { JointImpl::GetLocalTranslation(joint), postureworkers::LocalRotation(joint) };
    }
    return pose;
}

void PostureImpl::ApplyPose(const Posture::CapturedPose& pose)
{
    for (const auto& entry : pose) {
        JointImpl::SetLocalTranslation(entry.first, entry.second.localTranslation);
        // Rotations are kept as quaternions in the clipboard, while the joint takes an exponential
        // map.
        JointImpl::SetLocalRotation(entry.first, maths::QuatExpMap(entry.second.rotation));
    }
}

Posture::BoneMap PostureImpl::CaptureBones()
{
    Posture::BoneMap bones;
    for (const std::string& parent : GetSkeletonJoints(0)) {
        for (const std::string& child : JointImpl::GetChildren(parent)) {
            // The key is the parent first and the child second; PasteChain looks bones up in that
            // order.
            bones[std::make_pair(parent, child)] = Posture::BoneSample { GetTwist(parent, child),
                NodeImpl::GetWorldPosition(child), NodeImpl::GetWorldPosition(parent) };
        }
    }
    return bones;
}

int PostureImpl::CopyPose()
{
    const std::vector<std::string> selected = JointImpl::GetSelectedJoints();
    if (selected.size() >= 2) {
        // With several joints selected it is not clear which chain is meant, so the clipboard is
        // left alone.
        return -1;
    }
    if (selected.empty()) {
        postureworkers::gClipboard.pose = CapturePose();
        const std::vector<std::string> roots = JointImpl::GetAll();
        if (!roots.empty()) {
            postureworkers::gClipboard.root = roots.front();
            postureworkers::gClipboard.rootTranslation = JointImpl::GetLocalTranslation(roots.front());
        }
        return 0;
    }
    // Only a warning can come of this: without a default pose the copy goes on with twists from
    // the identity.
    CheckDefaultPose();
    // The number of joints influenced above the selection sets how far up the chain reaches.
    const int count = static_cast<int>(SceneImpl::GetUpInfluencedBySelection().size());
    postureworkers::gClipboard.chain = JointImpl::GetUpChain(selected.front(), count);
    // Samples all bones of the first skeleton; the chain stored above tells which of them a paste
    // uses.
    postureworkers::gClipboard.bones = CaptureBones();
    return 0;
}

int PostureImpl::PastePose()
{
    const std::vector<std::string> selected = JointImpl::GetSelectedJoints();
    if (selected.size() >= 2) {
        return -1;
    }
    if (selected.empty()) {
        ApplyPose(postureworkers::gClipboard.pose);
        const std::vector<std::string> roots = JointImpl::GetAll();
        // The copied root may have gone with its scene: another character's root must not take its place.
        if (!postureworkers::gClipboard.pose.empty() && !roots.empty()
            && JointImpl::IsJoint(postureworkers::gClipboard.root)) {
            JointImpl::SetLocalTranslation(postureworkers::gClipboard.root, postureworkers::gClipboard.rootTranslation);
        }
        return 0;
    }
    CheckDefaultPose();
    // The target chain's length comes from the influence at the time of the paste, so it may
    // differ from the copied one.
    const int count = static_cast<int>(SceneImpl::GetUpInfluencedBySelection().size());
    PasteChain(postureworkers::gClipboard.chain, JointImpl::GetUpChain(selected.front(), count));
    return 0;
}

int PostureImpl::PasteChain(const std::vector<std::string>& copied, const std::vector<std::string>& target)
{
    // Both chains are turned round to run from the top down to the selected joint. A bone's world
    // direction depends on the joints above it, so those must have their final rotation first.
    const std::vector<std::string> a(copied.rbegin(), copied.rend());
    const std::vector<std::string> t(target.rbegin(), target.rend());
    // Lines the chains up at the selected joint. With 5 joints copied and 3 in the target the
    // offset is 2, and target bones 0 and 1 take copied bones 2 and 3. With 3 copied and 5 in the
    // target it is -2: target bones 0 and 1 are passed over, and bones 2 and 3 take copied bones 0
    // and 1.
    const long offset = static_cast<long>(a.size()) - static_cast<long>(t.size());
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const long e = static_cast<long>(i) + offset;
        if (e < 0) {
            continue;
        }
        const auto found = postureworkers::gClipboard.bones.find(
            std::make_pair(a[static_cast<std::size_t>(e)], a[static_cast<std::size_t>(e) + 1]));
        if (found == postureworkers::gClipboard.bones.end()) {
            // A copied pair with no sample ends the paste; bones turned before it keep their new
            // rotation.
            return -2;
        }
        const Posture::BoneSample& sample = found->second;
        maths::Real3 copiedDirection;
        if (!postureworkers::Direction(sample.parentWorldPosition, sample.childWorldPosition, copiedDirection)) {
            // A copied bone of zero length has no direction to give, so the target bone is left as
            // it is.
            continue;
        }
        const maths::QuatExpMap before = JointImpl::GetLocalRotation(t[i]);
        // With the joint's own rotation cleared, the direction measured next comes from its
        // parents alone, and the turn found from it is the joint's whole local rotation.
        JointImpl::SetLocalRotation(t[i], maths::QuatExpMap());
        maths::Real3 targetDirection;
        if (!postureworkers::Direction(
                NodeImpl::GetWorldPosition(t[i]), NodeImpl::GetWorldPosition(t[i + 1]), targetDirection)) {
            // A bone of zero length has no direction to turn: it keeps its rotation.
            JointImpl::SetLocalRotation(t[i], before);
            continue;
        }
        // The turn between the two world directions, carried into the parent's frame. The parent
        // already has its pasted rotation, as the loop runs from the top.
        maths::Quaternion r = targetDirection.RotationTo(copiedDirection) * JointImpl::GetParentRotation(t[i]);
        r.Normalize();
        // Matching directions leaves the turn about the bone itself open, so the copied twist
        // settles it.
        r = SetTwist(t[i], t[i + 1], r, sample.twist);
        JointImpl::SetLocalRotation(t[i], maths::QuatExpMap(r));
    }
    return 0;
}

bool PostureImpl::CheckDefaultPose()
{
    // A scene without joints has no twist to measure, so it passes without a warning.
    if (!postureworkers::DefaultPoseNode().empty() || SceneImpl::GetJoints().empty()) {
        return true;
    }
    gLogger.Report(QStringLiteral("Cannot find default pose: twists are measured from the identity rotation"),
        QStringLiteral("Please import the character again to store its default pose."), Logger::Warning);
    return false;
}

void CommandState::ResetPoseClipboard()
{
    // Empties both kinds of copy at once. A paste then changes nothing: an empty pose has no
    // joints to set, and an empty chain makes the offset skip every target bone.
    postureworkers::gClipboard = postureworkers::PoseClipboard();
}

} // namespace velk::command
