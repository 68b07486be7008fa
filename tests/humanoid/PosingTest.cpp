// Posing a character by IK drags keyed at a few frames, then playing it: every knee and elbow stays on its side and
// no joint jumps from one frame to the next; what a released drag leaves is the frame's own pose however the frame
// is reached; and the preferred pose, which holds the sides, changes only when the user sets it.

#include "command/AnimLayer.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Joint.h"
#include "command/NodeAttributes.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "command/SmartFoot.h"
#include "humanoid/Humanoid.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/CommandHarness.h"
#include "support/JointPoses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <locale>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace velk::humanoid {

namespace {

using Pose = test::JointPoses;

const char* const kSides[] = { "Left", "Right" };

// Each joint's local rotation and world transform, by name.
struct Limbs {
    std::map<std::string, maths::QuatExpMap> local;
    std::map<std::string, maths::Matrix4x4> world;

    maths::Real3 Position(const std::string& joint) const { return world.at(joint).GetTranslation(); }
};

maths::Real3 Unit(maths::Real3 v)
{
    v.Normalize();
    return v;
}

// How far the knee stands in front of the line from the hip to the ankle, signed by the side the toes point to.
double KneeAhead(const Limbs& limbs, const std::string& side)
{
    const maths::Real3 hip = limbs.Position(side + "UpLeg");
    const maths::Real3 line = Unit(limbs.Position(side + "Foot") - hip);
    const auto across = [&line](const maths::Real3& v) { return v - line * v.Dot(line); };
    const maths::Real3 knee = across(limbs.Position(side + "Leg") - hip);
    return knee.Dot(Unit(across(limbs.Position(side + "ToeBase") - limbs.Position(side + "Foot"))));
}

// A drag of the table: the node's role, and how far it goes (pixels), scaled by the key's index.
struct DragRow {
    const char* node;
    double (*dx)(int key);
    double (*dy)(int key);
};

double Alternate(int key)
{
    return key % 2 == 0 ? 1.0 : -1.0;
}

// Gentle moves, as an animator blocks a shot: the hips a little down and sideways, the feet a few centimetres, the
// hands about as much.
const DragRow kDrags[] = {
    { "hips", [](int k) { return 3.0 * Alternate(k); }, [](int k) { return 4.0 + 2.0 * (k % 2); } },
    { "LeftFoot", [](int k) { return -4.0 * Alternate(k); }, [](int k) { return -3.0 * (k % 3); } },
    { "RightFoot", [](int k) { return 5.0 * Alternate(k); }, [](int k) { return -2.0 * (k % 2); } },
    { "LeftHand", [](int k) { return 6.0 * Alternate(k); }, [](int k) { return -6.0 + 3.0 * k; } },
    { "RightHand", [](int k) { return -5.0 * Alternate(k); }, [](int k) { return 5.0 - 2.5 * k; } },
};

// The characters of the continuity table.
enum class Rig {
    Sample, // the shipped sample 003, keyed through its dance
    Straight, // the shared humanoid as a model import brings it: straight legs, arms out, ball-and-socket joints
    RestRolls, // the same with its knees and elbows rolled a few degrees about their bones at rest
    LockedKnees, // the same with its knees locked a few degrees past straight
    Branch, // no humanoid: a branch of three bones whose two middle joints the user gave a side
};

// Which controls a row moves: the left hand's effector, the left smart foot, or both; or, with an effector holding
// each hand where it is, the hips dragged below them.
enum class Moved { Hand, Foot, Both, HipsUnderHeldHands };

// A joint whose child bone keeps a side: seen from its parent joint, the child swings off the parent bone's line
// towards `towards` (world), within the angle whose cosine is `within`: a knee or an elbow in its plane, give or
// take 60 degrees, a tail anywhere on its side's half.
struct SidedLimb {
    std::string parent;
    std::string joint;
    std::string child;
    maths::Real3 towards;
    double within = 0.5;
};

// Whether a limb bends towards its side, seen as its child bone swings off the parent bone's line. A limb straight
// within 3 degrees is on no side and on none the other way either.
bool OnItsSide(const std::map<std::string, maths::Matrix4x4>& world, const SidedLimb& limb, double& swing)
{
    const auto at = [&world](const std::string& name) { return world.at(name).GetTranslation(); };
    maths::Real3 along = at(limb.joint) - at(limb.parent);
    along.Normalize();
    maths::Real3 child = at(limb.child) - at(limb.joint);
    child.Normalize();
    const maths::Real3 across = child - along * child.Dot(along);
    maths::Real3 towards = limb.towards - along * limb.towards.Dot(along);
    towards.Normalize();
    swing = across.Dot(towards);
    return across.Length() < std::sin(3.0 * 3.14159265358979323846 / 180.0) || swing >= limb.within * across.Length();
}

// What a continuity run saw: the faults, and figures to report beside them.
struct Continuity {
    double largestStep = 0.0; // degrees, between samples where no control moved more than 1 cm
    int stepsOver10 = 0;
    double distanceSum = 0.0; // from a control's target to its joint, metres, over every control and sample
    int distances = 0;
    double feetWorst = 0.0; // the largest distance of a smart foot's ankle from its target, metres
    int samples = 0;
    // A drag under held hands: how far the dragged joint went, and how far it stayed from where the drag put it.
    double dragged = 0.0;
    double behindDrag = 0.0;

