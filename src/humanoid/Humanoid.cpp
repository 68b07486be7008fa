#include "humanoid/Humanoid.h"

#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandStatus.h"
#include "command/JointImpl.h"
#include "command/LightImpl.h"
#include "command/SceneImpl.h"
#include "humanoid/HumanoidSkeleton.h"
#include "humanoid/HumanoidSkin.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <cmath>
#include <mutex>

namespace velk::humanoid {

namespace {

namespace T = scene::NodeTypes;
using command::SceneImpl;

constexpr double kFullTurn = 6.28318530717958647692;

bool Fail(std::string* error, const std::string& reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// One keyed joint of the dance: its rotation is base + swing × sin(frequency × phase + offset), as rotation
// vectors in degrees. The right side mirrors the left; an alternating joint moves half a cycle later there.
struct DanceRow {
    const char* joint;
    maths::Real3 base;
    maths::Real3 swing;
    double frequency;
    double offset;
    bool sided;
    bool alternating;
};

const DanceRow kDance[] = {
    { "Hips", { 0, 0, 0 }, { 0, 8, 0 }, 1, 0.0, false, false },
    { "Spine", { 0, 0, 0 }, { 0, -3, 2 }, 1, 0.0, false, false },
    { "Spine1", { 0, 0, 0 }, { 0, -3, 2 }, 1, 0.0, false, false },
    { "Chest", { 0, 0, 0 }, { 4, -3, 0 }, 2, 0.0, false, false },
    { "Neck", { 0, 0, 0 }, { -3, 0, 0 }, 2, 0.0, false, false },
    { "Head", { 0, 0, 0 }, { 6, 10, 0 }, 1, 0.5, false, false },
    { "Shoulder", { 0, 0, 0 }, { 0, 0, 4 }, 2, 0.0, true, false },
    { "Arm", { 0, 0, -65 }, { 0, 25, 0 }, 1, 0.0, true, true },
    { "ForeArm", { 0, -25, 0 }, { 0, -15, 0 }, 1, 1.0, true, true },
    { "Hand", { 0, 0, 0 }, { 0, 0, 10 }, 2, 0.0, true, false },
};

maths::QuatExpMap DanceRotation(const DanceRow& row, bool right, double phase)
{
    const double shift = right && row.alternating ? 0.5 * kFullTurn : 0.0;
    maths::Real3 degrees = row.base + row.swing * std::sin(row.frequency * phase + row.offset + shift);
    if (right) {
        // Mirrored across the body's middle plane (x = 0).
        degrees = maths::Real3(degrees.x, -degrees.y, -degrees.z);
    }
    return maths::QuatExpMap((degrees * (kFullTurn / 360.0)).ToQuaternion());
}

// The hips sway sideways once and dip twice a cycle; they never rise, so that the legs can always reach the feet.
maths::Real3 HipsOffset(double height, double phase)
{
    return maths::Real3(0.02 * height * std::sin(phase), -0.035 * height * 0.5 * (1.0 - std::cos(2.0 * phase)), 0.0);
}

// The model a loader would hand the import: a root transform holding the skeleton and the skinned body.
scene::Transform* MakeModel(const std::vector<HumanoidJoint>& joints, const HumanoidSkin& skin,
    const HumanoidOptions& options, const std::string& material, const std::string& bindPose)
{
    auto* root = new scene::Transform(options.prefix + options.proportions.name, T::Transform);
    std::vector<skeleton::Joint*> made;
    for (const HumanoidJoint& spec : joints) {
        auto* joint = new skeleton::Joint(spec.name);
        joint->SetCenter(spec.offset);
        const auto rest = options.restRotations.find(spec.name.substr(options.prefix.size()));
        if (rest != options.restRotations.end()) {
            joint->SetRotation(rest->second.ToQuaternion());
        }
        (spec.parent < 0 ? static_cast<scene::BaseNode*>(root) : made[spec.parent])->AddChild(joint);
        made.push_back(joint);
    }
    auto* body = new scene::Transform(options.prefix + "BodyTransform", T::Transform);
    auto* mesh
        = new scene::Mesh(options.prefix + "Body", skin.positions, skin.normals, skin.colors, skin.faces, skin.uvs);
    mesh->SetMaterialName(material);
    mesh->SetWeightsInfos(skin.weights);
    mesh->SetStrings({ bindPose });
    body->AddChild(mesh);
    root->AddChild(body);
    return root;
}

// The skin's material, named after the proportions: characters of the same proportions share it, as the imports
// of one file share theirs.
std::string MakeMaterial(const HumanoidOptions& options)
{
    const std::string name = options.proportions.name + "Skin";
    for (const std::string& uuid : Graph()->GetNodesOfType(T::Material)) {
        std::string existing;
        if (Graph()->GetAttributeValue(uuid, "Name", existing) && existing == name) {
            return uuid;
        }
    }
    auto* material = new scene::Material(name);
    material->SetDiffuse(options.proportions.skinColor);
    material->SetSpecular(scene::Color(0.25, 0.25, 0.25, 1.0));
    material->SetShininess(40.0);
    // The mesh names its material by the node's uuid, as the model importers do: the import connects the two.
    return Graph()->CreateNode(T::Material, material);
}

// The skin's bind pose, as a model import records it: each joint's name and its place in the bind pose.
std::string MakeBindPose(const std::vector<HumanoidJoint>& joints)
{
    std::vector<maths::Matrix4x4> froms;
    std::vector<std::string> names;
    for (const HumanoidJoint& joint : joints) {
        froms.emplace_back(joint.world, maths::Quaternion(), maths::Real3(1.0, 1.0, 1.0));
        names.push_back(joint.name);
    }
    const std::string pose = Graph()->CreateNode(T::DeltaPose, "DeltaFromBind");
    Graph()->SetAttributeValue(pose, "Froms", froms);
    Graph()->SetAttributeValue(pose, "JointNames", names);
    return pose;
}

bool FindNodes(const std::vector<HumanoidJoint>& joints, const HumanoidOptions& options, Humanoid& built)
{
    built.joints.clear();
    for (const HumanoidJoint& joint : joints) {
        const std::string uuid = Graph()->GetNodeUuidByName(T::Joint, joint.name);
        if (uuid.empty()) {
            return false;
        }
        built.joints.push_back(uuid);
    }
    built.root = built.joints.front();
    built.mesh = Graph()->GetNodeUuidByName(T::Mesh, options.prefix + "Body");
    const std::vector<std::string> managers = Graph()->GetConnectedNodes(built.root, "Self", "TopologicalRoot");
    built.manager = managers.size() == 1 ? managers.front() : std::string();
    return !built.mesh.empty() && !built.manager.empty();
}

bool AttachSmartFeet(const std::vector<HumanoidJoint>& joints, const HumanoidOptions& options, Humanoid& built)
{
    built.smartFeet.clear();
    for (const char* side : { "Left", "Right" }) {
        const int ankle = FindHumanoidJoint(joints, options.prefix, std::string(side) + "Foot");
        const int ball = FindHumanoidJoint(joints, options.prefix, std::string(side) + "ToeBase");
        // The attach command takes the ankle, then the ball, from the selection.
        SceneImpl::SelectByUuids({ built.joints[ankle], built.joints[ball] }, true, false);
        command::CommandStatus status = command::status::NothingDone;
        const std::string foot = command::JointImpl::AttachSmartFoot(status);
        if (foot.empty()) {
            return false;
        }
        built.smartFeet.push_back(foot);
    }
    command::CommandStatus status = command::status::NothingDone;
    SceneImpl::DeselectAll(status);
    return true;
}

// How far each knee is bent forwards in the stored pose, in radians about its sideways axis. Nothing keys the legs:
// every frame's solve starts from the stored pose, and from a straight knee which way it bends is the start's
// chance, so that some frames would bend the knees backwards and playback would flip them in and out.
constexpr double kKneeBend = 0.3;

void BendKnees(const std::vector<HumanoidJoint>& joints, const HumanoidOptions& options, const Humanoid& built)
{
    for (const char* side : { "Left", "Right" }) {
        const int knee = FindHumanoidJoint(joints, options.prefix, std::string(side) + "Leg");
        Graph()->SetAttributeValue(
            built.joints[knee], "LocalRotation", maths::QuatExpMap(maths::Real3(kKneeBend, 0.0, 0.0)));
    }
}

std::size_t KeyDance(const std::vector<HumanoidJoint>& joints, const HumanoidOptions& options, const Humanoid& built)
{
    struct KeyedJoint {
        std::string uuid;
        const DanceRow* row;
        bool right;
    };
    std::vector<KeyedJoint> keyed;
    for (const DanceRow& row : kDance) {
        for (const char* side :
            row.sided ? std::vector<const char*> { "Left", "Right" } : std::vector<const char*> { "" }) {
            const int joint = FindHumanoidJoint(joints, options.prefix, side + std::string(row.joint));
            if (joint >= 0) {
                keyed.push_back({ built.joints[joint], &row, std::string(side) == "Right" });
            }
        }
    }
    std::size_t keys = 0;
    const int frames = std::max(options.keyedFrames, 1);
    for (const int frame : KeyedFrames(options)) {
        const double phase = kFullTurn * frame / frames;
        command::AnimLayerImpl::AddTKey(
            built.root, "LocalTranslation", frame, HipsOffset(options.proportions.height, phase));
        ++keys;
        for (const KeyedJoint& joint : keyed) {
            command::AnimLayerImpl::AddRKey(
                joint.uuid, "LocalRotation", frame, DanceRotation(*joint.row, joint.right, phase));
            ++keys;
        }
    }
    return keys;
}

// What the view does after an import, which a build without a view must do itself: joint and icon sizes of
// four mean bone lengths, and the default light lighting the character with its shadows.
void SetUpDisplay(const std::vector<HumanoidJoint>& joints, Humanoid& built)
{
    double lengths = 0.0;
    for (const HumanoidJoint& joint : joints) {
        lengths += joint.offset.Length();
    }
    const double size = 4.0 * lengths / static_cast<double>(joints.size());
    command::CommandStatus status = command::status::NothingDone;
    SceneImpl::SetJointsSize(size, status);
    Graph()->SetAttributeValue(SceneImpl::GetDefaultDisplaySettings(), "IconsSize", size);
    built.light = SceneImpl::GetDefaultDirectional();
    command::LightImpl::SetCastLight(built.light, true, status);
    command::LightImpl::SetCastShadows(built.light, true, status);
    const scene::Color ambient = SceneImpl::GetGlobalAmbient();
    if (ambient.r == 0.0 && ambient.g == 0.0 && ambient.b == 0.0 && ambient.a == 1.0) {
        SceneImpl::SetAmbientColor(scene::Color(0.25, 0.25, 0.25, 1.0), status);
    }
}

} // namespace

std::vector<int> KeyedFrames(const HumanoidOptions& options)
{
    const int frames = std::max(options.keyedFrames, 1);
    const int step = std::max(options.keyStep, 1);
    std::vector<int> keyed;
    for (int frame = 0; frame < frames; frame += step) {
        keyed.push_back(frame);
    }
    if (keyed.back() != frames - 1) {
        keyed.push_back(frames - 1);
    }
    return keyed;
}

bool BuildHumanoid(const HumanoidOptions& options, Humanoid& built, std::string* error)
{
    const std::vector<HumanoidJoint> joints = MakeHumanoidSkeleton(options.proportions, options.prefix);
    const HumanoidSkin skin = MakeHumanoidSkin(joints, options.proportions.skinColor, options.triangles);
    built = Humanoid();
    built.triangles = skin.TriangleCount();

    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    const SceneImpl::FileOperation operation;
    const std::string material = MakeMaterial(options);
    scene::Transform* root = MakeModel(joints, skin, options, material, MakeBindPose(joints));
    command::CommandStatus status = command::status::NothingDone;
    if (SceneImpl::ImportModel(root, std::string(), status) != "true") {
        return Fail(error, "the import of the model failed");
    }
    if (!FindNodes(joints, options, built)) {
        return Fail(error, "the import made no joint, mesh or IK manager of the model");
    }
    if (!AttachSmartFeet(joints, options, built)) {
        return Fail(error, "a smart foot could not be attached");
    }
    if (options.animate) {
        BendKnees(joints, options, built);
        built.keys = KeyDance(joints, options, built);
    }
    SetUpDisplay(joints, built);
    const double last = static_cast<double>(std::max(options.keyedFrames, 1) - 1);
    SceneImpl::SetEndFrame(last, status);
    SceneImpl::SetPlaybackEndFrame(last, status);
    SceneImpl::SetCurrentFrame(0.0, status);
    SceneImpl::ClearNodesStatus();
    Graph()->SetModified(false);
    return true;
}

bool WriteHumanoidScene(const HumanoidOptions& options, const std::string& path, std::string* error)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::CommandStatus status = command::status::NothingDone;
        SceneImpl::CreateNew(status);
    }
    Humanoid built;
    if (!BuildHumanoid(options, built, error)) {
        return false;
    }
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    command::CommandStatus status = command::status::NothingDone;
    SceneImpl::Save(path, status);
    if (status != command::status::Changed) {
        return Fail(error, "the scene could not be saved to " + path);
    }
    return true;
}

} // namespace velk::humanoid
