// A character brought in standing straight gets a side for each knee and elbow, the way a body bends them, when its
// feet say which way is forward; an effector attached below a straight limb without a side says how to give one.

#include "command/PreferredBends.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/CommandStatus.h"
#include "command/Joint.h"
#include "command/JointImpl.h"
#include "command/Node.h"
#include "command/NodeAttributes.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::command::preferredbendstest {

namespace T = scene::NodeTypes;

struct Bone {
    std::string name;
    std::string parent;
    maths::Real3 offset;
};

// A person 1.9 m tall in a T-pose facing +z, its left side at +x, every joint free (ball and socket).
std::vector<Bone> Skeleton(bool toes)
{
    std::vector<Bone> bones = {
        { "Hips", "", { 0.0, 1.0, 0.0 } },
        { "Spine", "Hips", { 0.0, 0.2, 0.0 } },
        { "Chest", "Spine", { 0.0, 0.2, 0.0 } },
        { "Neck", "Chest", { 0.0, 0.2, 0.0 } },
        { "Head", "Neck", { 0.0, 0.1, 0.0 } },
    };
    for (const auto& [side, sign] : { std::pair<std::string, double> { "Left", 1.0 }, { "Right", -1.0 } }) {
        bones.push_back({ side + "Shoulder", "Chest", { sign * 0.05, 0.15, 0.0 } });
        bones.push_back({ side + "Arm", side + "Shoulder", { sign * 0.15, 0.0, 0.0 } });
        bones.push_back({ side + "ForeArm", side + "Arm", { sign * 0.25, 0.0, 0.0 } });
        bones.push_back({ side + "Hand", side + "ForeArm", { sign * 0.25, 0.0, 0.0 } });
        bones.push_back({ side + "UpLeg", "Hips", { sign * 0.1, -0.05, 0.0 } });
        bones.push_back({ side + "Leg", side + "UpLeg", { 0.0, -0.45, 0.0 } });
        bones.push_back({ side + "Foot", side + "Leg", { 0.0, -0.45, 0.0 } });
        if (toes) {
            bones.push_back({ side + "Toe", side + "Foot", { 0.0, -0.05, 0.12 } });
        }
    }
    // A tail going back and down in a straight line.
    bones.push_back({ "Tail1", "Hips", { 0.0, -0.05, -0.1 } });
    bones.push_back({ "Tail2", "Tail1", { 0.0, -0.1, -0.2 } });
    bones.push_back({ "Tail3", "Tail2", { 0.0, -0.1, -0.2 } });
    return bones;
}

const std::set<std::string> kKneesAndElbows { "LeftLeg", "RightLeg", "LeftForeArm", "RightForeArm" };

