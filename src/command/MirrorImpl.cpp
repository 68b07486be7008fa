/*
 * Mirrors a character's pose by turning each joint until its bones point along the reflected bones
 * of its counterpart on the other side. ComputeMirrorMapping puts the joints in their default
 * pose, pairs them across the best coordinate plane and records their reference rotations.
 * MirrorPose then reads the settings, samples the bones, picks a start joint and walks down from
 * it, parents first. Both share one static State, so the mapping must be computed before a pose
 * can change: a joint without an entry in it is skipped.
 */
#include "command/MirrorImpl.h"

#include "command/CommandState.h"
#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/NearestPoints.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <set>

namespace velk::command {

namespace mirrorstate {

// A reflected joint must land closer than this to a joint to be paired with it.
constexpr double kMatchDistance = 0.01;
// A new automatic rotation nearer than this to the last one used is dropped, so that the plane
// does not jitter between calls.
constexpr double kAutoRotationHysteresis = 0.01;

// A coordinate plane through the origin is all mirroring ever uses; a zero normal is the unset plane.
const maths::Real3 kYZ(1.0, 0.0, 0.0);
const maths::Real3 kXZ(0.0, 1.0, 0.0);
const maths::Real3 kXY(0.0, 0.0, 1.0);

// What the mapping step leaves for the mirroring step, together with the settings in force.
struct State {
    std::vector<std::string> skeletonJoints;
    // From a joint to its counterpart. A joint on the plane maps to itself, and one without a
    // match has no entry.
    std::map<std::string, std::string> mapping;
    std::map<std::string, MirrorImpl::ReferenceData> referenceData;
    // Keyed by parent and child, and taken before any joint is turned, so it still holds the
    // source pose while the joints change.
    Posture::BoneMap boneSamples;
    // An empty list sets no limit: every mapped joint may then be mirrored.
    std::vector<std::string> influencedJoints;
    maths::Real3 detectedPlane;
    maths::Real3 referencePlane;
    // True when a joint takes the reflection of its own bones, false when it takes that of its
    // counterpart's.
    bool self = false;
    // True when bone vectors are copied as they are, without a reflection.
    bool identity = false;
    // True when the plane turns with the character instead of staying fixed in the world.
    bool automatic = true;
    maths::Quaternion automaticRotation = maths::Quaternion::Identity;
    maths::Quaternion previousAutomaticRotation = maths::Quaternion::Identity;
};

// One state for the whole program. It takes no lock of its own, so callers must already hold the
// scene mutex.
State& Get()
{
    static State gState;
    return gState;
}

// The mirror image of p across the plane through `point` with unit normal n.
maths::Real3 Reflect(const maths::Real3& point, const maths::Real3& n, const maths::Real3& p)
{
    // With the plane through the origin and n = (1, 0, 0), the point (2, 3, 4) has distance 2 and
    // lands on (-2, 3, 4).
    const double distance = (p - point).Dot(n);
    return p - n * (2.0 * distance);
}

maths::Real3 Normalized(maths::Real3 v)
{
    v.Normalize();
    return v;
}

// Shortest-arc rotation from one direction to another.
maths::Quaternion RotationTo(const maths::Real3& from, const maths::Real3& to)
{
    return from.RotationTo(to);
}

// An empty string stands for "no counterpart", which also differs from the joint's own uuid.
std::string Counterpart(const std::string& joint)
{
    const auto found = Get().mapping.find(joint);
    return found == Get().mapping.end() ? std::string() : found->second;
}

// The pointer leads into the sample map and is valid until the next capture replaces that map.
const Posture::BoneSample* Sample(const std::string& parent, const std::string& child)
{
    const auto found = Get().boneSamples.find({ parent, child });
    return found == Get().boneSamples.end() ? nullptr : &found->second;
}

// Looking up a joint that has no record creates a default one, so code that must tell the two
// apart uses find instead.
MirrorImpl::ReferenceData& Reference(const std::string& joint)
{
    return Get().referenceData[joint];
}

// The set sorts the uuids, so "first child" in the methods below means the lowest uuid, not a
// place in the scene.
std::vector<std::string> Children(const std::string& joint)
{
    const std::set<std::string> children = JointImpl::GetChildren(joint);
    return { children.begin(), children.end() };
}

} // namespace mirrorstate

namespace M = mirrorstate;

// Reads the joints where they stand now, so the pose must already be the default one.
std::map<std::string, std::string> MirrorImpl::MatchAcrossPlane(
    const maths::Real3& normal, const std::vector<std::string>& joints, double& sum)
{
    std::vector<maths::Real3> positions;
    positions.reserve(joints.size());
    for (const std::string& joint : joints) {
        positions.push_back(NodeImpl::GetWorldPosition(joint));
    }
    return MatchAcrossPlane(normal, joints, positions, sum);
}

// The positions must match the joints one to one. With the YZ plane, joints at (0.1, 1, 0) and
// (-0.1, 1, 0) are paired with each other, and one at (0, 1, 0) is its own image and pairs with
// itself.
std::map<std::string, std::string> MirrorImpl::MatchAcrossPlane(const maths::Real3& normal,
    const std::vector<std::string>& joints, const std::vector<maths::Real3>& positions, double& sum)
{
    std::map<std::string, std::string> map;
    sum = 0.0;
    const maths::NearestPoints nearest(positions);
    for (std::size_t j = 0; j < joints.size(); ++j) {
        const maths::NearestPoints::Found found = nearest.Nearest(M::Reflect(maths::Real3(), normal, positions[j]));
        // An index equal to the number of joints means that no neighbour was found.
        if (found.index == joints.size()) {
            continue;
        }
        if (found.distance < M::kMatchDistance) {
            map[joints[j]] = joints[found.index];
        }
        // Joints too far from a match count as well, so the sum measures how badly the plane fits
        // the whole skeleton.
        sum += found.distance;
    }
    return map;
}

int MirrorImpl::ComputeMirrorMapping()
{
    // The reset touches the selected joints (every joint when none is), so exactly those are captured and
    // put back: a capture of the first skeleton alone would leave every other character in its default pose.
    std::vector<std::string> touched = JointImpl::GetSelectedJoints();
    if (touched.empty()) {
        touched = scenegraph::SceneGraph::GetInstance()->GetNodesOfType(scene::NodeTypes::Joint);
    }
    std::map<std::string, std::pair<maths::Real3, maths::QuatExpMap>> saved;
    for (const std::string& joint : touched) {
        saved[joint] = { JointImpl::GetLocalTranslation(joint), JointImpl::GetLocalRotation(joint) };
    }
    // Must come after the values are saved and before any position is read: the pairing needs the
    // symmetric default pose.
    SceneImpl::ResetSelectedJoints();

    M::State& state = M::Get();
    state.skeletonJoints = PostureImpl::GetSkeletonJoints(0);
    double sumXY = 0.0;
    double sumXZ = 0.0;
    double sumYZ = 0.0;
    auto mapXY = MatchAcrossPlane(M::kXY, state.skeletonJoints, sumXY);
    auto mapXZ = MatchAcrossPlane(M::kXZ, state.skeletonJoints, sumXZ);
    auto mapYZ = MatchAcrossPlane(M::kYZ, state.skeletonJoints, sumYZ);
    // The lowest sum wins. XZ beats XY when the two tie, and YZ wins any tie it shares for the
    // lowest, including the case of an empty skeleton, where all three sums are 0.
    if (sumXY < sumXZ && sumXY < sumYZ) {
        state.mapping = std::move(mapXY);
        state.detectedPlane = M::kXY;
    } else if (sumXZ <= sumXY && sumXZ < sumYZ) {
        state.mapping = std::move(mapXZ);
        state.detectedPlane = M::kXZ;
    } else {
        state.mapping = std::move(mapYZ);
        state.detectedPlane = M::kYZ;
    }
    // This overrides a plane chosen by the user only until MirrorPose applies the scene's setting
    // again.
    state.referencePlane = state.detectedPlane;

    state.skeletonJoints = PostureImpl::GetSkeletonJoints(0);
    // Recorded while the joints still stand in the default pose, so this has to stay ahead of the
    // restore below.
    for (const std::string& joint : state.skeletonJoints) {
        const maths::Matrix4x4 world = JointImpl::GetWorldTransform(joint);
        state.referenceData[joint] = { JointImpl::GetLocalRotation(joint).GetQuaternion(), world.GetRotation(),
            NodeImpl::GetWorldPosition(joint) };
    }

    for (const auto& [joint, values] : saved) {
        JointImpl::SetLocalTranslation(joint, values.first);
        JointImpl::SetLocalRotation(joint, values.second);
    }
    return 0;
}

// Mode 0 takes the pose from the counterpart and mode 1 from the joint itself. Any other mode
// leaves the flag as it was.
int MirrorImpl::SetMirrorDirection(unsigned mode)
{
    if (mode <= 1) {
        M::Get().self = mode == 1;
    } else {
        std::cout << "Unsupported mode" << std::endl;
    }
    SceneImpl::SetMirrorDirection(static_cast<int>(mode));
    return 0;
}

// Mode 0 reflects the bones and mode 1 copies them. Any other mode leaves the flag as it was.
int MirrorImpl::SetMirrorOperation(unsigned mode)
{
    if (mode <= 1) {
        M::Get().identity = mode == 1;
    } else {
        std::cout << "Unsupported mode" << std::endl;
    }
    SceneImpl::SetMirrorOperation(static_cast<int>(mode));
    return 0;
}

// Mode 0 uses the detected plane and lets it follow the character; modes 1, 2 and 3 fix the plane
// to YZ, XZ and XY.
int MirrorImpl::SetMirrorReferencePlane(unsigned mode)
{
    M::State& state = M::Get();
    switch (mode) {
    case 0:
        state.referencePlane = state.detectedPlane;
        state.automatic = true;
        break;
    case 1:
        state.referencePlane = M::kYZ;
        state.automatic = false;
        break;
    case 2:
        state.referencePlane = M::kXZ;
        state.automatic = false;
        break;
    case 3:
        state.referencePlane = M::kXY;
        state.automatic = false;
        break;
    default:
        std::cout << "Unsupported mode" << std::endl;
        break;
    }
    SceneImpl::SetMirrorReferencePlane(static_cast<int>(mode));
    return 0;
}

std::map<std::string, std::string> MirrorImpl::GetMirrorMapping()
{
    return M::Get().mapping;
}

maths::Real3 MirrorImpl::GetDetectedPlaneNormal()
{
    return M::Get().detectedPlane;
}

maths::Real3 MirrorImpl::GetReferencePlaneNormal()
{
    return M::Get().referencePlane;
}

// The vector from the parent to the mirrored child. The plane is laid through the parent, so only
// its direction matters and the bone keeps its length. For a parent at (1, 2, 0), a child at (3,
// 5, 0) and the normal (1, 0, 0), the image is (-1, 5, 0) and the result (-2, 3, 0).
maths::Real3 MirrorImpl::GetMirroredBoneVector(const Posture::BoneSample& sample)
{
    const M::State& state = M::Get();
    const maths::Real3& a = sample.parentWorldPosition;
    const maths::Real3& c = sample.childWorldPosition;
    if (state.identity) {
        return c - a;
    }
    maths::Real3 n = state.referencePlane;
    if (state.automatic) {
        // Carries the normal from the default pose into the direction the character faces now.
        n = n * state.automaticRotation;
    }
    return M::Reflect(a, n, c) - a;
}

bool MirrorImpl::IsToBeMirrored(const std::string& joint)
{
    const M::State& state = M::Get();
    const auto found = state.mapping.find(joint);
    if (found == state.mapping.end()) {
        return false;
    }
    if (state.influencedJoints.empty()) {
        return true;
    }
    // The influenced joints are the source of the pose. Unless a joint mirrors itself, it is its
    // counterpart that must be in the list, so selecting one arm changes the other.
    const std::string& looked = state.self ? joint : found->second;
    return std::find(state.influencedJoints.begin(), state.influencedJoints.end(), looked)
        != state.influencedJoints.end();
}

// The angle about the axis that brings p1 to the same side as p2. Turning the axis onto Z leaves
// the angle in x and y, and any offset along the axis drops out.
maths::Quaternion MirrorImpl::GetTwistToTarget(
    const maths::Real3& centre, const maths::Real3& axis, const maths::Real3& p1, const maths::Real3& p2)
{
    const maths::Quaternion qa = M::RotationTo(axis, maths::Real3(0.0, 0.0, 1.0));
    const maths::Real3 u1 = (p1 - centre) * qa;
    const maths::Real3 u2 = (p2 - centre) * qa;
    double phi = std::atan2(u2.y, u2.x) - std::atan2(u1.y, u1.x);
    // Brings the angle to zero or above: from (1, 0) to (0, -1) the difference is -pi/2, which
    // becomes 3*pi/2, the same rotation.
    if (phi < 0.0) {
        phi += 2.0 * M_PI;
    }
    return maths::Quaternion(axis, phi);
}

// Aims the joint's only relevant bone along the mirrored source bone, then sets the twist about
// it. Returns 1 when the joint or child has no counterpart, 2 when its own bone has no sample and
// 3 when the source bone has none; the joint is untouched in all three cases.
int MirrorImpl::MirrorSingleChildJoint(const std::string& joint, const std::string& child)
{
    const M::State& state = M::Get();
    std::string b = joint;
    std::string c2 = child;
    if (!state.self) {
        if (state.mapping.count(joint) == 0 || state.mapping.count(child) == 0) {
            return 1;
        }
        b = M::Counterpart(joint);
        c2 = M::Counterpart(child);
    }
    if (M::Sample(joint, child) == nullptr) {
        return 2;
    }
    const double d
        = PostureImpl::GetTwistInFrame(M::Reference(joint).localRotation, PostureImpl::GetBoneFrame(joint, child));
    const Posture::BoneSample* s = M::Sample(b, c2);
    if (s == nullptr) {
        return 3;
    }
    const maths::Real3 v = GetMirroredBoneVector(*s);
    // The swing is measured from a zero local rotation, so this must be set before the child's
    // position is read.
    JointImpl::SetLocalRotation(joint, maths::QuatExpMap(maths::Quaternion::Identity));
    const maths::Real3 u = M::Normalized(NodeImpl::GetWorldPosition(child) - NodeImpl::GetWorldPosition(joint));
    const maths::Quaternion q = M::RotationTo(u, M::Normalized(v));
    // The swing's vector part, as a row vector times the parent's rotation, is the swing in the parent frame.
    const maths::Real3 axis = maths::Real3(q.x, q.y, q.z) * JointImpl::GetParentRotation(joint);
    const maths::Quaternion swing(axis.x, axis.y, axis.z, q.w);
    const double t = PostureImpl::GetTwistInFrame(M::Reference(b).localRotation, PostureImpl::GetBoneFrame(b, c2));
    const double h = s->twist;
    // The source's twist away from its reference is applied the other way round. With d = 0.1, t =
    // 0.2 and h = 0.5 the source has turned by 0.3, and the joint gets -0.2, which is 0.3 below
    // its own reference.
    JointImpl::SetLocalRotation(joint, maths::QuatExpMap(PostureImpl::SetTwist(joint, child, swing, t + d - h)));
    return 0;
}

// For a joint off the plane with at least two children, which the caller ensures. The first child
// fixes the direction and the second the twist about it; further children are carried along. On a
// return of 3 the first rotation has already been made.
int MirrorImpl::MirrorSideJoint(const std::string& joint)
{
    const M::State& state = M::Get();
    const std::vector<std::string> children = M::Children(joint);
    const std::string& c1 = children[0];
    const std::string& c2 = children[1];
    std::string a = state.self ? joint : M::Counterpart(joint);
    std::string m1 = state.self ? c1 : M::Counterpart(c1);
    std::string m2 = state.self ? c2 : M::Counterpart(c2);
    const Posture::BoneSample* s1 = M::Sample(a, m1);
    if (s1 == nullptr) {
        return 2;
    }
    const maths::Real3 t1 = M::Normalized(GetMirroredBoneVector(*s1));
    const maths::Real3 u = M::Normalized(NodeImpl::GetWorldPosition(c1) - NodeImpl::GetWorldPosition(joint));
    PostureImpl::RotateInWorld(joint, M::RotationTo(u, t1));
    const Posture::BoneSample* s2 = M::Sample(a, m2);
    if (s2 == nullptr) {
        return 3;
    }
    const maths::Real3 origin = NodeImpl::GetWorldPosition(joint);
    const maths::Real3 target = origin + GetMirroredBoneVector(*s2);
    // The axis runs through the first child, so this turn leaves that child in place. The second
    // child's position must be read after the first rotation.
    PostureImpl::RotateInWorld(joint, GetTwistToTarget(origin, t1, NodeImpl::GetWorldPosition(c2), target));
    return 0;
}

// For a joint that is its own counterpart. Its two sides swap: a child takes the reflection of its
// opposite child, and the opposite child then sets the twist.
int MirrorImpl::MirrorCentralJoint(const std::string& joint)
{
    // The source is the joint itself, so a plain copy would change nothing.
    if (M::Get().identity) {
        return 0;
    }
    const std::vector<std::string> children = M::Children(joint);
    std::string c;
    for (const std::string& child : children) {
        if (M::Counterpart(child) != child) {
            c = child;
            break;
        }
    }
    // All children lie on the plane, so there is no pair to swap and the first child alone guides
    // the joint.
    if (c.empty()) {
        return MirrorSingleChildJoint(joint, children[0]);
    }
    const std::string c2 = M::Counterpart(c);
    const Posture::BoneSample* s = M::Sample(joint, c);
    const Posture::BoneSample* s2 = M::Sample(joint, c2);
    if (s == nullptr || s2 == nullptr) {
        return 2;
    }
    const maths::Real3 t1 = M::Normalized(GetMirroredBoneVector(*s2));
    const maths::Real3 u = M::Normalized(NodeImpl::GetWorldPosition(c) - NodeImpl::GetWorldPosition(joint));
    PostureImpl::RotateInWorld(joint, M::RotationTo(u, t1));
    const maths::Real3 origin = NodeImpl::GetWorldPosition(joint);
    const maths::Real3 target = origin + GetMirroredBoneVector(*s);
    PostureImpl::RotateInWorld(joint, GetTwistToTarget(origin, t1, NodeImpl::GetWorldPosition(c2), target));
    return 0;
}

// Picks the method by the number of children and by whether the joint is its own counterpart. A
// leaf or an excluded joint returns 0, so the walk goes on to its children.
int MirrorImpl::MirrorJoint(const std::string& joint)
{
    const std::vector<std::string> children = M::Children(joint);
    if (children.empty() || !IsToBeMirrored(joint)) {
        return 0;
    }
    const M::State& state = M::Get();
    // Only a root has its position mirrored, and only across a fixed plane: across YZ, (2, 1, 0)
    // becomes (-2, 1, 0). A plane that follows the character leaves the root where it stands.
    if (!JointImpl::HasParent(joint) && !state.automatic) {
        JointImpl::SetLocalTranslation(
            joint, M::Reflect(maths::Real3(), state.referencePlane, JointImpl::GetLocalTranslation(joint)));
    }
    if (children.size() == 1) {
        return MirrorSingleChildJoint(joint, children[0]) != 0 ? 1 : 0;
    }
    const int r = M::Counterpart(joint) == joint ? MirrorCentralJoint(joint) : MirrorSideJoint(joint);
    return r != 0 ? 2 : 0;
}

// The joint comes before its children, because their world positions and parent rotations depend
// on it. The first failure ends the whole walk, and joints already turned stay turned.
int MirrorImpl::MirrorSubtree(const std::string& joint)
{
    if (MirrorJoint(joint) != 0) {
        return 1;
    }
    for (const std::string& child : M::Children(joint)) {
        if (MirrorSubtree(child) != 0) {
            return 1;
        }
    }
    return 0;
}

int MirrorImpl::MirrorPose()
{
    SketchImpl::ClearSketch();
    // Applied on every call, since a reset or a new mapping may have changed the state behind the
    // scene's settings.
    SetMirrorReferencePlane(static_cast<unsigned>(SceneImpl::GetMirrorReferencePlane()));
    SetMirrorDirection(static_cast<unsigned>(SceneImpl::GetMirrorDirection()));
    SetMirrorOperation(static_cast<unsigned>(SceneImpl::GetMirrorOperation()));

    M::State& state = M::Get();
    state.skeletonJoints = PostureImpl::GetSkeletonJoints(0);
    state.influencedJoints = SceneImpl::GetUpInfluencedBySelection();
    // Must run before any joint turns. Otherwise the second joint of a pair would read the first
    // one's new pose instead of its old one.
    state.boneSamples = PostureImpl::CaptureBones();
    if (state.skeletonJoints.empty()) {
        return -1;
    }

    // One selected joint starts at a branching ancestor, two at their common ancestor, and none or
    // more than two at the root of the first skeleton joint.
    const std::vector<std::string> selected = JointImpl::GetSelectedJoints();
    std::string start;
    if (selected.size() == 1) {
        const std::vector<std::string> path = JointImpl::GetPathToRoot(selected[0]);
        const std::size_t k = state.influencedJoints.size();
        // Outside the path the start is not settled: nothing is mirrored.
        if (k >= 1 && k <= path.size()) {
            start = JointImpl::GetBranchingAncestor(path[k - 1]);
        }
    } else if (selected.size() == 2) {
        start = PostureImpl::GetCommonAncestor(selected[0], selected[1]);
    } else {
        start = JointImpl::GetRoot(state.skeletonJoints.front());
    }
    if (start.empty()) {
        return 0;
    }

    if (state.automatic) {
        // A joint without reference data gets no automatic rotation.
        const auto found = state.referenceData.find(start);
        state.previousAutomaticRotation = state.automaticRotation;
        if (found != state.referenceData.end()) {
            // The turn of the start joint since the default pose; it is the identity when the
            // joint still stands as recorded.
            maths::Quaternion rotation
                = JointImpl::GetWorldTransform(start).GetRotation() * found->second.worldRotation.Inverse();
            rotation.Normalize();
            state.automaticRotation = rotation;
        } else {
            state.automaticRotation = maths::Quaternion::Identity;
        }
        const double angle = (state.previousAutomaticRotation.Inverse() * state.automaticRotation).Log().Length();
        // Going back to the rotation last used lets a slow drift add up: steps of 0.004 about one
        // axis are dropped at 0.004 and 0.008 and taken at 0.012.
        if (angle < M::kAutoRotationHysteresis) {
            state.automaticRotation = state.previousAutomaticRotation;
        }
    }
    // The result of the walk is not passed on, so 0 does not tell whether every joint was reached.
    MirrorSubtree(start);
    return 0;
}

// Defined here because State is known only here. It also empties the mapping, so MirrorPose turns
// no joint until ComputeMirrorMapping has run again.
void CommandState::ResetMirror()
{
    mirrorstate::Get() = mirrorstate::State();
}

} // namespace velk::command
