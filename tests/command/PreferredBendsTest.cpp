// A character brought in standing straight gets a side for each knee and elbow, the way a body bends them, when its
// feet say which way is forward; an effector attached below a straight limb without a side says how to give one.

#include "command/CheckedMutex.h"
#include "command/CommandStatus.h"
#include "command/Joint.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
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
    return bones;
}

const std::set<std::string> kKneesAndElbows { "LeftLeg", "RightLeg", "LeftForeArm", "RightForeArm" };

class PreferredBendsTest : public test::CommandHarness {
protected:
    // Brings the skeleton in as a model import does; `bent` gives joints a rotation of their own first.
    void Import(bool toes, const std::map<std::string, maths::Real3>& bent = {})
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        auto* root = new scene::Transform("Character", T::Transform);
        std::map<std::string, skeleton::Joint*> made;
        for (const Bone& bone : Skeleton(toes)) {
            auto* joint = new skeleton::Joint(bone.name);
            joint->SetCenter(bone.offset);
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
// straight, rolled about its bone, or an arm hanging as a take's first frame holds it. Taking its preferred rotation,
// each knee bends so that the ankle goes back, each elbow so that the hand comes forward, by a few degrees at least,
// and in that plane.
TEST_F(PreferredBendsTest, TheSideComesFromTheToesWhateverTheLimbsOwnBend)
{
    const struct {
        const char* what;
        std::map<std::string, maths::Real3> rest;
    } rigs[] = {
        { "straight", {} },
        { "knees 0.09 and 0.175 rad past straight",
            { { "LeftLeg", { -0.09, 0.0, 0.0 } }, { "RightLeg", { -0.175, 0.0, 0.0 } } } },
        { "knees and elbows rolled 0.1 rad about their bones",
            { { "LeftLeg", { 0.0, 0.1, 0.0 } }, { "RightLeg", { 0.0, -0.1, 0.0 } },
                { "LeftForeArm", { 0.1, 0.0, 0.0 } }, { "RightForeArm", { -0.1, 0.0, 0.0 } } } },
        { "arms hanging", { { "LeftArm", { 0.0, 0.0, -1.5 } }, { "RightArm", { 0.0, 0.0, 1.5 } } } },
        { "elbows bent 0.2 rad backwards",
            { { "LeftForeArm", { 0.0, 0.2, 0.0 } }, { "RightForeArm", { 0.0, -0.2, 0.0 } } } },
    };
    for (const auto& rig : rigs) {
        SCOPED_TRACE(rig.what);
        Scene::CreateNew();
        Import(true, rig.rest);
        for (const std::string side : { "Left", "Right" }) {
            EXPECT_GT(SwingUnderPreferred(side + "UpLeg", side + "Leg", side + "Foot", { 0.0, 0.0, -1.0 }), 0.09)
                << side << " knee";
            EXPECT_GT(SwingUnderPreferred(side + "Arm", side + "ForeArm", side + "Hand", { 0.0, 0.0, 1.0 }), 0.09)
                << side << " elbow";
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

} // namespace velk::command::preferredbendstest