class PreferredBendsTest : public test::CommandHarness {
protected:
    // Brings the skeleton in as a model import does; `bent` gives joints a rotation of their own first, `placed`
    // other offsets from their parents.
    // `helpers` are joints added to it (a heel, a roll joint).
    void Import(bool toes, const std::map<std::string, maths::Real3>& bent = {},
        const std::map<std::string, maths::Real3>& placed = {}, const std::vector<Bone>& helpers = {})
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        auto* root = new scene::Transform("Character", T::Transform);
        std::map<std::string, skeleton::Joint*> made;
        std::vector<Bone> bones = Skeleton(toes);
        bones.insert(bones.end(), helpers.begin(), helpers.end());
        for (const Bone& bone : bones) {
            auto* joint = new skeleton::Joint(bone.name);
            const auto offset = placed.find(bone.name);
            joint->SetCenter(offset != placed.end() ? offset->second : bone.offset);
            const auto rotation = bent.find(bone.name);
            if (rotation != bent.end()) {
                joint->SetRotation(rotation->second.ToQuaternion());
            }
            (bone.parent.empty() ? static_cast<scene::BaseNode*>(root) : made.at(bone.parent))->AddChild(joint);
            made[bone.name] = joint;
        }
        CommandStatus status = status::NothingDone;
        ASSERT_EQ(SceneImpl::ImportModel(root, std::string(), status), "true");
    }

    std::string Joint(const std::string& name)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return SceneImpl::GetJointByName(name);
    }

    maths::Real3 Preferred(const std::string& name)
    {
        const std::string joint = Joint(name);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return attributes::Read(joint, "PreferredRotation", maths::QuatExpMap()).GetExpMap();
    }

    // Where the joint's preferred rotation points its child bone, in the world, the joint's parent where it stands.
    maths::Real3 PreferredChildBone(const std::string& name, const std::string& child)
    {
        const std::string joint = Joint(name);
        const std::string below = Joint(child);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const maths::Real3 offset = JointImpl::GetLocalTranslation(below) + JointImpl::GetCenter(below);
        const maths::QuatExpMap preferred = attributes::Read(joint, "PreferredRotation", maths::QuatExpMap());
        return offset * preferred.ToMatrix3x3() * JointImpl::GetParentTransform(joint).GetRotationMatrix();
    }

    // The joint's rotation in its parent's frame, as a script's setRotation gives it.
    void SetRotation(const std::string& name, const maths::Real3& rotation)
    {
        command::Node::SetRotation(Joint(name), maths::QuatExpMap(rotation), static_cast<int>(scene::Space::Parent));
    }

    // Where the knee stands in front of the line from the hip to the ankle.
    double KneeAhead(const std::string& side)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const auto at = [](const std::string& name) {
            return JointImpl::GetWorldTransform(SceneImpl::GetJointByName(name)).GetTranslation();
        };
        const maths::Real3 hip = at(side + "UpLeg");
        maths::Real3 line = at(side + "Foot") - hip;
        line.Normalize();
        const maths::Real3 knee = at(side + "Leg") - hip;
        return (knee - line * knee.Dot(line)).z;
    }

    // Where the joint's child goes when the joint takes its preferred rotation, from where it stood.
    maths::Real3 ChildMove(const std::string& name, const std::string& child)
    {
        const std::string joint = Joint(name);
        const std::string below = Joint(child);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const maths::Real3 before = JointImpl::GetWorldTransform(below).GetTranslation();
        JointImpl::SetLocalRotation(joint, attributes::Read(joint, "PreferredRotation", maths::QuatExpMap()));
        return JointImpl::GetWorldTransform(below).GetTranslation() - before;
    }

    // How far the child bone swings off the parent bone's line towards `towards` (world) when the joint takes its
    // preferred rotation: the sine of its angle off the line, when it swings in the plane of `towards`; 0 when it
    // swings more than 30 degrees out of that plane.
    double SwingUnderPreferred(
        const std::string& parent, const std::string& name, const std::string& child, const maths::Real3& towards)
    {
        const std::string top = Joint(parent);
        const std::string joint = Joint(name);
        const std::string below = Joint(child);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        JointImpl::SetLocalRotation(joint, attributes::Read(joint, "PreferredRotation", maths::QuatExpMap()));
        const maths::Real3 at = JointImpl::GetWorldTransform(joint).GetTranslation();
        maths::Real3 along = at - JointImpl::GetWorldTransform(top).GetTranslation();
        along.Normalize();
        maths::Real3 bone = JointImpl::GetWorldTransform(below).GetTranslation() - at;
        bone.Normalize();
        const maths::Real3 across = bone - along * bone.Dot(along);
        const double swing = across.Dot(towards);
        return swing >= std::cos(0.5236) * across.Length() ? swing : 0.0;
    }
};

TEST_F(PreferredBendsTest, KneesBendTheAnklesBackAndElbowsBringTheHandsForward)
{
    Import(true);
    for (const std::string side : { "Left", "Right" }) {
        EXPECT_LT(ChildMove(side + "Leg", side + "Foot").z, -1e-3) << side << " knee";
        EXPECT_GT(ChildMove(side + "ForeArm", side + "Hand").z, 1e-3) << side << " elbow";
    }
    // No other joint keeps a side: the spine, the shoulders, the hips and the ankles turn every way.
    for (const Bone& bone : Skeleton(true)) {
        if (kKneesAndElbows.count(bone.name) == 0) {
            EXPECT_EQ(Preferred(bone.name).Length(), 0.0) << bone.name;
        }
    }
}

