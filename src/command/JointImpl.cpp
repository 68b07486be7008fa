/*
 * Walks the skeleton through the scene graph, reads and writes joint attributes by name, and turns
 * joints into streamed records and back. The upward queries build on GetPathToRoot, which lists
 * the joint first and its root last, and the subtree walks go through GetChildren. The setters for
 * type, pinning mode and weights share one pattern: a bad value is Rejected with a Warning, the
 * value already held is Unchanged, and a write is Changed. When the joint or its attribute is
 * missing they leave the status as it came in, so the caller must set it beforehand. Joint data
 * lives in the graph, hence the need to hold the scene mutex across a call.
 */
#include "command/JointImpl.h"

#include "command/AnimLayerImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGJoint.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace {

namespace T = scene::NodeTypes;

constexpr int kBallAndSocketType = 5;
constexpr int kSixDoFsType = 7;

void WarnAboutJoint(const char* error, const char* solution)
{
    gLogger.Report(QString::fromUtf8(error), QString::fromUtf8(solution), Logger::Warning);
}

// The weight setters: [0, 100] both ends included, exact equality.
double SetJointWeight(const std::string& uuid, const char* attributeName, double weight, const char* error,
    const char* solution, CommandStatus& status)
{
    // A missing attribute makes the requested weight stand in for the current one, so the caller
    // gets its own number back and the status stays as it was.
    scenegraph::SGAttribute<double>* attribute = attributes::Find<double>(uuid, attributeName);
    const double current = attribute != nullptr ? attribute->GetValue() : weight;
    // NaN needs its own test because both range comparisons are false for it and would let it
    // through. The range is tested before the missing attribute, so 100.5 is refused with a
    // Warning even for an unknown uuid, while 0.0 and 100.0 pass.
    if (std::isnan(weight) || weight > 100.0 || weight < 0.0) {
        WarnAboutJoint(error, solution);
        status = status::Rejected;
        return current;
    }
    if (attribute == nullptr) {
        return current;
    }
    if (weight == current) {
        status = status::Unchanged;
        return current;
    }
    // The value goes straight into the attribute found above, so the modification has to be
    // recorded with the graph by hand; the early returns above record nothing.
    attribute->SetValue(weight);
    attributes::Graph()->RecordModification(attribute);
    status = status::Changed;
    return weight;
}

// One NaN or infinite component is enough to refuse the whole value.
bool IsFiniteStreamValue(const maths::Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool IsFiniteStreamValue(const maths::Real3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Each child's descendants in turn, then the children themselves, all into one list: a list per level copied into
// the level above would cost a chain of n joints n² / 2 copies.
void AppendDescendants(const std::string& uuid, bool stopAtBranch, std::vector<std::string>& descendants)
{
    const std::set<std::string> children = JointImpl::GetChildren(uuid);
    // A branching joint adds neither its children nor anything below them. With A above B and B
    // above C and D, the call on A gives [B] with stopAtBranch and [C, D, B] without it.
    if (stopAtBranch && children.size() > 1) {
        return;
    }
    for (const std::string& child : children) {
        AppendDescendants(child, stopAtBranch, descendants);
    }
    descendants.insert(descendants.end(), children.begin(), children.end());
}

} // namespace

std::string JointImpl::GetParent(const std::string& uuid)
{
    return attributes::Read(uuid, "Parent", std::string());
}

bool JointImpl::HasParent(const std::string& uuid)
{
    return !GetParent(uuid).empty();
}

// The set sorts the uuids, which gives the walks below their fixed visiting order whatever the
// order of the connections.
std::set<std::string> JointImpl::GetChildren(const std::string& uuid)
{
    return attributes::Graph()->GetChildren(uuid);
}

std::vector<std::string> JointImpl::GetChildJoints(const std::string& uuid)
{
    if (NodeImpl::GetTypeId(uuid) != T::Joint) {
        return {};
    }
    // Unlike GetChildren, this keeps the order of the connections, so the two lists can differ in
    // order for the same joint.
    return attributes::Graph()->GetConnectedNodes(uuid, "Self", "Parent");
}

std::vector<std::string> JointImpl::GetPathToRoot(const std::string& uuid)
{
    std::vector<std::string> path;
    if (uuid.empty()) {
        return path;
    }
    // The uuid is added before anything looks it up, which is why an unknown uuid still yields a
    // path of one entry.
    path.push_back(uuid);
    // The graph refuses connections that close a cycle; the bound only keeps a damaged graph from hanging.
    const std::size_t bound = attributes::Graph()->GetNodeCount() + 1;
    // A path without a cycle has at most as many entries as the graph has nodes, so the bound
    // cannot cut it short. With 3 nodes the bound is 4: a sound path ends by itself at 3 entries
    // or fewer, and a cycle is left at 5.
    for (std::string parent = GetParent(uuid); !parent.empty() && path.size() <= bound; parent = GetParent(parent)) {
        path.push_back(parent);
    }
    return path;
}

std::vector<std::string> JointImpl::GetUpChain(const std::string& uuid, int count)
{
    std::vector<std::string> path = GetPathToRoot(uuid);
    // Clamping is done in int, before the cast, because a negative count cast to size_t would
    // become huge. For a path of 3 entries, a count of -1 keeps 0, 2 keeps 2 and 10 keeps 3.
    const std::size_t kept = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(path.size())));
    path.resize(kept);
    return path;
}