    double MeanDistance() const { return distances > 0 ? distanceSum / distances : 0.0; }
    std::vector<std::string> faults;
};

// A motion-capture take of a person 1.9 m tall, in centimetres and degrees, facing +z with its left side at +x:
// arms out with the elbows bent a little forward, knees a little bent, swaying its arms over `frames` frames.
std::string HumanoidTake(int frames)
{
    struct Bone {
        std::string name;
        std::string parent;
        maths::Real3 offset;
        double bendX = 0.0; // degrees about X (the knees) or Y (the elbows) held all through the take
        double bendY = 0.0;
        bool sways = false;
        std::optional<maths::Real3> end;
    };
    std::vector<Bone> bones = {
        { "Hips", "", {}, 0, 0, false, std::nullopt },
        { "Spine", "Hips", { 0, 10, 0 }, 0, 0, false, std::nullopt },
        { "Chest", "Spine", { 0, 15, 0 }, 0, 0, false, std::nullopt },
        { "Neck", "Chest", { 0, 20, 0 }, 0, 0, false, std::nullopt },
        { "Head", "Neck", { 0, 10, 0 }, 0, 0, false, maths::Real3(0, 10, 0) },
    };
    for (const std::string side : kSides) {
        const double x = side == "Left" ? 1.0 : -1.0;
        bones.push_back({ side + "Shoulder", "Chest", { 5 * x, 15, 0 }, 0, 0, false, std::nullopt });
        bones.push_back({ side + "Arm", side + "Shoulder", { 12 * x, 0, 0 }, 0, 0, true, std::nullopt });
        bones.push_back({ side + "ForeArm", side + "Arm", { 28 * x, 0, 0 }, 0, -25 * x, false, std::nullopt });
        bones.push_back({ side + "Hand", side + "ForeArm", { 25 * x, 0, 0 }, 0, 0, false, maths::Real3(8 * x, 0, 0) });
        bones.push_back({ side + "UpLeg", "Hips", { 9 * x, -5, 0 }, -8, 0, false, std::nullopt });
        bones.push_back({ side + "Leg", side + "UpLeg", { 0, -42, 0 }, 16, 0, false, std::nullopt });
        bones.push_back({ side + "Foot", side + "Leg", { 0, -42, 0 }, -8, 0, false, std::nullopt });
        bones.push_back({ side + "ToeBase", side + "Foot", { 0, -6, 12 }, 0, 0, false, maths::Real3(0, 0, 5) });
    }
    std::ostringstream text;
    std::vector<const Bone*> order;
    const std::function<void(const Bone&, const std::string&)> write
        = [&](const Bone& bone, const std::string& indent) {
              order.push_back(&bone);
              text << indent << (bone.parent.empty() ? "ROOT " : "JOINT ") << bone.name << "\n" << indent << "{\n";
              text << indent << "  OFFSET " << bone.offset.x << " " << bone.offset.y << " " << bone.offset.z << "\n";
              text << indent << "  CHANNELS "
                   << (bone.parent.empty() ? "6 Xposition Yposition Zposition Zrotation Xrotation Yrotation"
                                           : "3 Zrotation Xrotation Yrotation")
                   << "\n";
              for (const Bone& child : bones) {
                  if (child.parent == bone.name) {
                      write(child, indent + "  ");
                  }
              }
              if (bone.end) {
                  text << indent << "  End Site\n"
                       << indent << "  {\n"
                       << indent << "    OFFSET " << bone.end->x << " " << bone.end->y << " " << bone.end->z << "\n"
                       << indent << "  }\n";
              }
              text << indent << "}\n";
          };
    text.imbue(std::locale::classic());
    text << "HIERARCHY\n";
    write(bones.front(), "");
    text << "MOTION\nFrames: " << frames << "\nFrame Time: 0.0416667\n";
    for (int frame = 0; frame < frames; ++frame) {
        for (const Bone* bone : order) {
            if (bone->parent.empty()) {
                text << "0 95 0 ";
            }
            const double sway = bone->sways ? 6.0 * std::sin(0.3 * frame) : 0.0;
            text << sway << " " << bone->bendX << " " << bone->bendY << " ";
        }
        text << "\n";
    }
    return text.str();
}

class PosingTest : public test::CommandHarness {
protected:
    void OpenSample(const std::string& sample)
    {
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::OpenFile(std::string(VELK_SAMPLE_SCENE_DIR) + "/" + sample), "true");
        m_Renderer->RenderUpdate();
    }

    // The shared humanoid as a model import brings a character in: straight legs, arms out, nothing keyed, its smart
    // feet attached.
    void BuildStraight()
    {
        command::Scene::CreateNew();
        HumanoidOptions options;
        options.triangles = 2000;
        options.animate = false;
        Humanoid built;
        std::string error;
        ASSERT_TRUE(BuildHumanoid(options, built, &error)) << error;
        m_Renderer->RenderUpdate();
    }