TEST_F(PreferredBendsTest, FeetThatPointNowhereGiveNoSideAndABentKneeKeepsItsOwn)
{
    Import(false);
    for (const std::string& joint : kKneesAndElbows) {
        EXPECT_EQ(Preferred(joint).Length(), 0.0) << joint;
    }
    Scene::CreateNew();
    Import(true, { { "LeftLeg", { 0.3, 0.0, 0.0 } } });
    EXPECT_NEAR((Preferred("LeftLeg") - maths::Real3(0.3, 0.0, 0.0)).Length(), 0.0, 1e-12);
    EXPECT_GT(Preferred("RightLeg").x, 0.0);
}

// The side comes from where the toes point, whatever the limb's own bend as it comes in: locked a few degrees past
// straight, rolled about its bone, an arm hanging as a take's first frame holds it, or bent by its rest bones alone.
// Taking its preferred rotation, each knee bends so that the ankle goes back, each elbow so that the hand comes
// forward, by a few degrees at least, and in that plane.
TEST_F(PreferredBendsTest, TheSideComesFromTheToesWhateverTheLimbsOwnBend)
{
    const struct {
        const char* what;
        std::map<std::string, maths::Real3> rest;
        std::map<std::string, maths::Real3> placed;
    } rigs[] = {
        { "straight", {}, {} },
        { "knees 0.09 and 0.175 rad past straight",
            { { "LeftLeg", { -0.09, 0.0, 0.0 } }, { "RightLeg", { -0.175, 0.0, 0.0 } } }, {} },
        { "knees and elbows rolled 0.1 rad about their bones",
            { { "LeftLeg", { 0.0, 0.1, 0.0 } }, { "RightLeg", { 0.0, -0.1, 0.0 } },
                { "LeftForeArm", { 0.1, 0.0, 0.0 } }, { "RightForeArm", { -0.1, 0.0, 0.0 } } },
            {} },
        { "arms hanging", { { "LeftArm", { 0.0, 0.0, -1.5 } }, { "RightArm", { 0.0, 0.0, 1.5 } } }, {} },
        { "elbows bent 0.2 rad backwards",
            { { "LeftForeArm", { 0.0, 0.2, 0.0 } }, { "RightForeArm", { 0.0, -0.2, 0.0 } } }, {} },
        // No rotation of their own: the offsets bend the knees 20 degrees back and the elbows 20 degrees forward.
        { "knees and elbows bent by their rest bones", {},
            { { "LeftFoot", { 0.0, -0.423, -0.154 } }, { "RightFoot", { 0.0, -0.423, -0.154 } },
                { "LeftHand", { 0.235, 0.0, 0.086 } }, { "RightHand", { -0.235, 0.0, 0.086 } } } },
    };
    for (const auto& rig : rigs) {
        SCOPED_TRACE(rig.what);
        Scene::CreateNew();
        Import(true, rig.rest, rig.placed);
        for (const std::string side : { "Left", "Right" }) {
            EXPECT_GT(SwingUnderPreferred(side + "UpLeg", side + "Leg", side + "Foot", { 0.0, 0.0, -1.0 }), 0.09)
                << side << " knee";
            EXPECT_GT(SwingUnderPreferred(side + "Arm", side + "ForeArm", side + "Hand", { 0.0, 0.0, 1.0 }), 0.09)
                << side << " elbow";
            for (const std::string limb : { "Leg", "ForeArm" }) {
                const std::string joint = Joint(side + limb);
                std::lock_guard<CheckedMutex> lock(gSceneMutex);
                EXPECT_TRUE(PreferredBends::HasSide(joint)) << side << limb << " keeps a side";
            }
        }
    }
}

