/*
 * Carries out reads and writes on scene nodes found by uuid, and converts rotations and
 * translations between world, local, screen and parent space. Reads go through typed attribute
 * lookups that fall back to a neutral value. Transform commands first find the node that really
 * carries the transform, then resolve the space, turn the input into that node's own local value
 * and write it. Setters report their outcome through `status`: equal names, flags and rotation
 * orders are not written again, so they record no modification. Matrices act on row vectors, so `a
 * * b` applies `a` first and a world transform times the inverse of its parent's gives the local
 * one.
 */
#include "command/NodeImpl.h"

#include "command/AnimLayerImpl.h"
#include "command/CameraImpl.h"
#include "command/JointImpl.h"
#include "command/LightImpl.h"
#include "command/NodeAttributes.h"
#include "command/PreferredBends.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "maths/Matrix3x3.h"
#include "maths/RotationValue.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace {

namespace T = scene::NodeTypes;

// Fallback for transforms that cannot be read: a missing node behaves as if it stood at the world
// origin, unturned, so the matrix arithmetic below needs no null checks.
const maths::Matrix4x4 kNodeIdentity;

// World is the answer when the tool settings or their Space attribute cannot be read.
int NodeToolSpace()
{
    return static_cast<int>(attributes::Read(SceneImpl::GetDefaultToolSettings(), "Space", scene::Space::World));
}

// Only -1 is replaced. Other numbers, including ones that name no space, pass through and land in
// the `default` branch of the caller's switch, which differs from method to method.
int ResolveNodeSpace(int space)
{
    return space == -1 ? NodeToolSpace() : space;
}

// Screen space needs the scene's one camera; "" when there is not exactly one.
std::string ScreenSpaceCamera()
{
    // With no camera, or with two, there is no telling whose screen is meant. Callers test for ""
    // and then answer a neutral value or leave the node as it is.
    const std::vector<std::string> cameras = CameraImpl::GetAll();
    return cameras.size() == 1 ? cameras.front() : std::string();
}

maths::Matrix4x4 NodeWorldTransform(const std::string& uuid)
{
    return attributes::Read(uuid, "WorldTransform", kNodeIdentity);
}

maths::Matrix4x4 NodeParentTransform(const std::string& uuid)
{
    return attributes::Read(uuid, "ParentTransform", kNodeIdentity);
}

// The turn of the node's parent in the world, without the scale a node above that is no joint may give its transform.
maths::Matrix4x4 ParentTurn(const std::string& uuid)
{
    // Rebuilds an orthonormal frame from the first two rows. Rows (2,0,0) and (1,3,0) give x =
    // (1,0,0); taking x's share out of the second row leaves (0,3,0), so y = (0,1,0) and z = x
    // cross y = (0,0,1). The result can be inverted as a rigid matrix, which a scaled parent could
    // not.
    const maths::Matrix3x3 parent = NodeParentTransform(uuid).GetRotationMatrix();
    maths::Real3 x = parent.GetRow(0);
    // A parent flattened by a zero scale has no turn to read.
    if (!x.Normalize()) {
        return maths::Matrix4x4();
    }
    // Without this subtraction a sheared parent would give a y that is not square to x, and the
    // matrix would be no rotation.
    maths::Real3 y = parent.GetRow(1) - x * x.Dot(parent.GetRow(1));
    // Fails when the second row is zero or parallel to the first: nothing is left of it once x's
    // share is gone. The parent then counts as unturned.
    if (!y.Normalize()) {
        return maths::Matrix4x4();
    }
    // The third row of the parent is not read. Taking z from the cross product keeps the frame
    // right-handed even under a mirrored parent.
    const maths::Real3 z = x.Cross(y);
    return maths::Matrix3x3(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z).ToMatrix4x4();
}

// The one node at the other end of the connection, or "" when there is none or several.
std::string SingleConnectedNode(const std::string& uuid, const std::string& attribute, const std::string& other)
{
    const std::vector<std::string> nodes = attributes::Graph()->GetConnectedNodes(uuid, attribute, other);
    return nodes.size() == 1 ? nodes.front() : std::string();
}