    std::string Named(int type, const std::string& name)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& node : m_Graph->GetNodesOfType(type)) {
            if (m_Graph->GetNode(node)->GetName() == name) {
                return node;
            }
        }
        ADD_FAILURE() << "no " << name;
        return std::string();
    }

    void UseTranslateIK()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK));
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane));
    }

    // The hips, the smart feet and an effector on each hand, by the roles of the drag table.
    std::map<std::string, std::string> Handles()
    {
        std::map<std::string, std::string> handles { { "hips", Named(scene::NodeTypes::Joint, "Hips") } };
        for (const std::string side : kSides) {
            handles[side + "Foot"] = Named(scene::NodeTypes::SmartFoot, side + "Foot_SmartFoot");
            command::Scene::SelectByUuids({ Named(scene::NodeTypes::Joint, side + "Hand") }, true, false);
            const std::vector<std::string> made = command::Joint::AttachNumIKEffector();
            EXPECT_EQ(made.size(), 1U);
            handles[side + "Hand"] = made.empty() ? std::string() : made.front();
        }
        command::Scene::DeselectAll();
        command::Scene::CreateVersion();
        m_Renderer->RenderUpdate();
        return handles;
    }

    // A press, four moves and the release, each drawn, as the window sends them.
    void Drag(const std::string& node, double dx, double dy)
    {
        PressAndMove(node, dx, dy);
        Release();
    }

    void PressAndMove(const std::string& node, double dx, double dy)
    {
        command::Scene::SelectByUuids({ node }, true, false);
        command::Scene::StartNodesManipulation();
        m_Renderer->RenderUpdate();
        for (int step = 0; step < 4; ++step) {
            command::Scene::ManipulateSelectedNodes(dx / 4.0, dy / 4.0);
            m_Renderer->RenderUpdate();
        }
    }

    void Release()
    {
        command::Scene::EndNodesManipulation();
        command::Scene::RefreshRefPoseWhenAuto();
        command::Scene::CreateVersion();
        command::Scene::ForceRedraw();
        m_Renderer->RenderUpdate();
    }

    void Key(const std::string& node)
    {
        command::Scene::SelectByUuids({ node }, true, false);
        command::AnimLayer::KeySelected();
        command::Scene::CreateVersion();
        m_Renderer->RenderUpdate();
    }

    void Show(double frame)
    {
        command::Scene::SetCurrentFrame(frame);
        m_Renderer->RenderUpdate();
    }

    // A stroke from the left elbow past the wrist, bending down, with the view of a 640-pixel window: the forearm
    // follows it.
    void SketchLeftForearm()
    {
        command::CommandRunner::Query([] {
            const std::string camera = command::SceneImpl::GetDefaultCamera();
            command::attributes::Write<unsigned>(camera, "Width", 640U);
            command::attributes::Write<unsigned>(camera, "Height", 640U);
            command::attributes::Write<maths::Real3>(camera, "Position", maths::Real3(0.0, 1.3, 3.0));
            return command::attributes::Write<maths::Real3>(camera, "LookAt", maths::Real3(0.0, 1.3, 0.0));
        });
        command::Scene::DeselectAll();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            EXPECT_TRUE(
                m_Graph->SetAttributeValue(m_Graph->GetDefaultToolSettingsUuid(), "Brush", scene::Brush::Sketch));
        }
        m_Renderer->RenderUpdate();
        const auto screen = [](const std::string& name) {
            return command::CommandRunner::Query([&name] {
                return command::PostureImpl::GetScreenPoint(command::SceneImpl::GetJointByName(name)).screenPosition;
            });
        };
        const maths::Real3 a = screen("LeftForeArm");
        const maths::Real3 b = screen("LeftHand");
        command::Sketch::StartSketch(static_cast<int>(a.x), static_cast<int>(a.y));
        for (int i = 1; i < 20; ++i) {
            const maths::Real3 point = a * (1.0 - i / 20.0) + b * (i / 20.0) + maths::Real3(0.0, 2.0 * i, 0.0);
            command::Sketch::AddLine(static_cast<int>(point.x), static_cast<int>(point.y));
        }
        const maths::Real3 end = b + maths::Real3(0.0, 40.0, 0.0);
        command::Sketch::EndSketch(static_cast<int>(end.x), static_cast<int>(end.y));
        UseTranslateIK();
    }

    // The shared humanoid built with these rest rotations on its joints, as a model import brings it in.
    void BuildRested(const std::map<std::string, maths::Real3>& rest)
    {
        command::Scene::CreateNew();
        HumanoidOptions options;
        options.triangles = 2000;
        options.animate = false;
        options.restRotations = rest;
        Humanoid built;
        std::string error;
        ASSERT_TRUE(BuildHumanoid(options, built, &error)) << error;
        m_Renderer->RenderUpdate();
    }

    // A branch of three bones off a base joint, its two middle joints bent at rest; the user selects them and sets
    // the current pose as preferred, which gives them a side.
    void BuildBranch()
    {
        command::Scene::CreateNew();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            const command::SceneImpl::FileOperation operation;
            auto* root = new scene::Transform("Branch", scene::NodeTypes::Transform);
            scene::BaseNode* parent = root;
            for (const char* name : { "Base", "Bone1", "Bone2", "Tip" }) {
                auto* joint = new skeleton::Joint(name);
                const bool base = std::string(name) == "Base";
                joint->SetCenter(base ? maths::Real3(0.0, 1.0, 0.0) : maths::Real3(0.3, 0.0, 0.0));
                if (std::string(name) == "Bone1" || std::string(name) == "Bone2") {
                    joint->SetRotation(maths::Real3(0.0, 0.0, 0.3).ToQuaternion());
                }
                parent->AddChild(joint);
                parent = joint;
            }
            command::CommandStatus status = command::status::NothingDone;
            ASSERT_EQ(command::SceneImpl::ImportModel(root, std::string(), status), "true");
        }
        m_Renderer->RenderUpdate();
        command::Scene::SelectByUuids(
            { Named(scene::NodeTypes::Joint, "Bone1"), Named(scene::NodeTypes::Joint, "Bone2") }, true, false);
        command::Scene::SetCurrentPoseAsPreferredPose();
        command::Scene::DeselectAll();
        m_Renderer->RenderUpdate();
    }

    void BuildRig(Rig rig)
    {
        // A few degrees about the shin and the forearm; a knee turned so that its ankle comes forward.
        const double few = 0.09;
        switch (rig) {
        case Rig::Sample:
            OpenSample("003_Qnvro.qnvr");
            return;
        case Rig::Straight:
            BuildRested({});
            return;
        case Rig::RestRolls:
            BuildRested({ { "LeftLeg", maths::Real3(0.0, -few, 0.0) }, { "RightLeg", maths::Real3(0.0, few, 0.0) },
                { "LeftForeArm", maths::Real3(few, 0.0, 0.0) }, { "RightForeArm", maths::Real3(-few, 0.0, 0.0) } });
            return;
        case Rig::LockedKnees:
            BuildRested(
                { { "LeftLeg", maths::Real3(-0.12, 0.0, 0.0) }, { "RightLeg", maths::Real3(-0.12, 0.0, 0.0) } });
            return;
        case Rig::Branch:
            BuildBranch();
            return;
        }
    }

    // The controls a row moves, by role ("hand", "foot"): an effector made on the hand (the branch's tip), the
    // character's own smart foot.
    std::map<std::string, std::string> MovedControls(Rig rig, Moved moved)
    {
        std::map<std::string, std::string> controls;
        if (moved != Moved::Foot) {
            command::Scene::SelectByUuids(
                { Named(scene::NodeTypes::Joint, rig == Rig::Branch ? "Tip" : "LeftHand") }, true, false);
            const std::vector<std::string> made = command::Joint::AttachNumIKEffector();
            EXPECT_EQ(made.size(), 1U);
            controls["hand"] = made.empty() ? std::string() : made.front();
        }
        if (moved != Moved::Hand && rig != Rig::Branch) {
            controls["foot"] = Named(scene::NodeTypes::SmartFoot, "LeftFoot_SmartFoot");
        }
        command::Scene::DeselectAll();
        command::Scene::CreateVersion();
        m_Renderer->RenderUpdate();
        return controls;
    }

    // The limbs that keep a side: a body's knees bend so that the ankle goes back, its elbows so that the hand comes
    // forward, forward being where the toes point; the branch's middle joints as the user bent them.
    std::vector<SidedLimb> SidedLimbs(Rig rig, const Limbs& rest)
    {
        if (rig == Rig::Branch) {
            std::vector<SidedLimb> limbs { { "Base", "Bone1", "Bone2", {}, 0.0 },
                { "Bone1", "Bone2", "Tip", {}, 0.0 } };
            for (SidedLimb& limb : limbs) {
                limb.towards = rest.Position(limb.child) - rest.Position(limb.joint);
            }
            return limbs;
        }
        maths::Real3 forward = rest.Position("LeftToeBase") - rest.Position("LeftFoot");
        forward.y = 0.0;
        forward = Unit(forward);
        std::vector<SidedLimb> limbs;
        for (const std::string side : kSides) {
            limbs.push_back({ side + "UpLeg", side + "Leg", side + "Foot", forward * -1.0 });
            limbs.push_back({ side + "Arm", side + "ForeArm", side + "Hand", forward });
        }
        return limbs;
    }

    // Where each control is and where its target asks its joint to be, with that joint's place.
    struct ControlPlace {
        maths::Real3 control;
        maths::Real3 target;
        maths::Real3 joint;
        bool foot = false;
    };

    std::vector<ControlPlace> ReadControls(const std::vector<std::string>& controls)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::vector<ControlPlace> places;
        for (const std::string& control : controls) {
            maths::Matrix4x4 world;
            std::string joint;
            maths::Matrix4x4 jointWorld;
            EXPECT_TRUE(m_Graph->GetAttributeValue(control, "WorldTransform", world));
            EXPECT_TRUE(m_Graph->GetAttributeValue(control, "AttachedJoint", joint));
            EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "WorldTransform", jointWorld));
            ControlPlace place { world.GetTranslation(), world.GetTranslation(), jointWorld.GetTranslation() };
            maths::Matrix4x4 ankle;
            if (m_Graph->GetNode(control)->GetType() == scene::NodeTypes::SmartFoot
                && m_Graph->GetAttributeValue(control, "AnkleInitialTransform", ankle)) {
                // At no roll, the ankle's place in the foot control's frame.
                place.target = (ankle * world).GetTranslation();
                place.foot = true;
            }
            places.push_back(place);
        }
        return places;
    }

    // Records one sample of a smooth motion of the controls against the one before it (none for the first).
    void Observe(Continuity& seen, const std::string& when, const std::vector<SidedLimb>& limbs,
        const std::vector<std::string>& controls, Limbs& previous, std::vector<ControlPlace>& previousControls)
    {
        const Limbs limbsNow = ReadLimbs();
        const std::vector<ControlPlace> now = ReadControls(controls);
        double moved = 0.0;
        for (std::size_t c = 0; c < now.size(); ++c) {
            if (!previousControls.empty()) {
                moved = std::max(moved, (now[c].control - previousControls[c].control).Length());
            }
            const double distance = (now[c].target - now[c].joint).Length();
            seen.distanceSum += distance;
            ++seen.distances;
            if (now[c].foot) {
                seen.feetWorst = std::max(seen.feetWorst, distance);
            }
        }
        if (!previous.local.empty() && moved <= 0.01) {
            ++seen.samples;
            for (const auto& [name, rotation] : previous.local) {
                const double step
                    = test::AngleDegrees(rotation.GetQuaternion(), limbsNow.local.at(name).GetQuaternion());
                seen.largestStep = std::max(seen.largestStep, step);
                if (step > 10.0) {
                    ++seen.stepsOver10;
                    seen.faults.push_back(when + ": " + name + " turned " + std::to_string(step) + " degrees");
                }
            }
        }
        for (const SidedLimb& limb : limbs) {
            double swing = 0.0;
            if (!OnItsSide(limbsNow.world, limb, swing)) {
                seen.faults.push_back(when + ": " + limb.joint + " off its side (" + std::to_string(swing) + ")");
            }
        }
        previous = limbsNow;
        previousControls = now;
    }

    // Where the dragged joint is, and where the drag puts it: the temporary effector's target for a joint the IK
    // drags, the joint's own place for the hips, which a drag translates by their own value.
    std::pair<maths::Real3, maths::Real3> DraggedPlace(const std::string& joint)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        maths::Matrix4x4 world;
        EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "WorldTransform", world));
        maths::Real3 wanted = world.GetTranslation();
        for (const std::string& effector : m_Graph->GetNodesOfType(scene::NodeTypes::NumIKEffector)) {
            std::string attached;
            maths::Matrix4x4 target;
            if (m_Graph->GetNode(effector)->GetName() == "TempNumIKEffector"
                && m_Graph->GetAttributeValue(effector, "AttachedJoint", attached) && attached == joint
                && m_Graph->GetAttributeValue(effector, "WorldTransform", target)) {
                wanted = target.GetTranslation();
            }
        }
        maths::Real3 translation;
        maths::Real3 center;
        maths::Matrix4x4 parent;
        if (wanted == world.GetTranslation() && m_Graph->GetAttributeValue(joint, "LocalTranslation", translation)
            && m_Graph->GetAttributeValue(joint, "Center", center)
            && m_Graph->GetAttributeValue(joint, "ParentTransform", parent)) {
            wanted = (translation + center) * parent;
        }
        return { world.GetTranslation(), wanted };
    }

    // Both hands held by effectors where they stand, the feet by their smart feet, at a keyed frame; then the hips
    // dragged down and sideways in moves of half a pixel (about 3 mm), every move drawn.
    Continuity DragUnderHeldHands(Rig rig, int ikMode)
    {
        BuildRig(rig);
        UseTranslateIK();
        command::Scene::SetNumIKMode(static_cast<unsigned>(ikMode));
        Show(30.0);
        std::vector<std::string> controls;
        for (const std::string side : kSides) {
            command::Scene::SelectByUuids({ Named(scene::NodeTypes::Joint, side + "Hand") }, true, false);
            const std::vector<std::string> made = command::Joint::AttachNumIKEffector();
            EXPECT_EQ(made.size(), 1U);
            controls.insert(controls.end(), made.begin(), made.end());
            controls.push_back(Named(scene::NodeTypes::SmartFoot, side + "Foot_SmartFoot"));
        }
        command::Scene::DeselectAll();
        command::Scene::CreateVersion();
        m_Renderer->RenderUpdate();
        const std::vector<SidedLimb> limbs = SidedLimbs(rig, ReadLimbs());
        const std::string joint = Named(scene::NodeTypes::Joint, "Hips");
        Continuity seen;
        Limbs previous;
        std::vector<ControlPlace> previousControls;
        Observe(seen, "start", limbs, controls, previous, previousControls);
        command::Scene::SelectByUuids({ joint }, true, false);
        command::Scene::StartNodesManipulation();
        m_Renderer->RenderUpdate();
        Observe(seen, "the press", limbs, controls, previous, previousControls);
        const maths::Real3 start = DraggedPlace(joint).first;
        for (int move = 0; move < 30; ++move) {
            command::Scene::ManipulateSelectedNodes(0.25, 0.5);
            m_Renderer->RenderUpdate();
            Observe(seen, "drag move " + std::to_string(move), limbs, controls, previous, previousControls);
        }
        const auto [at, wanted] = DraggedPlace(joint);
        seen.dragged = (at - start).Length();
        seen.behindDrag = (wanted - at).Length();
        Release();
        return seen;
    }

    // The row's controls dragged and keyed at three frames, then every frame played; then each dragged on in small
    // moves, every move drawn.
    Continuity MoveSmoothly(Rig rig, Moved moved)
    {
        BuildRig(rig);
        UseTranslateIK();
        const std::map<std::string, std::string> roles = MovedControls(rig, moved);
        std::vector<std::string> controls;
        for (const auto& [role, control] : roles) {
            controls.push_back(control);
        }
        Show(0.0);
        const std::vector<SidedLimb> limbs = SidedLimbs(rig, ReadLimbs());
        // Pixels, each about 6 mm where the hand is: the hand goes in and down, the foot in and up, where every
        // character reaches.
        const struct {
            double frame;
            double hand[2];
            double foot[2];
        } keys[] = { { 0.0, { -5.0, 5.0 }, { -3.0, -4.0 } }, { 10.0, { -8.0, 2.0 }, { 3.0, -2.0 } },
            { 20.0, { -3.0, 8.0 }, { -2.0, -5.0 } } };
        for (const auto& key : keys) {
            Show(key.frame);
            for (const auto& [role, control] : roles) {
                const double* by = role == "hand" ? key.hand : key.foot;
                Drag(control, by[0], by[1]);
                Key(control);
            }
        }
        Continuity seen;
        Limbs previous;
        std::vector<ControlPlace> previousControls;
        for (int frame = 0; frame <= 20; ++frame) {
            Show(frame);
            Observe(seen, "frame " + std::to_string(frame), limbs, controls, previous, previousControls);
        }
        for (const auto& [role, control] : roles) {
            command::Scene::SelectByUuids({ control }, true, false);
            command::Scene::StartNodesManipulation();
            m_Renderer->RenderUpdate();
            for (int move = 0; move < 12; ++move) {
                command::Scene::ManipulateSelectedNodes(role == "hand" ? -0.75 : -0.5, role == "hand" ? 0.5 : -0.5);
                m_Renderer->RenderUpdate();
                Observe(seen, role + " drag move " + std::to_string(move), limbs, controls, previous, previousControls);
            }
            Release();
        }
        return seen;
    }

    Limbs ReadLimbs()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        Limbs limbs;
        for (const std::string& joint : m_Graph->GetNodesOfType(scene::NodeTypes::Joint)) {
            const std::string name = m_Graph->GetNode(joint)->GetName();
            EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "LocalRotationOut", limbs.local[name]));
            EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "WorldTransform", limbs.world[name]));
        }
        return limbs;
    }

    // Poses the character by the drag table at each keyed frame, keys what was dragged, then plays every frame up
    // to the last: a knee or an elbow on the other side, or a joint turning more than 10 degrees from one frame to
    // the next, is reported with the first frame it happened at.
    void PoseAndPlay(const std::vector<double>& keyed, double last)
    {
        UseTranslateIK();
        const std::map<std::string, std::string> handles = Handles();
        Show(0.0);
        const Limbs rest = ReadLimbs();
        maths::Real3 forward = rest.Position("LeftToeBase") - rest.Position("LeftFoot");
        forward.y = 0.0;
        forward = Unit(forward);
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            Show(keyed[k]);
            const int key = static_cast<int>(k);
            for (const DragRow& row : kDrags) {
                Drag(handles.at(row.node), row.dx(key), row.dy(key));
            }
            for (const DragRow& row : kDrags) {
                Key(handles.at(row.node));
            }
        }
        std::map<std::string, int> faults;
        std::map<std::string, std::string> first;
        const auto fault = [&](const std::string& what, int frame, double value) {
            if (faults[what]++ == 0) {
                std::ostringstream text;
                text << "frame " << frame << ": " << value;
                first[what] = text.str();
            }
        };
        Limbs previous;
        for (int frame = 0; frame <= static_cast<int>(last); ++frame) {
            Show(frame);
            const Limbs limbs = ReadLimbs();
            for (const std::string side : kSides) {
                if (!(KneeAhead(limbs, side) > 0.0)) {
                    fault(side + " knee behind its leg", frame, KneeAhead(limbs, side));
                }
                // The hand in front of the upper arm's line, as the bones point.
                double swing = 0.0;
                if (!OnItsSide(limbs.world, { side + "Arm", side + "ForeArm", side + "Hand", forward }, swing)) {
                    fault(side + " elbow bent the other way", frame, swing);
                }
            }
            for (const auto& [name, rotation] : previous.local) {
                const double step = test::AngleDegrees(rotation.GetQuaternion(), limbs.local.at(name).GetQuaternion());
                if (step > 10.0) {
                    fault(name + " turned more than 10 degrees", frame, step);
                }
            }
            previous = limbs;
        }
        for (const auto& [what, count] : faults) {
            ADD_FAILURE() << what << " at " << count << " frames, first " << first[what];
        }
    }
};