// A leg is a leg by its place below the hips: a heel or a roll helper beside the toe, or a foot without a toe, never
// makes it an arm, whose default would bend the knee forward past straight.
TEST_F(PreferredBendsTest, HelpersOnAnAnkleLeaveTheKneeALegs)
{
    const struct {
        const char* rig;
        bool toes;
        std::vector<Bone> helpers;
    } rigs[] = {
        { "a heel behind the left ankle", true, { { "LeftHeel", "LeftFoot", { 0.0, -0.06, -0.05 } } } },
        { "a heel and a roll joint below the left ankle", true,
            { { "LeftHeel", "LeftFoot", { 0.0, -0.06, -0.05 } }, { "LeftRoll", "LeftFoot", { 0.0, -0.07, 0.0 } } } },
        { "heels on both ankles", true,
            { { "LeftHeel", "LeftFoot", { 0.0, -0.06, -0.05 } },
                { "RightHeel", "RightFoot", { 0.0, -0.06, -0.05 } } } },
        // Forward is where the right toe points.
        { "a left foot without a toe", false, { { "RightToe", "RightFoot", { 0.0, -0.05, 0.12 } } } },
    };
    for (const auto& rig : rigs) {
        SCOPED_TRACE(rig.rig);
        Scene::CreateNew();
        Import(rig.toes, {}, {}, rig.helpers);
        for (const std::string side : { "Left", "Right" }) {
            EXPECT_LT(ChildMove(side + "Leg", side + "Foot").z, -1e-3) << side << " knee: the ankle goes back";
            EXPECT_GT(ChildMove(side + "ForeArm", side + "Hand").z, 1e-3) << side << " elbow: the hand comes forward";
        }
    }
}

TEST_F(PreferredBendsTest, AnEffectorBelowAStraightLimbWithoutASideSaysHowToGiveOne)
{
    Import(true);
    {
        const std::string knee = Joint("LeftLeg");
        const std::string elbow = Joint("LeftForeArm");
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        attributes::Write(knee, "PreferredRotation", maths::QuatExpMap());
        attributes::Write(elbow, "PreferredRotation", maths::QuatExpMap());
    }
    m_Bus->Clear();
    const struct {
        std::vector<std::string> selected;
        bool foot;
        const char* warned;
    } cases[] = {
        { { "LeftFoot", "LeftToe" }, true, "LeftLeg" },
        { { "RightFoot", "RightToe" }, true, nullptr },
        { { "LeftHand" }, false, "LeftForeArm" },
        { { "RightHand" }, false, nullptr },
    };
    for (const auto& row : cases) {
        std::vector<std::string> joints;
        for (const std::string& name : row.selected) {
            joints.push_back(Joint(name));
        }
        Scene::SelectByUuids(joints, true, false);
        if (row.foot) {
            EXPECT_FALSE(command::Joint::AttachSmartFoot().empty());
        } else {
            EXPECT_EQ(command::Joint::AttachNumIKEffector().size(), 1U);
        }
        const std::string warning = row.warned == nullptr
            ? std::string()
            : std::string(row.warned) + " is straight and has no preferred bend";
        EXPECT_EQ(m_Bus->CountReports("is straight and has no preferred bend"), row.warned == nullptr ? 0 : 1)
            << row.selected.front();
        if (row.warned != nullptr) {
            EXPECT_EQ(m_Bus->CountReports(warning), 1) << warning;
        }
        m_Bus->Clear();
    }
}