std::string JointImpl::GetRoot(const std::string& uuid)
{
    const std::vector<std::string> path = GetPathToRoot(uuid);
    return path.empty() ? std::string() : path.back();
}

// Turns both paths root first, cuts them to the last shared joint and joins them. With R above S
// and S above A and B, the paths [R, S, A] and [R, S, B] become [S, A] and [S, B], and the result
// is [S, A, B]. The result is therefore not a step by step walk: B follows A although they are
// siblings.
std::vector<std::string> JointImpl::GetPathBetween(const std::string& a, const std::string& b)
{
    std::vector<std::string> first = GetPathToRoot(a);
    if (first.empty()) {
        return first;
    }
    std::reverse(first.begin(), first.end());
    // When b is a itself or one of its ancestors, the answer is the stretch from b down to a, and
    // the second path is not needed.
    const auto found = std::find(first.begin(), first.end(), b);
    if (found != first.end()) {
        first.erase(first.begin(), found);
        return first;
    }
    std::vector<std::string> second = GetPathToRoot(b);
    if (second.empty()) {
        return second;
    }
    std::reverse(second.begin(), second.end());
    TrimToCommonAncestor(first, second);
    // The second path starts with the shared joint that the first already holds, so it is skipped
    // to keep it from appearing twice.
    first.insert(first.end(), second.begin() + 1, second.end());
    return first;
}

void JointImpl::TrimToCommonAncestor(std::vector<std::string>& first, std::vector<std::string>& second)
{
    if (first.empty() || second.empty()) {
        return;
    }
    std::size_t shared = 0;
    while (shared < first.size() && shared < second.size() && first[shared] == second[shared]) {
        ++shared;
    }
    // With nothing shared, the subtraction below would wrap around, since shared is unsigned.
    if (shared == 0) {
        return;
    }
    // One shared joint is kept as the new start of both paths. For [R, S, A] and [R, S, B] two
    // entries match, so one is dropped from each.
    const auto dropped = static_cast<std::ptrdiff_t>(shared - 1);
    first.erase(first.begin(), first.begin() + dropped);
    second.erase(second.begin(), second.begin() + dropped);
}

int JointImpl::GetDistanceToAncestor(const std::string& ancestor, const std::string& uuid)
{
    const std::vector<std::string> path = GetPathToRoot(uuid);
    const auto found = std::find(path.begin(), path.end(), ancestor);
    // The path begins with the joint itself, so an index in it equals the number of parent steps:
    // in [hand, elbow, shoulder] the shoulder is 2 away. A caller that must tell "same joint" from
    // "not an ancestor" cannot do so from the 0.
    return found == path.end() ? 0 : static_cast<int>(found - path.begin());
}

std::string JointImpl::GetBranchingAncestor(const std::string& uuid)
{
    const std::vector<std::string> path = GetPathToRoot(uuid);
    // Starts at 1 so that the joint's own children do not count. An ancestor with two children is
    // passed over; the search stops at the first with three.
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (GetChildren(path[i]).size() > 2) {
            return path[i];
        }
    }
    return path.empty() ? std::string() : path.back();
}

std::set<std::string> JointImpl::GetNeighbours(const std::string& uuid)
{
    std::set<std::string> neighbours = GetChildren(uuid);
    // A root adds an empty string here, so a caller that looks up the neighbours has to expect
    // that entry.
    neighbours.insert(GetParent(uuid));
    return neighbours;
}