// Catches NaN as well as both infinities. One such component would spread through the matrix
// products into the stored translation.
bool HasNonFinite(const maths::Real3& v)
{
    return !(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

void WarnAboutNode(const QString& error, const QString& solution)
{
    gLogger.Report(error, solution, Logger::Warning);
}

// Flag setters share one shape: equal gives Unchanged, otherwise the write is recorded.
bool SetNodeFlag(const std::string& uuid, const char* attributeName, bool value, CommandStatus& status)
{
    // The requested value is returned on each path, even when the node has no such flag, so only
    // `status` tells a caller whether something was written.
    scenegraph::SGAttribute<bool>* attribute = attributes::Find<bool>(uuid, attributeName);
    if (attribute == nullptr) {
        status = status::NothingDone;
        return value;
    }
    if (attribute->GetValue() == value) {
        status = status::Unchanged;
        return value;
    }
    attribute->SetValue(value);
    attributes::Graph()->RecordModification(attribute);
    status = status::Changed;
    return value;
}

// The order of these names matters: GetAnimCurves returns its curves in it. The list is built on
// the first call and shared by reference afterwards.
const std::vector<std::string>& TransformKeyables()
{
    static const std::vector<std::string> attributes { "LocalRotation", "LocalTranslation" };
    return attributes;
}

// Translation comes before rotation here, the reverse of TransformKeyables. PinningMode is an
// integer attribute and takes its own path in GetAnimCurves.
const std::vector<std::string>& EffectorKeyables()
{
    static const std::vector<std::string> attributes { "LocalTranslation", "LocalRotation", "PinningMode" };
    return attributes;
}

} // namespace

bool NodeImpl::Exists(const std::string& uuid)
{
    return attributes::Graph()->NodeExists(uuid);
}

std::string NodeImpl::GetName(const std::string& uuid)
{
    return attributes::Read(uuid, "Name", std::string());
}

std::string NodeImpl::GetType(const std::string& uuid)
{
    return attributes::TypeName(uuid);
}

int NodeImpl::GetTypeId(const std::string& uuid)
{
    return scene::StringToNodeType(GetType(uuid));
}

QJsonObject NodeImpl::GetInfos(const std::string& uuid)
{
    return attributes::Graph()->NodeToJson(uuid);
}

QJsonObject NodeImpl::GetAttributeInfos(const std::string& uuid, const std::string& attributeName)
{
    return attributes::Graph()->AttributeToJson(uuid, attributeName);
}

std::vector<std::string> NodeImpl::GetConnectedNodes(
    const std::string& uuid, const std::string& attributeName, const std::string& otherAttributeName)
{
    return attributes::Graph()->GetConnectedNodes(uuid, attributeName, otherAttributeName);
}

std::vector<std::string> NodeImpl::GetConnectedAttributes(const std::string& uuid, const std::string& attributeName)
{
    return attributes::Graph()->GetConnectedAttributes(uuid, attributeName);
}

std::vector<std::string> NodeImpl::GetKeyableAttributes(const std::string& uuid)
{
    // A missing node has type number 0 and ends in `default`, as do the types without keyable
    // attributes, so callers can loop over the result without a check.
    switch (GetTypeId(uuid)) {
    case T::Transform:
        return TransformKeyables();
    case T::Joint:
        return JointImpl::GetKeyableAttributes();
    case T::Light:
        return LightImpl::GetAnimatableAttributes();
    case T::NumIKEffector:
        return EffectorKeyables();
    default:
        return {};
    }
}

// Attributes without a curve are skipped, not filled with "". If only LocalTranslation of a
// transform is animated, the list has one entry, so an index into it does not match an index into
// the keyable attributes.
std::vector<std::string> NodeImpl::GetAnimCurves(const std::string& uuid, CommandStatus& status)
{
    status = status::NothingDone;
    std::vector<std::string> curves;
    if (uuid.empty()) {
        return curves;
    }
    for (const std::string& attribute : GetKeyableAttributes(uuid)) {
        // Integer keys live outside the layers: the one curve feeding the attribute.
        if (attribute == "PinningMode") {
            const std::string curve = SingleConnectedNode(uuid, attribute, "CurrentInt");
            // For an input, the connection lookup returns the feeding node whatever its attribute
            // is, so the type has to be checked before the node may count as a curve.
            if (!curve.empty() && GetTypeId(curve) == T::IntAnimCurve) {
                curves.push_back(curve);
            }
            continue;
        }
        const std::string curve = AnimLayerImpl::GetAnimCurve(uuid, attribute, std::string());
        if (!curve.empty()) {
            curves.push_back(curve);
        }
    }
    // Nothing is written to the scene. Changed is set even when no curve was found; NothingDone is
    // left only for an empty uuid.
    status = status::Changed;
    return curves;
}

maths::Real3 NodeImpl::GetWorldPosition(const std::string& uuid)
{
    return NodeWorldTransform(uuid).GetTranslation();
}

bool NodeImpl::IsSelected(const std::string& uuid)
{
    const std::vector<std::string> nodes = SceneImpl::GetSelectedNodes(T::NoType);
    if (std::find(nodes.begin(), nodes.end(), uuid) != nodes.end()) {
        return true;
    }
    // Keys picked in the curve view are kept in a selection group of their own, so a uuid absent
    // from the node selection may still be found here.
    const auto keys
        = attributes::Read(SceneImpl::GetDefaultKeysInACVSelectionGroup(), "SelectedNodes", std::vector<std::string>());
    return std::find(keys.begin(), keys.end(), uuid) != keys.end();
}

// Returns the name the node has after the call, or "" when it has no Name attribute. Other nodes
// with the same name are not looked for.
std::string NodeImpl::SetName(const std::string& uuid, const std::string& name, CommandStatus& status)
{
    scenegraph::SGAttribute<std::string>* attribute = attributes::Find<std::string>(uuid, "Name");
    if (attribute == nullptr) {
        status = status::NothingDone;
        return std::string();
    }
    const std::string current = attribute->GetValue();
    if (current == name) {
        status = status::Unchanged;
        return current;
    }
    attribute->SetValue(name);
    attributes::Graph()->RecordModification(attribute);
    status = status::Changed;
    return name;
}

bool NodeImpl::SetActive(const std::string& uuid, bool active, CommandStatus& status)
{
    return SetNodeFlag(uuid, "Active", active, status);
}

bool NodeImpl::SetVisible(const std::string& uuid, bool visible, CommandStatus& status)
{
    return SetNodeFlag(uuid, "Visible", visible, status);
}

std::string NodeImpl::GetUpstreamTransformNode(const std::string& uuid)
{
    scenegraph::SGBaseNode* node = attributes::Graph()->GetNode(uuid);
    // The type is read from the node itself below, so a missing node has to leave here.
    if (node == nullptr) {
        return std::string();
    }
    switch (node->GetType()) {
    case T::Joint:
    case T::Transform:
    case T::Camera:
        return uuid;
    // A pivot is traced through its translation, not through ParentTransform as the remaining
    // types are.
    case T::Pivot:
        return SingleConnectedNode(uuid, "LocalTranslation", "LocalTranslationOut");
    default:
        return SingleConnectedNode(uuid, "ParentTransform", "WorldTransform");
    }
}

// The result keeps one entry per input, "" included, so entry i belongs to `uuids[i]`. Two inputs
// carried by the same node give that node twice.
std::vector<std::string> NodeImpl::GetUpstreamTransformNodes(const std::vector<std::string>& uuids)
{
    std::vector<std::string> upstream;
    upstream.reserve(uuids.size());
    for (const std::string& uuid : uuids) {
        upstream.push_back(GetUpstreamTransformNode(uuid));
    }
    return upstream;
}

maths::QuatExpMap NodeImpl::GetRotation(const std::string& uuid, int space)
{
    const std::string upstream = GetUpstreamTransformNode(uuid);
    if (upstream.empty()) {
        return maths::QuatExpMap();
    }
    // Local space falls to `default`: measured against its own axes a node has no rotation, so the
    // answer is the neutral one.
    switch (ResolveNodeSpace(space)) {
    case static_cast<int>(scene::Space::World):
        return attributes::Read(upstream, "WorldRotation", maths::QuatExpMap());
    case static_cast<int>(scene::Space::Screen): {
        const std::string camera = ScreenSpaceCamera();
        if (camera.empty()) {
            return maths::QuatExpMap();
        }
        maths::QuatExpMap rotation = attributes::Read(uuid, "WorldRotation", maths::QuatExpMap());
        // Multiplying by the inverse of the camera's transform re-expresses the world rotation
        // relative to the camera. With the camera turned 20 degrees and the node 70 about the same
        // axis, the answer is 50.
        rotation *= NodeWorldTransform(camera).InverseRigid();
        return rotation;
    }
    case static_cast<int>(scene::Space::Parent):
        return attributes::Read(upstream, "LocalRotation", maths::QuatExpMap());
    default:
        return maths::QuatExpMap();
    }
}

maths::Real3 NodeImpl::GetTranslation(const std::string& uuid, int space)
{
    if (!attributes::Graph()->NodeExists(uuid)) {
        return maths::Real3(0.0, 0.0, 0.0);
    }
    const maths::Matrix4x4 world = NodeWorldTransform(uuid);
    switch (ResolveNodeSpace(space)) {
    // A node is the origin of its own frame, so its local translation reads as zero wherever it
    // stands.
    case static_cast<int>(scene::Space::Local):
        return maths::Real3(0.0, 0.0, 0.0);
    case static_cast<int>(scene::Space::Screen): {
        const std::string camera = ScreenSpaceCamera();
        if (camera.empty()) {
            return maths::Real3(0.0, 0.0, 0.0);
        }
        return (world * NodeWorldTransform(camera).InverseRigid()).GetTranslation();
    }
    case static_cast<int>(scene::Space::Parent):
        // The affine inverse takes the parent's scale into account. For an unturned parent at x =
        // 10 with scale 2, a node at world x = 12 reads as (12 - 10) / 2 = 1. A joint's Center is
        // still part of this value; SetTranslation takes it off when writing.
        return (world * NodeParentTransform(uuid).InverseAffine()).GetTranslation();
    default:
        // World, and the spaces that have no frame of their own here.
        return world.GetTranslation();
    }
}

maths::Matrix4x4 NodeImpl::GetSpaceTransform(const std::string& uuid)
{
    const maths::Matrix4x4 world = NodeWorldTransform(uuid);
    // Stays at its default for world space, which gives the world's axes.
    maths::Matrix4x4 frame;
    switch (NodeToolSpace()) {
    case static_cast<int>(scene::Space::World):
        break;
    case static_cast<int>(scene::Space::Local):
        frame = world;
        break;
    case static_cast<int>(scene::Space::Screen): {
        const std::string camera = ScreenSpaceCamera();
        if (camera.empty()) {
            common::PrintMessage(3, "Screen space needs exactly one camera in the scene\n");
            // Leaves before the node's position is put in, so this result sits at the origin and
            // not at the node.
            return maths::Matrix4x4();
        }
        frame = NodeWorldTransform(camera);
        break;
    }
    case static_cast<int>(scene::Space::Parent): {
        // A target transform that drives an effector or a smart foot moves in the attached joint's parent frame.
        const std::string below = SingleConnectedNode(uuid, "WorldTransform", "ParentTransform");
        // The type lookup is skipped when the node feeds no single ParentTransform; the node's own
        // parent frame is then used.
        const int belowType = below.empty() ? T::NoType : GetTypeId(below);
        if (belowType == T::NumIKEffector || belowType == T::SmartFoot) {
            frame = NodeParentTransform(attributes::Read(below, "AttachedJoint", std::string()));
        } else {
            frame = NodeParentTransform(uuid);
        }
        break;
    }
    default:
        common::PrintMessage(3, "Transform Space not handled yet\n");
        break;
    }
    // Replaces the position of whichever frame was chosen, so the cases above matter for their
    // axes only.
    frame.SetTranslation(world.GetTranslation());
    return frame;
}

bool NodeImpl::SetAttributeFromText(
    const std::string& uuid, const std::string& attributeName, const std::string& text, std::string* refusal)
{
    scenegraph::SGBaseNode* node = attributes::Graph()->GetNode(uuid);
    scenegraph::SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(attributeName) : nullptr;
    // A rotation's text is refused with its reason rather than read as some other rotation, or as none.
    maths::RotationFault fault = maths::RotationFault::None;
    QString form;
    // The cast of a null attribute gives null, so a missing node or attribute skips both checks,
    // keeps `fault` at None and is left to SetAttributeFromString at the end.
    if (dynamic_cast<scenegraph::SGAttribute<maths::QuatExpMap>*>(attribute) != nullptr) {
        fault = maths::ReadRotationText(text).fault;
        form = QStringLiteral("seven finite numbers: the rotation's quaternion x, y, z and w, of length 1, then the "
                              "same rotation's vector in radians");
    } else if (dynamic_cast<scenegraph::SGAttribute<maths::Quaternion>*>(attribute) != nullptr) {
        fault = maths::ReadQuaternionText(text).fault;
        form = QStringLiteral("four finite numbers: the rotation's quaternion x, y, z and w, of length 1");
    }
    // A fault can only come from an attribute that was found, which is why `node` may be
    // dereferenced here without a test.
    if (fault != maths::RotationFault::None) {
        const QString error = QStringLiteral("The %1 given to %2 is %3: %4.")
                                  .arg(QString::fromStdString(attributeName), QString::fromStdString(node->GetName()),
                                      QString::fromStdString(maths::RotationFaultNoun(fault)),
                                      QString::fromStdString(maths::DescribeRotationFault(fault)));
        WarnAboutNode(error, QStringLiteral("It keeps its value. Please give %1.").arg(form));
        if (refusal != nullptr) {
            *refusal = error.toStdString();
        }
        return false;
    }
    // Has to come before the write and after the refusal above, so that a refused text does not
    // touch the joint. SetRotation and SetTranslation keep the same order.
    if (node != nullptr && node->GetType() == T::Joint
        && (attributeName == "LocalRotation" || attributeName == "LocalTranslation")) {
        JointImpl::KeepShownPoseAround(uuid);
    }
    return attributes::Graph()->SetAttributeFromString(uuid, attributeName, text);
}

void NodeImpl::SetRotation(const std::string& uuid, const maths::QuatExpMap& rotation, int space, CommandStatus& status)
{
    // Stands for the early returns below that report nothing: no carrier node, or no single camera
    // for screen space. Faulty input is set to Rejected, with a Warning.
    status = status::NothingDone;
    if (uuid.empty()) {
        WarnAboutNode(
            QStringLiteral("SetRotation called with empty uuid."), QStringLiteral("Please use a valid uuid."));
        status = status::Rejected;
        return;
    }
    // Past a million radians no rotation is left of the vector (Real3::ToQuaternion of 1e300 radians is noise).
    if (maths::CheckRotationVector(rotation.GetExpMap()) != maths::RotationFault::None) {
        WarnAboutNode(QStringLiteral("Input rotation is not valid."), QStringLiteral("Please use a valid rotation."));
        status = status::Rejected;
        return;
    }
    const std::string upstream = GetUpstreamTransformNode(uuid);
    if (upstream.empty()) {
        return;
    }
    // Each space writes back what GetRotation reads in it: the node's own rotation read there, written there, is
    // the rotation it has.
    const auto parentRotation = [&upstream] { return ParentTurn(upstream).InverseRigid(); };
    maths::QuatExpMap local = rotation;
    switch (ResolveNodeSpace(space)) {
    case static_cast<int>(scene::Space::World):
        // Takes the parent's turn off the wanted world rotation. With the parent at 30 degrees and
        // 90 wanted about the same axis, 60 is stored.
        local *= parentRotation();
        break;
    case static_cast<int>(scene::Space::Local):
        // A turn about the node's own axes from where it stands, which reads as none.
        local *= attributes::Read(upstream, "LocalRotation", maths::QuatExpMap()).ToMatrix4x4();
        break;
    case static_cast<int>(scene::Space::Screen): {
        const std::string camera = ScreenSpaceCamera();
        if (camera.empty()) {
            return;
        }
        maths::Matrix4x4 cameraTurn = NodeWorldTransform(camera);
        // Only the camera's turn has a meaning for a rotation, so its position is dropped.
        cameraTurn.SetTranslation(maths::Real3(0.0, 0.0, 0.0));
        // From screen to world by the camera, then from world to local by the parent; the order
        // cannot be swapped. An input of 50 with the camera at 20 and the parent at 30, all about
        // one axis, gives 70 and then 40.
        local *= cameraTurn;
        local *= parentRotation();
        break;
    }
    // Parent space, whose value is already the LocalRotation to store. Numbers that name no space
    // are treated the same way.
    default:
        break;
    }
    const bool joint = GetTypeId(upstream) == scene::NodeTypes::Joint;
    if (joint) {
        // Called before the write, while the joint still has its old rotation; the preferred bends
        // follow only after a write that succeeded.
        JointImpl::KeepShownPoseAround(upstream);
    }
    if (attributes::Write(upstream, "LocalRotation", local)) {
        status = status::Changed;
        if (joint) {
            PreferredBends::FollowRotation(upstream);
        }
    }
}

void NodeImpl::SetTranslation(
    const std::string& uuid, const maths::Real3& translation, int space, CommandStatus& status)
{
    status = status::NothingDone;
    if (uuid.empty()) {
        WarnAboutNode(
            QStringLiteral("SetTranslation called with empty uuid."), QStringLiteral("Please use a valid uuid."));
        status = status::Rejected;
        return;
    }
    if (HasNonFinite(translation)) {
        WarnAboutNode(
            QStringLiteral("Input translation is not valid."), QStringLiteral("Please use a valid translation."));
        status = status::Rejected;
        return;
    }
    const std::string upstream = GetUpstreamTransformNode(uuid);
    if (upstream.empty()) {
        return;
    }
    // Each space is first brought to a world position, so a single conversion to the local value
    // serves them all.
    maths::Real3 world = translation;
    switch (ResolveNodeSpace(space)) {
    case static_cast<int>(scene::Space::Local):
        // The input is an offset along the node's own axes: zero gives the position it already
        // has, and a repeated call moves it on.
        world = translation * NodeWorldTransform(upstream);
        break;
    case static_cast<int>(scene::Space::Screen): {
        const std::string camera = ScreenSpaceCamera();
        if (camera.empty()) {
            return;
        }
        world = translation * NodeWorldTransform(camera);
        break;
    }
    case static_cast<int>(scene::Space::Parent):
        world = translation * NodeParentTransform(upstream);
        break;
    // World space needs no conversion, and numbers that name no space are taken as world too.
    default:
        break;
    }
    const maths::Real3 center = GetTypeId(upstream) == T::Joint
        ? attributes::Read(upstream, "Center", maths::Real3(0.0, 0.0, 0.0))
        : maths::Real3();
    // Center is subtracted after the change to the parent's frame because it is held in that
    // frame. With an unturned, unscaled parent at x = 10, a world x of 12 gives 2, and a joint
    // whose Center is x = 1 stores 1.
    const maths::Real3 local = world * NodeParentTransform(upstream).InverseAffine() - center;
    if (GetTypeId(upstream) == T::Joint) {
        JointImpl::KeepShownPoseAround(upstream);
    }
    if (attributes::Write(upstream, "LocalTranslation", local)) {
        status = status::Changed;
    }
}

int NodeImpl::SetRotationOrder(const std::string& uuid, unsigned order, CommandStatus& status)
{
    // The order is changed on the carrier, as with rotation and translation, so asking through a
    // pivot changes the node that feeds it.
    const std::string upstream = GetUpstreamTransformNode(uuid);
    scenegraph::SGAttribute<maths::Real3::RotationOrder>* attribute
        = attributes::Find<maths::Real3::RotationOrder>(upstream, "RotationOrder");
    // Read before the range check so that a rejected call can still answer the order in force; 0
    // when there is no such attribute.
    const int current = attribute != nullptr ? static_cast<int>(attribute->GetValue()) : 0;
    // Valid orders are 0 to 5. The check must precede the cast to the enumeration, and as the
    // parameter is unsigned, a negative number passed in arrives as a huge one and is refused here
    // too.
    if (order > 5U) {
        WarnAboutNode(
            QStringLiteral("Rotation order is not valid"), QStringLiteral("Please use a valid rotation order"));
        status = status::Rejected;
        return current;
    }
    if (attribute == nullptr) {
        return current;
    }
    if (static_cast<int>(order) == current) {
        status = status::Unchanged;
        return current;
    }
    attribute->SetValue(static_cast<maths::Real3::RotationOrder>(order));
    attributes::Graph()->RecordModification(attribute);
    status = status::Changed;
    return static_cast<int>(order);
}

// The workers stay silent about a missing node, so a public command calls this first to have the
// user told, with the command's name in the message.
bool NodeImpl::CheckNode(const std::string& uuid, const char* command)
{
    if (attributes::Graph()->NodeExists(uuid)) {
        return true;
    }
    WarnAboutNode(QStringLiteral("%1 called with a uuid that names no node: %2")
                      .arg(QString::fromLatin1(command), QString::fromStdString(uuid)),
        QStringLiteral("Please use the uuid of an existing node."));
    return false;
}

bool NodeImpl::CheckTransformCarrier(const std::string& uuid, const char* command)
{
    // Checked first so that a missing node gives one Warning, about the uuid, and the message
    // below can rely on a node to name.
    if (!CheckNode(uuid, command)) {
        return false;
    }
    if (!GetUpstreamTransformNode(uuid).empty()) {
        return true;
    }
    WarnAboutNode(QStringLiteral("%1: %2 has no single node carrying its transform")
                      .arg(QString::fromLatin1(command), QString::fromStdString(GetName(uuid))),
        QStringLiteral("Please use a node that is connected to exactly one transform."));
    return false;
}

} // namespace velk::command