// Straightened by hand, a knee keeps the side it was bent to: through an undo and a redo, and in a file saved and
// opened again, where a pull of its foot bends it that way.
TEST_F(PreferredBendsTest, AKneeStraightenedByHandKeepsItsSideThroughUndoAndAReopening)
{
    const std::string folder = test::MakeTempDir("straightened");
    Import(true);
    const maths::Real3 given = Preferred("LeftLeg");
    ASSERT_GT(given.Length(), 0.05);
    SetRotation("LeftLeg", given * 4.0);
    EXPECT_NEAR((Preferred("LeftLeg") - given * 4.0).Length(), 0.0, 1e-12) << "the side follows the bend by hand";
    Scene::CreateVersion();
    SetRotation("LeftLeg", maths::Real3());
    Scene::CreateVersion();
    const auto keptBackward = [this](const char* when) {
        EXPECT_LT(PreferredChildBone("LeftLeg", "LeftFoot").z, -0.1) << "the ankle goes back " << when;
    };
    keptBackward("once straightened");
    ASSERT_TRUE(Scene::Undo());
    ASSERT_TRUE(Scene::Redo());
    keptBackward("after an undo and a redo");
    ASSERT_FALSE(Scene::Save(folder + "/straight.qnvr").empty());
    Scene::CreateNew();
    ASSERT_EQ(Scene::OpenFile(folder + "/straight.qnvr"), "true");
    keptBackward("in the file opened again");

    // The foot lifted towards the hip: the knee comes forward.
    Scene::SelectByUuids({ Joint("LeftFoot"), Joint("LeftToe") }, true, false);
    const std::string foot = command::Joint::AttachSmartFoot();
    ASSERT_FALSE(foot.empty());
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK);
        m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::Y);
    }
    m_Renderer->RenderUpdate();
    Scene::SelectByUuids({ foot }, true, false);
    for (int move = 0; move < 6; ++move) {
        Scene::ManipulateSelectedNodes(0.0, -10.0);
        m_Renderer->RenderUpdate();
    }
    EXPECT_GT(KneeAhead("Left"), 0.02);
}

// A turn by hand past straight moves the side to the other one, and says so, once; a turn on the same side does not.
TEST_F(PreferredBendsTest, ATurnByHandPastStraightTakesTheOtherSideAndSaysSo)
{
    Import(true);
    const maths::Real3 given = Preferred("LeftLeg");
    const std::string warning = "LeftLeg now bends the other way, as it was turned";
    const struct {
        const char* route;
        std::function<void(double)> turn; // by that many times the given bend
    } routes[] = {
        { "setRotation", [&](double times) { SetRotation("LeftLeg", given * times); } },
        { "the rotate tool",
            [&](double times) {
                // A pixel turns the knee a quarter of a degree about X, which is the axis of its side here.
                Scene::SelectByUuids({ Joint("LeftLeg") }, true, false);
                const double now
                    = attributes::Read(Joint("LeftLeg"), "LocalRotation", maths::QuatExpMap()).GetExpMap().Dot(given)
                    / given.Length();
                const double pixels = (times * given.Length() - now) / (3.14159265358979323846 / 720.0);
                // A drag of one move: its release tells what it did to the side.
                ASSERT_TRUE(Scene::StartNodeDrag());
                Scene::RotateSelectedNodes(given.x > 0.0 ? pixels : -pixels, 0.0);
                Scene::FinishNodeDrag(false);
            } },
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        Scene::CreateNew();
        Import(true);
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
            m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::X);
            m_Graph->SetAttributeValue(tool, "Space", scene::Space::World);
        }
        m_Bus->Clear();
        route.turn(3.0);
        EXPECT_EQ(m_Bus->CountReports(warning), 0);
        route.turn(-3.0);
        EXPECT_EQ(m_Bus->CountReports(warning), 1);
        EXPECT_GT(PreferredChildBone("LeftLeg", "LeftFoot").z, 0.05) << "the ankle goes forward from now on";
        route.turn(-5.0);
        EXPECT_EQ(m_Bus->CountReports(warning), 1);
        EXPECT_EQ(
            m_Bus->CountReports("If that was not meant, undo the rotation, or turn LeftLeg back past straight."), 1);
    }
}