std::vector<std::string> JointImpl::GetDescendants(const std::string& uuid, bool stopAtBranch)
{
    std::vector<std::string> descendants;
    AppendDescendants(uuid, stopAtBranch, descendants);
    return descendants;
}

// Recurses with one level less per step and stops early where a branch ends. A negative depth
// meets neither 0 nor 1, so it runs down to the last joint of each branch.
std::vector<std::string> JointImpl::GetDescendantsAtDepth(const std::string& uuid, int depth)
{
    if (depth == 0) {
        return {};
    }
    const std::set<std::string> children = GetChildren(uuid);
    // A branch shorter than the depth is represented by its last joint. Called on a joint without
    // children, this returns the joint itself.
    if (children.empty()) {
        return { uuid };
    }
    if (depth == 1) {
        return std::vector<std::string>(children.begin(), children.end());
    }
    std::vector<std::string> found;
    for (const std::string& child : children) {
        const std::vector<std::string> below = GetDescendantsAtDepth(child, depth - 1);
        // Inserting at the front puts later children first. With A above B and C, B above D, and C
        // above E and F, depth 2 from A gives [D] after B and [E, F, D] after C; within one parent
        // the ascending order stays.
        found.insert(found.begin(), below.begin(), below.end());
    }
    return found;
}

void JointImpl::CollectDownJoints(const std::string& uuid, int depth, std::vector<std::string>& out)
{
    out.push_back(uuid);
    // Tested after the joint is added, so depth 0 gives the joint alone and depth 2 gives it, its
    // children and its grandchildren. A negative depth moves away from 0 and leaves the end of
    // each branch as the only stop.
    if (depth == 0) {
        return;
    }
    for (const std::string& child : GetChildren(uuid)) {
        CollectDownJoints(child, depth - 1, out);
    }
}

bool JointImpl::IsSingleChain(const std::string& uuid)
{
    std::set<std::string> children = GetChildren(uuid);
    while (children.size() == 1) {
        // The call finishes before its result replaces the set, so the reference to the set's own
        // element stays valid for as long as it is used.
        children = GetChildren(*children.begin());
    }
    return children.empty();
}

int JointImpl::GetDepth(const std::string& uuid)
{
    auto* joint = dynamic_cast<scenegraph::SGJoint*>(attributes::Graph()->GetNode(T::Joint, uuid));
    // 0 is also the depth of a root joint, so it does not prove that the uuid is unknown.
    return joint != nullptr ? joint->GetDepth() : 0;
}

std::vector<std::string> JointImpl::GetAll()
{
    std::vector<std::string> roots;
    for (scenegraph::SGBaseNode* root : attributes::Graph()->GetRootJoints()) {
        roots.push_back(root->GetUuid());
    }
    return roots;
}

std::vector<std::string> JointImpl::GetSelectedJoints()
{
    return SceneImpl::GetSelectedNodes(T::Joint);
}

bool JointImpl::Is6DoFs(const std::string& uuid)
{
    return GetAnatomicalType(uuid) == kSixDoFsType;
}

bool JointImpl::IsJoint(const std::string& uuid)
{
    return attributes::Graph()->GetNode(T::Joint, uuid) != nullptr;
}

int JointImpl::SetAnatomicalType(const std::string& uuid, int type, CommandStatus& status)
{
    // Read before the checks, so that a refused or unchanged call can return the type in force.
    const int current = GetAnatomicalType(uuid);
    if (type != kBallAndSocketType && type != kSixDoFsType) {
        WarnAboutJoint("Cannot set joint type", "Please try again with a joint type being a 3 or 6 DoFs joint");
        status = status::Rejected;
        return current;
    }
    if (!IsJoint(uuid)) {
        return current;
    }
    if (type == current) {
        status = status::Unchanged;
        return current;
    }
    attributes::Write(uuid, "AnatomicalType", type);
    // Comes after the write, so the reset managers meet the new type, and is reached only when the
    // type really changes.
    SceneImpl::ResetNumIKManagers();
    status = status::Changed;
    return type;
}