TEST_F(PosingTest, PosedSamplesPlayWithEveryLimbOnItsSideAndNoJointJumping)
{
    // The dance keys every fourth frame: the drags are keyed on its keys, so that the keys alone move smoothly.
    for (const char* sample : { "003_Qnvro.qnvr", "004_Viza.qnvr" }) {
        SCOPED_TRACE(sample);
        OpenSample(sample);
        PoseAndPlay({ 0.0, 24.0, 48.0, 72.0, 99.0 }, 99.0);
    }
}

TEST_F(PosingTest, APosedStraightLeggedCharacterPlaysWithEveryLimbOnItsSide)
{
    BuildStraight();
    PoseAndPlay({ 0.0, 25.0, 50.0, 75.0, 99.0 }, 99.0);
}

// Every character of the table, each control or both moved along smooth paths, keyed and by small drags: no joint
// turns more than 10 degrees between two samples where no control moved more than a centimetre, and no knee, elbow
// or limb the user gave a side leaves it, as the child bone points. A rest roll or a twist of the knee counts for
// nothing, nor does a knee the rig locks past straight. The joints end on their controls: the mean distance from a
// control's target to its joint, and the feet's largest, are no larger than the tree before the continuous solve
// left them (its figures, rounded up). And with both hands held, the hips dragged below them, in both IK modes: the
// drag is followed, the hands and the feet stay on their targets, no joint jumps.
TEST_F(PosingTest, ControlsMovedSmoothlyMoveEveryJointSmoothlyAndKeepEverySide)
{
    const struct {
        const char* name;
        Rig rig;
        Moved moved;
        int ikMode;
        double meanDistance; // metres
        double feetWorst;
    } rows[] = {
        { "the sample, a hand moved", Rig::Sample, Moved::Hand, 1, 0.08e-3, 0.0 },
        { "the sample, a foot moved", Rig::Sample, Moved::Foot, 1, 0.08e-3, 0.45e-3 },
        { "the sample, both moved", Rig::Sample, Moved::Both, 1, 0.07e-3, 0.44e-3 },
        { "a straight-legged rig, a hand moved", Rig::Straight, Moved::Hand, 1, 0.33e-3, 0.0 },
        { "a straight-legged rig, a foot moved", Rig::Straight, Moved::Foot, 1, 0.28e-3, 0.91e-3 },
        { "a straight-legged rig, both moved", Rig::Straight, Moved::Both, 1, 0.20e-3, 0.87e-3 },
        { "a rig with rest rolls, a hand moved", Rig::RestRolls, Moved::Hand, 1, 0.34e-3, 0.0 },
        { "a rig with rest rolls, a foot moved", Rig::RestRolls, Moved::Foot, 1, 0.28e-3, 0.91e-3 },
        { "a rig with rest rolls, both moved", Rig::RestRolls, Moved::Both, 1, 0.20e-3, 0.87e-3 },
        { "a rig with locked knees, a hand moved", Rig::LockedKnees, Moved::Hand, 1, 0.33e-3, 0.0 },
        { "a rig with locked knees, a foot moved", Rig::LockedKnees, Moved::Foot, 1, 0.28e-3, 0.92e-3 },
        { "a rig with locked knees, both moved", Rig::LockedKnees, Moved::Both, 1, 0.20e-3, 0.87e-3 },
        { "a branch of three bones, its tip moved", Rig::Branch, Moved::Hand, 1, 0.15e-3, 0.0 },
        { "the sample, the hips dragged under held hands, serial", Rig::Sample, Moved::HipsUnderHeldHands, 0, 1e-3,
            1e-3 },
        { "the sample, the hips dragged under held hands, multi-core", Rig::Sample, Moved::HipsUnderHeldHands, 1, 1e-3,
            1e-3 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool held = row.moved == Moved::HipsUnderHeldHands;
        const Continuity seen = held ? DragUnderHeldHands(row.rig, row.ikMode) : MoveSmoothly(row.rig, row.moved);
        EXPECT_GT(seen.samples, 25) << "the controls moved too far between samples to judge";
        EXPECT_LE(seen.MeanDistance(), row.meanDistance) << "the joints stayed away from their controls";
        EXPECT_LE(seen.feetWorst, row.feetWorst) << "a foot slid off its place";
        if (held) {
            EXPECT_GT(seen.dragged, 0.05) << "the drag moved the joint too little to judge";
            EXPECT_LT(seen.behindDrag, 1e-3) << "the dragged joint stayed behind the drag";
        }
        for (std::size_t f = 0; f < seen.faults.size() && f < 5; ++f) {
            ADD_FAILURE() << seen.faults[f];
        }
        EXPECT_LE(seen.faults.size(), 5U) << "and more";
    }
}

// A drag released: of an effector, of a smart foot, or of a joint that no effector holds (the knee, whose pose the
// drag keeps in the leg). What the release leaves is the frame's pose: reached again from another frame, or from a
// file saved at the frame, it is the same to the bit.
TEST_F(PosingTest, AReleasedDragIsTheFramesOwnPoseAfterAFrameChangeAndAReopening)
{
    const std::string folder = test::MakeTempDir("released");
    for (const char* dragged : { "the right knee", "an effector on the left hand", "the left smart foot" }) {
        SCOPED_TRACE(dragged);
        OpenSample("003_Qnvro.qnvr");
        UseTranslateIK();
        Show(23.0);
        std::string node;
        if (std::string(dragged) == "an effector on the left hand") {
            command::Scene::SelectByUuids({ Named(scene::NodeTypes::Joint, "LeftHand") }, true, false);
            const std::vector<std::string> made = command::Joint::AttachNumIKEffector();
            ASSERT_EQ(made.size(), 1U);
            node = made.front();
            command::Scene::CreateVersion();
            m_Renderer->RenderUpdate();
        } else if (std::string(dragged) == "the left smart foot") {
            node = Named(scene::NodeTypes::SmartFoot, "LeftFoot_SmartFoot");
        } else {
            node = Named(scene::NodeTypes::Joint, "RightLeg");
        }
        const Pose before = test::ReadJointPoses(*m_Graph);
        PressAndMove(node, 6.0, -5.0);
        const Pose moved = test::ReadJointPoses(*m_Graph);
        Release();
        const Pose released = test::ReadJointPoses(*m_Graph);
        double largest = 0.0;
        double snap = 0.0;
        for (const auto& [name, pose] : before) {
            largest = std::max(largest, (released.at(name).position - pose.position).Length());
            snap = std::max(snap, (released.at(name).position - moved.at(name).position).Length());
        }
        EXPECT_GT(largest, 1e-2) << "the drag left every joint in place";
        // The release draws the pose the last move drew. A drag of a joint leaves its effectors' targets for the
        // pose to keep, and the frame's solve from it may still move the feet within its tolerance, a hundredth of a
        // degree seen from the camera: under a millimetre here.
        EXPECT_LT(snap, 2e-3);

        Show(50.0);
        Show(23.0);
        test::ExpectSameJointPoses(released, test::ReadJointPoses(*m_Graph), "after frame 50 and back");
        const std::string copy = folder + "/released.qnvr";
        ASSERT_FALSE(command::Scene::Save(copy).empty());
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::OpenFile(copy), "true");
        Show(23.0);
        test::ExpectSameJointPoses(released, test::ReadJointPoses(*m_Graph), "saved and opened again");
    }
}