// A knee turned 70 degrees sideways by hand at one frame, by a script or by a drag of the rotate tool in small steps:
// free, it bends that way at every other frame too and says so, once; held by a smart foot, which the IK keeps it on,
// it keeps its side at every frame, and a script is told why.
TEST_F(PreferredBendsTest, AKneeTurnedSidewaysByHandSaysSoOrKeepsItsSide)
{
    const double sideways = 70.0 * 3.14159265358979323846 / 180.0;
    // In the thigh's frame, which stands as the world's: the side is the knee's own, whatever the hip does.
    const auto PreferredChildBoneFromThigh = [this] {
        const std::string knee = Joint("LeftLeg");
        const std::string below = Joint("LeftFoot");
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const maths::Real3 offset = JointImpl::GetLocalTranslation(below) + JointImpl::GetCenter(below);
        return offset * attributes::Read(knee, "PreferredRotation", maths::QuatExpMap()).ToMatrix3x3();
    };
    const std::string moved = "LeftLeg now bends 70 degrees off the side it had, as it was turned";
    const std::string kept = "LeftLeg keeps the side it bends to: LeftFoot_SmartFoot holds it";
    // About the thigh, which stands straight up: the shin swings out of the plane it bends in.
    const auto bySetRotation = [&] {
        maths::QuatExpMap turned = attributes::Read(Joint("LeftLeg"), "LocalRotation", maths::QuatExpMap());
        turned *= maths::QuatExpMap(0.0, sideways, 0.0).ToMatrix4x4();
        command::Node::SetRotation(Joint("LeftLeg"), turned, static_cast<int>(scene::Space::Parent));
    };
    const auto byTheRotateTool = [&] {
        ASSERT_TRUE(Scene::StartNodeDrag());
        for (int move = 0; move < 70; ++move) {
            Scene::RotateSelectedNodes(4.0, 0.0);
            m_Renderer->RenderUpdate();
        }
        Scene::FinishNodeDrag(false);
    };
    const struct {
        const char* route;
        bool held;
        std::function<void()> turn;
        std::string told;
    } cases[] = {
        { "setRotation", false, bySetRotation, moved },
        { "the rotate tool", false, byTheRotateTool, moved },
        { "setRotation", true, bySetRotation, kept },
        { "the rotate tool", true, byTheRotateTool, "" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.route) + (row.held ? ", held" : ", free"));
        Scene::CreateNew();
        Import(true);
        // Bent a little the way it bends, which its side already is.
        SetRotation("LeftLeg", Preferred("LeftLeg") * 2.0);
        if (row.held) {
            Scene::SelectByUuids({ Joint("LeftFoot"), Joint("LeftToe") }, true, false);
            ASSERT_FALSE(command::Joint::AttachSmartFoot().empty());
        }
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
            m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::RotateFK);
            m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::Y);
            m_Graph->SetAttributeValue(tool, "Space", scene::Space::World);
        }
        Scene::SetCurrentFrame(10.0);
        m_Renderer->RenderUpdate();
        const maths::Real3 before = PreferredChildBoneFromThigh();
        ASSERT_LT(before.z, -0.05);
        Scene::SelectByUuids({ Joint("LeftLeg") }, true, false);
        m_Bus->Clear();
        row.turn();
        EXPECT_EQ(m_Bus->CountReports("LeftLeg now bends"), row.told == moved ? 1 : 0);
        EXPECT_EQ(m_Bus->CountReports("LeftLeg keeps the side it bends to"), row.told == kept ? 1 : 0);
        if (!row.told.empty()) {
            EXPECT_EQ(m_Bus->CountReports(row.told), 1);
        }
        Scene::SetCurrentFrame(0.0);
        m_Renderer->RenderUpdate();
        // Where the side swings the shin from the thigh, seen from above: back as before, or turned with the knee.
        const maths::Real3 after = PreferredChildBoneFromThigh();
        const double turned = std::atan2(after.x, -after.z) - std::atan2(before.x, -before.z);
        // Held, the side a drag's press found moves no more than a few degrees.
        if (row.held) {
            EXPECT_LT(std::fabs(turned), 0.1);
        } else {
            EXPECT_NEAR(std::fabs(turned), sideways, 0.05);
        }
    }
}