void JointImpl::SetDownPinningMode(const std::string& uuid, unsigned mode, CommandStatus& status)
{
    // The mode is unsigned, so a negative int passed in arrives as a huge value and this one
    // comparison refuses it too.
    if (mode > static_cast<unsigned>(scene::PinningMode::TR)) {
        WarnAboutJoint("Down pinning mode is not valid", "Please use a valid Down pinning mode");
        status = status::Rejected;
        return;
    }
    scenegraph::SGAttribute<scene::PinningMode>* attribute
        = attributes::Find<scene::PinningMode>(uuid, "DownPinningMode");
    if (attribute == nullptr) {
        return;
    }
    const auto requested = static_cast<scene::PinningMode>(mode);
    if (attribute->GetValue() == requested) {
        status = status::Unchanged;
        return;
    }
    attribute->SetValue(requested);
    attributes::Graph()->RecordModification(attribute);
    status = status::Changed;
}

double JointImpl::SetRotWeight(const std::string& uuid, double weight, CommandStatus& status)
{
    return SetJointWeight(uuid, "RotWeight", weight, "Cannot set joint rotation weight as it not in [0..100] range",
        "Please try again with a joint rotation weight in [0..100] range", status);
}

double JointImpl::SetTransWeight(const std::string& uuid, double weight, CommandStatus& status)
{
    return SetJointWeight(uuid, "TransWeight", weight,
        "Cannot set joint translation weight as it not in [0..100] range",
        "Please try again with a joint translation weight in [0..100] range", status);
}

bool JointImpl::SetSketchable(const std::string& uuid, bool sketchable)
{
    return attributes::Write(uuid, "Sketchable", sketchable);
}

int JointImpl::GetAnatomicalType(const std::string& uuid)
{
    // The fallback 0 is neither of the two types SetAnatomicalType accepts, so Is6DoFs is false
    // for a missing joint.
    return attributes::Read(uuid, "AnatomicalType", 0);
}

bool JointImpl::GetSketchable(const std::string& uuid)
{
    // A node without the attribute counts as sketchable.
    return attributes::Read(uuid, "Sketchable", true);
}

maths::Real3 JointImpl::GetCenter(const std::string& uuid)
{
    return attributes::Read(uuid, "Center", maths::Real3());
}

maths::Real3 JointImpl::GetLocalTranslation(const std::string& uuid)
{
    return attributes::Read(uuid, "LocalTranslation", maths::Real3());
}

maths::QuatExpMap JointImpl::GetLocalRotation(const std::string& uuid)
{
    return attributes::Read(uuid, "LocalRotation", maths::QuatExpMap());
}

maths::Matrix4x4 JointImpl::GetParentTransform(const std::string& uuid)
{
    return attributes::Read(uuid, "ParentTransform", maths::Matrix4x4());
}

maths::Matrix4x4 JointImpl::GetWorldTransform(const std::string& uuid)
{
    return attributes::Read(uuid, "WorldTransform", maths::Matrix4x4());
}

maths::Matrix3x3 JointImpl::GetParentRotation(const std::string& uuid)
{
    return GetParentTransform(uuid).GetRotationMatrix().Transposed();
}

maths::Matrix3x3 JointImpl::GetWorldRotation(const std::string& uuid)
{
    return GetWorldTransform(uuid).GetRotationMatrix().Transposed();
}

void JointImpl::SetLocalTranslation(const std::string& uuid, const maths::Real3& translation)
{
    attributes::Write(uuid, "LocalTranslation", translation);
}

void JointImpl::SetLocalRotation(const std::string& uuid, const maths::QuatExpMap& rotation)
{
    attributes::Write(uuid, "LocalRotation", rotation);
}

void JointImpl::KeepShownPoseAround(const std::string& uuid)
{
    auto* joint = dynamic_cast<scenegraph::SGJoint*>(attributes::Graph()->GetNode(uuid));
    if (joint == nullptr) {
        return;
    }
    // The pose the view shows, and a query answers: the frame solved where its inputs moved since.
    attributes::Graph()->SolveFramePose();
    // Must follow the solve above: the managers that control this joint then keep the pose solved
    // from the current inputs and not an earlier one.
    for (const std::string& manager : attributes::Graph()->GetConnectedNodes(uuid, "Self", "ControlledJoints")) {
        if (auto* node = dynamic_cast<scenegraph::SGNumIKManager*>(attributes::Graph()->GetNode(manager))) {
            node->KeepPoseMovedWith(*joint);
        }
    }
}