// A drag of the knee keeps the pose it leaves in the leg; undone at another frame, it gives every frame the pose it
// had before, as an undo at the frame does.
TEST_F(PosingTest, AnUndoAfterLeavingTheFrameGivesThePosesBeforeTheDragBack)
{
    OpenSample("003_Qnvro.qnvr");
    UseTranslateIK();
    Show(50.0);
    const Pose before50 = test::ReadJointPoses(*m_Graph);
    Show(23.0);
    const Pose before23 = test::ReadJointPoses(*m_Graph);
    Drag(Named(scene::NodeTypes::Joint, "RightLeg"), 6.0, -5.0);
    Show(50.0);
    ASSERT_TRUE(command::Scene::Undo());
    m_Renderer->RenderUpdate();
    test::ExpectSameJointPoses(before50, test::ReadJointPoses(*m_Graph), "undone at frame 50");
    Show(23.0);
    test::ExpectSameJointPoses(before23, test::ReadJointPoses(*m_Graph), "back at the dragged frame");
}

// Every joint's preferred rotation, by name.
using Preferred = std::map<std::string, maths::Real3>;

// The preferred pose holds the sides every solve keeps the limbs on: no edit of the pose changes it, nor does
// playback, undo, a file saved and opened again or a character merged beside it. A rotation of the joint by hand,
// or the command that takes the pose on screen, does.
TEST_F(PosingTest, ThePreferredPoseChangesOnlyWhenTheUserSetsIt)
{
    const std::string folder = test::MakeTempDir("preferred");
    OpenSample("003_Qnvro.qnvr");
    UseTranslateIK();
    const std::map<std::string, std::string> handles = Handles();
    const auto read = [this]() {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        Preferred preferred;
        for (const std::string& joint : m_Graph->GetNodesOfType(scene::NodeTypes::Joint)) {
            maths::QuatExpMap rotation;
            EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "PreferredRotation", rotation));
            preferred[m_Graph->GetNode(joint)->GetName()] = rotation.GetExpMap();
        }
        return preferred;
    };
    const auto same = [](const Preferred& a, const Preferred& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
            return x.first == y.first && x.second.x == y.second.x && x.second.y == y.second.y
                && x.second.z == y.second.z;
        });
    };
    const Preferred opened = read();
    ASSERT_GT(opened.at("LeftLeg").Length(), 0.05) << "the sample's knees keep a side";

    Show(23.0);
    const std::string copy = folder + "/copy.qnvr";
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        { "an effector dragged", [&] { Drag(handles.at("LeftHand"), 6.0, -4.0); } },
        { "a smart foot dragged", [&] { Drag(handles.at("LeftFoot"), -4.0, -3.0); } },
        { "the hips dragged", [&] { Drag(handles.at("hips"), 3.0, 5.0); } },
        { "a knee dragged", [&] { Drag(Named(scene::NodeTypes::Joint, "LeftLeg"), 6.0, 0.0); } },
        { "undone", [] { EXPECT_TRUE(command::Scene::Undo()); } },
        { "redone", [] { EXPECT_TRUE(command::Scene::Redo()); } },
        { "a sketch",
            [&] {
                // The rotations it sets, which the hand's effector then pulls back towards its target.
                const auto forearm = [this] {
                    const std::string joint = Named(scene::NodeTypes::Joint, "LeftForeArm");
                    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
                    maths::QuatExpMap rotation;
                    EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "LocalRotation", rotation));
                    return rotation.GetExpMap();
                };
                const maths::Real3 before = forearm();
                SketchLeftForearm();
                EXPECT_GT((forearm() - before).Length(), 0.01) << "the sketch posed nothing";
            } },
        { "another frame", [&] { Show(61.0); } },
        { "the automatic reference pose and back",
            [&] {
                command::Scene::SetRefPoseMode(static_cast<unsigned>(scene::RefPoseMode::Auto));
                Show(23.0);
                command::Scene::SetRefPoseMode(static_cast<unsigned>(scene::RefPoseMode::Deactivated));
            } },
        { "the joints reset",
            [&] {
                command::Scene::SelectByUuids({ Named(scene::NodeTypes::Joint, "LeftLeg") }, true, false);
                command::Scene::ResetSelectedJoints();
            } },
        { "saved and opened again",
            [&] {
                ASSERT_FALSE(command::Scene::Save(copy).empty());
                command::Scene::CreateNew();
                ASSERT_EQ(command::Scene::OpenFile(copy), "true");
            } },
        { "a character merged beside it", [&] { ASSERT_EQ(command::Scene::MergeFile(copy), "true"); } },
    };
    for (const auto& [what, edit] : edits) {
        edit();
        m_Renderer->RenderUpdate();
        EXPECT_TRUE(same(opened, read())) << "after " << what;
        if (std::string(what) == "saved and opened again") {
            UseTranslateIK();
        }
    }

    // The knee turned by hand bends the way it was turned from now on, once free of the smart foot that held it (which
    // turns a held knee back to its side); the elbows take the pose on screen.
    command::Scene::CreateNew();
    ASSERT_EQ(command::Scene::OpenFile(copy), "true");
    command::SmartFoot::SetPinningMode(
        Named(scene::NodeTypes::SmartFoot, "LeftFoot_SmartFoot"), static_cast<int>(scene::PinningMode::None));
    m_Renderer->RenderUpdate();
    const std::string knee = Named(scene::NodeTypes::Joint, "LeftLeg");
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::X));
    }
    const auto localRotation = [this](const std::string& joint) {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        maths::QuatExpMap rotation;
        EXPECT_TRUE(m_Graph->GetAttributeValue(joint, "LocalRotation", rotation));
        return rotation.GetExpMap();
    };
    command::Scene::SelectByUuids({ knee }, true, false);
    command::Scene::RotateSelectedNodes(20.0, 0.0);
    const maths::Real3 turnedKnee = localRotation(knee);
    command::Scene::CreateVersion();
    m_Renderer->RenderUpdate();
    const Preferred turned = read();
    EXPECT_GT((turned.at("LeftLeg") - opened.at("LeftLeg")).Length(), 1e-3);
    EXPECT_LT((turned.at("LeftLeg") - turnedKnee).Length(), 1e-12);

    // The pose on screen, which the solve gave the elbows.
    const std::vector<std::string> elbows
        = { Named(scene::NodeTypes::Joint, "LeftForeArm"), Named(scene::NodeTypes::Joint, "RightForeArm") };
    const maths::Real3 shown[] = { localRotation(elbows[0]), localRotation(elbows[1]) };
    command::Scene::SelectByUuids(elbows, true, false);
    command::Scene::SetCurrentPoseAsPreferredPose();
    m_Renderer->RenderUpdate();
    const Preferred taken = read();
    EXPECT_LT((taken.at("LeftForeArm") - shown[0]).Length(), 1e-12);
    EXPECT_LT((taken.at("RightForeArm") - shown[1]).Length(), 1e-12);
    EXPECT_TRUE(same(turned,
        [&] {
            Preferred rest = taken;
            rest["LeftForeArm"] = turned.at("LeftForeArm");
            rest["RightForeArm"] = turned.at("RightForeArm");
            return rest;
        }()))
        << "only the selected joints took the pose";
}