// "Set current as Preferred" says what it set, or why it set nothing, and answers the same.
TEST_F(PreferredBendsTest, SetCurrentAsPreferredSaysWhatItSetOrWhyItSetNothing)
{
    const struct {
        const char* name;
        bool toes;
        std::vector<std::pair<const char*, double>> turned; // joints bent by that many times the knee's side
        std::vector<const char*> selected;
        bool taken;
        std::string what;
        std::string todo;
        std::vector<std::pair<const char*, const char*>> bent; // joints whose side ends where the pose points
    } cases[] = {
        { "nothing selected, no joint keeping a side", false, {}, {}, false, "No joint is selected to keep its bend.",
            "Please bend the knees and elbows the way they bend, select them, then try again.", {} },
        { "nothing selected, a knee bent and the other limbs straight", true, { { "LeftLeg", 3.0 } }, {}, true,
            "Preferred bend set from the pose on screen: LeftLeg. Straight, so keeping the side it had: LeftForeArm, "
            "RightForeArm, RightLeg.",
            "Bend a straight joint a little the way it should bend, then set it again.",
            { { "LeftLeg", "LeftFoot" } } },
        { "a straight knee", true, {}, { "LeftLeg" }, false,
            "No preferred bend was set. Straight, so keeping the side it had: LeftLeg.",
            "Bend a straight joint a little the way it should bend, then set it again.", {} },
        { "a bent knee", true, { { "LeftLeg", 3.0 } }, { "LeftLeg" }, true,
            "Preferred bend set from the pose on screen: LeftLeg.",
            "The IK keeps each of them bent that way at every frame.", { { "LeftLeg", "LeftFoot" } } },
        { "a knee bent the other way", true, { { "LeftLeg", -3.0 } }, { "LeftLeg" }, true,
            "Preferred bend set from the pose on screen: LeftLeg. Bending the other way from now on: LeftLeg.",
            "If that was not meant, undo it.", { { "LeftLeg", "LeftFoot" } } },
        { "a tail joint", true, { { "Tail2", 3.0 } }, { "Tail2" }, true,
            "Preferred bend set from the pose on screen: Tail2.",
            "The IK keeps each of them bent that way at every frame.", { { "Tail2", "Tail3" } } },
        { "the end of the tail", true, { { "Tail3", 3.0 } }, { "Tail3" }, false,
            "No preferred bend was set. Not between two bones, so given no side: Tail3.",
            "Select a joint between two bones: a knee, an elbow, or a joint along a spine or a tail.", {} },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Scene::CreateNew();
        Import(row.toes);
        const maths::Real3 side = Preferred("LeftLeg").Length() > 0.0 ? Preferred("LeftLeg") : maths::Real3(0.1, 0, 0);
        for (const auto& [name, times] : row.turned) {
            const std::string joint = Joint(name);
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            JointImpl::SetLocalRotation(joint, maths::QuatExpMap(side * times));
        }
        std::vector<std::string> selected;
        for (const char* joint : row.selected) {
            selected.push_back(Joint(joint));
        }
        Scene::SelectByUuids(selected, true, false);
        std::map<std::string, maths::Real3> before;
        for (const Bone& bone : Skeleton(row.toes)) {
            before[bone.name] = Preferred(bone.name);
        }
        m_Bus->Clear();
        const PreferredBends::Report report = Scene::SetCurrentPoseAsPreferredPose();
        EXPECT_EQ(report.taken, row.taken);
        EXPECT_EQ(report.what, row.what);
        EXPECT_EQ(m_Bus->CountReports(row.what), 1);
        EXPECT_EQ(m_Bus->CountReports(row.todo), 1) << row.todo;
        for (const Bone& bone : Skeleton(row.toes)) {
            const auto bent = std::find_if(
                row.bent.begin(), row.bent.end(), [&bone](const auto& joint) { return bone.name == joint.first; });
            if (bent == row.bent.end()) {
                EXPECT_EQ(Preferred(bone.name), before[bone.name]) << bone.name << " took another side";
                continue;
            }
            // The side now bends the child bone where the pose on screen points it.
            const std::string child = Joint(bent->second);
            const maths::Real3 shown = CommandRunner::Query([&child] {
                return JointImpl::GetWorldTransform(child).GetTranslation()
                    - JointImpl::GetWorldTransform(JointImpl::GetParent(child)).GetTranslation();
            });
            EXPECT_NEAR((PreferredChildBone(bone.name, bent->second) - shown).Length(), 0.0, 1e-9) << bone.name;
        }
    }
}

} // namespace velk::command::preferredbendstest