const std::vector<std::string>& JointImpl::GetKeyableAttributes()
{
    static const std::vector<std::string> attributes { "LocalTranslation", "LocalRotation" };
    return attributes;
}

std::vector<std::string> JointImpl::GetKeys(const std::string& uuid)
{
    std::vector<std::string> keys;
    if (!IsJoint(uuid)) {
        return keys;
    }
    // These names are spelled out separately from GetKeyableAttributes, so a change to one list
    // does not reach the other.
    for (const char* attribute : { "LocalTranslation", "LocalRotation" }) {
        const std::vector<std::string> curveKeys
            = AnimLayerImpl::GetConnectedKeys(AnimLayerImpl::GetAnimCurve(uuid, attribute, std::string()));
        keys.insert(keys.end(), curveKeys.begin(), curveKeys.end());
    }
    return keys;
}

StreamedJoint JointImpl::GetStreamingTransform(
    const std::string& uuid, maths::Quaternion orient, const maths::Matrix3x3& reference)
{
    StreamedJoint joint;
    joint.name = NodeImpl::GetName(uuid);
    joint.anatomicalType = GetAnatomicalType(uuid);
    // In Keep mode the caller's orientation is replaced by the identity, so the multiplications
    // below leave the joint's rotation as it is.
    if (SceneImpl::GetStreamingJointOrientMode() == scene::StreamingJointOrientMode::Keep) {
        orient = maths::Quaternion();
    }
    constexpr int kWorld = static_cast<int>(scene::Space::World);
    constexpr int kParent = static_cast<int>(scene::Space::Parent);
    switch (SceneImpl::GetStreamingJointSpace()) {
    case scene::Space::World:
        joint.rotation = orient * NodeImpl::GetRotation(uuid, kWorld).GetQuaternion();
        joint.translation = NodeImpl::GetTranslation(uuid, kWorld);
        break;
    case scene::Space::ParentInWorld: {
        const maths::Quaternion parentSpace = NodeImpl::GetRotation(uuid, kParent).GetQuaternion();
        // Expresses the turn in the basis given by reference, which must therefore be invertible;
        // an identity reference leaves the turn unchanged. Here orient multiplies from the right,
        // in the other two cases from the left, and the order matters because rotations do not
        // commute.
        const maths::Matrix3x3 turned = reference.Inverse() * (parentSpace * orient).ToMatrix3x3() * reference;
        joint.rotation = turned.ToQuaternion();
        // This case mixes spaces on purpose of its setting: the rotation is relative to the
        // parent, the translation is in the world.
        joint.translation = NodeImpl::GetTranslation(uuid, kWorld);
        break;
    }
    // Any other space value is streamed relative to the parent, including one added to the
    // enumeration later.
    default:
        joint.rotation = orient * NodeImpl::GetRotation(uuid, kParent).GetQuaternion();
        joint.translation = NodeImpl::GetTranslation(uuid, kParent);
        break;
    }
    return joint;
}

void JointImpl::SetJointValues(const StreamedJoint& joint, CommandStatus& status)
{
    const std::string uuid = SceneImpl::GetJointByName(joint.name);
    // A copy, because the record is const and the rotation is normalised below.
    maths::Quaternion rotation = joint.rotation;
    // A peer's value goes straight into the pose and the saved scene: nothing that is not a finite rotation.
    if (uuid.empty() || !IsFiniteStreamValue(rotation) || !IsFiniteStreamValue(joint.translation)
        || rotation.Norm() < 1e-5) {
        // The checks come before the first write, so a refused record leaves the joint untouched.
        // A quaternion of length 1e-6 is refused as having no usable direction; one of length 2 is
        // accepted and scaled to 1.
        status = status::Rejected;
        return;
    }
    rotation.Normalize();
    attributes::Write(uuid, "LocalRotation", maths::QuatExpMap(rotation));
    // Other joint types keep their own translation, and the received one is dropped without
    // changing the status.
    if (Is6DoFs(uuid)) {
        // The stored translation is an offset from the joint's centre: a received (1, 2, 3) with a
        // centre at (1, 0, 0) is written as (0, 2, 3).
        attributes::Write(uuid, "LocalTranslation", joint.translation - GetCenter(uuid));
    }
    // The new values are not compared with the old, so a record that repeats the current pose also
    // reports Changed.
    status = status::Changed;
}

} // namespace velk::command