// An imported take: its knees and elbows bend the way a character's do, and its smart feet and hand effectors,
// dragged at a few of its frames and keyed, bring the limbs after them at every frame.
TEST_F(PosingTest, ATakePosedByDragsOfItsFeetAndHandsFollowsItsControls)
{
    const std::string folder = test::MakeTempDir("take");
    const std::string path = folder + "/sway.bvh";
    std::ofstream(path, std::ios::binary) << HumanoidTake(25);
    command::Scene::CreateNew();
    ASSERT_TRUE(command::Scene::ImportAnimation(path));
    m_Renderer->RenderUpdate();
    UseTranslateIK();

    // Each knee and elbow has a side: bent that way twice as far, the ankle goes back and the hand forward.
    for (const std::string side : kSides) {
        for (const auto& [joint, child, forward] : { std::make_tuple(side + "Leg", side + "Foot", -1.0),
                 std::make_tuple(side + "ForeArm", side + "Hand", 1.0) }) {
            const std::string uuid = Named(scene::NodeTypes::Joint, joint);
            const std::string below = Named(scene::NodeTypes::Joint, child);
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            maths::QuatExpMap preferred;
            maths::QuatExpMap own;
            maths::Matrix4x4 start;
            maths::Matrix4x4 bent;
            ASSERT_TRUE(m_Graph->GetAttributeValue(uuid, "PreferredRotation", preferred));
            ASSERT_GT(preferred.GetExpMap().Length(), 0.05) << joint << " keeps no side";
            ASSERT_TRUE(m_Graph->GetAttributeValue(uuid, "LocalRotation", own));
            ASSERT_TRUE(m_Graph->GetAttributeValue(below, "WorldTransform", start));
            ASSERT_TRUE(
                m_Graph->SetAttributeValue(uuid, "LocalRotation", maths::QuatExpMap(preferred.GetExpMap() * 2.0)));
            ASSERT_TRUE(m_Graph->GetAttributeValue(below, "WorldTransform", bent));
            ASSERT_TRUE(m_Graph->SetAttributeValue(uuid, "LocalRotation", own));
            EXPECT_GT((bent.GetTranslation() - start.GetTranslation()).z * forward, 1e-3) << joint;
        }
    }

    std::map<std::string, std::string> handles;
    for (const std::string side : kSides) {
        command::Scene::SelectByUuids(
            { Named(scene::NodeTypes::Joint, side + "Foot"), Named(scene::NodeTypes::Joint, side + "ToeBase") }, true,
            false);
        handles[side + "Foot"] = command::Joint::AttachSmartFoot();
        command::Scene::SelectByUuids({ Named(scene::NodeTypes::Joint, side + "Hand") }, true, false);
        const std::vector<std::string> made = command::Joint::AttachNumIKEffector();
        ASSERT_EQ(made.size(), 1U);
        handles[side + "Hand"] = made.front();
    }
    command::Scene::DeselectAll();
    command::Scene::CreateVersion();
    m_Renderer->RenderUpdate();
    const auto offsets = [this, &handles] {
        std::map<std::string, maths::Real3> offset;
        const Limbs limbs = ReadLimbs();
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const auto& [role, control] : handles) {
            maths::Matrix4x4 world;
            EXPECT_TRUE(m_Graph->GetAttributeValue(control, "WorldTransform", world));
            offset[role] = world.GetTranslation() - limbs.Position(role);
        }
        return offset;
    };
    const std::map<std::string, maths::Real3> attached = offsets();

    // Feet lifted and hands drawn in, as far as the limbs reach, at three keys of the take.
    const struct {
        const char* role;
        double dx, dy;
    } drags[] = { { "LeftFoot", 4.0, -6.0 }, { "RightFoot", -3.0, -8.0 }, { "LeftHand", -10.0, 6.0 },
        { "RightHand", 8.0, -8.0 } };
    const Limbs before = ReadLimbs();
    for (const double frame : { 0.0, 12.0, 24.0 }) {
        Show(frame);
        for (const auto& drag : drags) {
            Drag(handles.at(drag.role), drag.dx * (frame == 12.0 ? -1.0 : 1.0), drag.dy);
            Key(handles.at(drag.role));
        }
        if (frame == 0.0) {
            const Limbs moved = ReadLimbs();
            for (const auto& drag : drags) {
                EXPECT_GT((moved.Position(drag.role) - before.Position(drag.role)).Length(), 0.02)
                    << drag.role << " stayed where it was";
            }
        }
    }
    for (int frame = 0; frame <= 24; ++frame) {
        Show(frame);
        const std::map<std::string, maths::Real3> now = offsets();
        for (const auto& [role, offset] : now) {
            EXPECT_LT((offset - attached.at(role)).Length(), 0.01) << role << " at frame " << frame;
        }
    }
}
} // namespace

} // namespace velk::humanoid
