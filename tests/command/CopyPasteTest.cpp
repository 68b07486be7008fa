/*
 * Runs the pose copy and paste commands on a scene with two skeletons, the second one's joints
 * prefixed B_. A test writes joint attributes, copies, changes them, pastes, and then reads back
 * both the graph and the signals recorded by the bus. What is selected decides the outcome:
 * nothing selected copies the first skeleton's whole pose, one joint copies its chain, and two
 * joints are refused. The fixture's helpers take the scene mutex themselves, so they are called
 * outside any scope that already holds it.
 */
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/ImportedCharacter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::copypastetest {

namespace T = scene::NodeTypes;

// Expected values are built through the same quaternion conversion as the values written, which
// lets the tests compare rotations with plain equality.
maths::QuatExpMap AboutZ(double angle)
{
    return maths::QuatExpMap(maths::Quaternion({ 0, 0, 1 }, angle));
}

class CopyPasteTest : public test::CharacterSceneHarness {
protected:
    // The result of GetAttributeValue is not checked here, so a failed read shows up only through
    // the comparison the caller makes.
    template <typename V> V Value(const std::string& uuid, const char* attribute)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        V value {};
        m_Graph->GetAttributeValue(uuid, attribute, value);
        return value;
    }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // test is marked failed but its body carries on.
    template <typename V> void SetValue(const std::string& uuid, const char* attribute, const V& value)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        ASSERT_TRUE(m_Graph->SetAttributeValue(uuid, attribute, value)) << attribute;
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    maths::Real3 WorldPosition(const std::string& joint)
    {
        return Value<maths::Matrix4x4>(joint, "WorldTransform").GetTranslation();
    }

    // Normalizing drops the bone's length, so limbs are compared by where they point. The two
    // joints must be at different positions, or there is no direction to normalize.
    maths::Real3 BoneDirection(const std::string& parent, const std::string& child)
    {
        maths::Real3 direction = WorldPosition(child) - WorldPosition(parent);
        direction.Normalize();
        return direction;
    }
};

// With nothing selected, the values at copy time (0.3 and x = 0.5) must replace the later ones
// (1.2 and x = 2.0).
TEST_F(CopyPasteTest, WholePoseCopyChangePasteRestoresTheFirstSkeletonOnly)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string otherElbow = Joint("B_LeftElbow");
    const std::string root = Joint("Hips");
    SetValue(elbow, "LocalRotation", AboutZ(0.3));
    SetValue(root, "LocalTranslation", maths::Real3(0.5, 0.0, 0.0));
    EXPECT_EQ(Scene::CopySelectedJoints(), "true");
    // Copying changes nothing visible, so it must not ask for a redraw.
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_EQ(m_Bus->Count("sceneModified"), 1); // the copy's version committed the edits left pending

    SetValue(elbow, "LocalRotation", AboutZ(1.2));
    SetValue(root, "LocalTranslation", maths::Real3(2.0, 0.0, 0.0));
    // The second skeleton is changed after the copy and must stay at 0.9; a paste that reached it
    // would show here.
    SetValue(otherElbow, "LocalRotation", AboutZ(0.9));
    // Drops the signals recorded so far, so the single redraw counted below belongs to the paste.
    m_Bus->Clear();
    EXPECT_EQ(Scene::PasteSelectedJoints(), "true");

    EXPECT_EQ(Value<maths::QuatExpMap>(elbow, "LocalRotation"), AboutZ(0.3));
    EXPECT_EQ(Value<maths::Real3>(root, "LocalTranslation"), maths::Real3(0.5, 0.0, 0.0));
    EXPECT_EQ(Value<maths::QuatExpMap>(otherElbow, "LocalRotation"), AboutZ(0.9));
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
}

// The clipboard holds 0.3 when the two-joint copy is refused. If that copy had overwritten it with
// the current 0.6, the last paste could not bring 0.3 back.
TEST_F(CopyPasteTest, TwoSelectedJointsAnswerFalseAndLeaveTheClipboard)
{
    const std::string elbow = Joint("LeftElbow");
    SetValue(elbow, "LocalRotation", AboutZ(0.3));
    Scene::CopySelectedJoints();
    SetValue(elbow, "LocalRotation", AboutZ(0.6));
    Scene::SelectByUuids({ elbow, Joint("LeftWrist") }, true, false);
    EXPECT_EQ(Scene::CopySelectedJoints(), "false");
    m_Bus->Clear();
    EXPECT_EQ(Scene::PasteSelectedJoints(), "false");
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_EQ(Value<maths::QuatExpMap>(elbow, "LocalRotation"), AboutZ(0.6));

    // Pasting a whole pose needs an empty selection again.
    Scene::DeselectAll();
    Scene::PasteSelectedJoints();
    EXPECT_EQ(Value<maths::QuatExpMap>(elbow, "LocalRotation"), AboutZ(0.3));
}

// The clipboard outlives the graph it was filled from. The paste still answers true, but the new
// character's root must keep its x = 3 rather than take the old root's translation.
TEST_F(CopyPasteTest, PasteAfterTheCopiedCharacterWentLeavesTheNewRootAlone)
{
    Scene::CopySelectedJoints();
    {
        // The scope releases the mutex before Joint and SetValue below take it again.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->Reset();
        m_Graph->InitAnimLayers();
        test::ImportSmallCharacter(*m_Graph, "C_");
        test::AddDefaultPose(*m_Graph);
    }
    const std::string root = Joint("C_Hips");
    SetValue(root, "LocalTranslation", maths::Real3(3.0, 0.0, 0.0));
    EXPECT_EQ(Scene::PasteSelectedJoints(), "true");
    EXPECT_EQ(Value<maths::Real3>(root, "LocalTranslation"), maths::Real3(3.0, 0.0, 0.0));
}

TEST_F(CopyPasteTest, ChainPasteGivesTheTargetBonesTheCopiedWorldDirections)
{
    const std::string leftShoulder = Joint("LeftShoulder");
    const std::string leftElbow = Joint("LeftElbow");
    const std::string leftWrist = Joint("LeftWrist");
    // The shoulder and elbow turn about different axes, so the two bones do not stay in one plane
    // and an error in either of them shows.
    SetValue(leftShoulder, "LocalRotation", AboutZ(-0.8));
    SetValue(leftElbow, "LocalRotation", maths::QuatExpMap(maths::Quaternion({ 0, 1, 0 }, 0.7)));
    const maths::Real3 upper = BoneDirection(leftShoulder, leftElbow);
    const maths::Real3 lower = BoneDirection(leftElbow, leftWrist);

    const std::string rightShoulder = Joint("RightShoulder");
    const std::string rightElbow = Joint("RightElbow");
    const std::string rightWrist = Joint("RightWrist");
    for (const std::string& wrist : { leftWrist, rightWrist }) {
        SetValue(wrist, "UpInfluence", 2);
    }
    // One selected joint switches the copy from the whole pose to the chain ending at that joint.
    Scene::SelectByUuids({ leftWrist }, true, false);
    EXPECT_EQ(Scene::CopySelectedJoints(), "true");
    Scene::SelectByUuids({ rightWrist }, true, false);
    EXPECT_EQ(Scene::PasteSelectedJoints(), "true");

    // World directions are compared rather than local rotations, because the left and right arms
    // need different local values to point the same way.
    EXPECT_TRUE(BoneDirection(rightShoulder, rightElbow).Equals(upper, 1e-6));
    EXPECT_TRUE(BoneDirection(rightElbow, rightWrist).Equals(lower, 1e-6));
    EXPECT_EQ(m_Bus->CountReports("Cannot find default pose"), 0);
}

TEST_F(CopyPasteTest, TwistIsMeasuredFromTheDefaultRotation)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    const double twist = CommandRunner::Query([&] { return PostureImpl::GetTwist(elbow, wrist); });
    EXPECT_NEAR(twist, 0.0, 1e-12);
    // A turn about the bone itself (the forearm lies along +X) is all twist.
    SetValue(elbow, "LocalRotation", maths::QuatExpMap(maths::Quaternion({ 1, 0, 0 }, 0.4)));
    // The absolute value leaves the sign of the twist open; only its size of 0.4 is fixed.
    EXPECT_NEAR(std::fabs(CommandRunner::Query([&] { return PostureImpl::GetTwist(elbow, wrist); })), 0.4, 1e-9);
}

TEST_F(CopyPasteTest, ChainQueriesFollowTheSkeleton)
{
    const std::string hips = Joint("Hips");
    const std::string spine = Joint("Spine");
    const std::string leftWrist = Joint("LeftWrist");
    const std::string rightWrist = Joint("RightWrist");
    const std::string chest = Joint("Chest");
    // The queries share one Query call, and the lambda returns true only to give it a result.
    CommandRunner::Query([&] {
        EXPECT_EQ(PostureImpl::GetCommonAncestor(leftWrist, leftWrist), leftWrist);
        EXPECT_EQ(PostureImpl::GetCommonAncestor(leftWrist, hips), hips);
        EXPECT_EQ(PostureImpl::GetCommonAncestor(leftWrist, rightWrist), chest);
        // Joints of different skeletons have no common ancestor, which is answered with an empty
        // string.
        EXPECT_EQ(PostureImpl::GetCommonAncestor(leftWrist, SceneImpl::GetJointByName("B_LeftWrist")), "");
        EXPECT_FALSE(PostureImpl::AreOnSeparateBranches(leftWrist, hips));
        EXPECT_TRUE(PostureImpl::AreOnSeparateBranches(leftWrist, rightWrist));
        // The top is found from the hierarchy, not from the list order: the hips are given last.
        EXPECT_EQ(PostureImpl::GetChainTop({ spine, hips }), hips);
        EXPECT_EQ(PostureImpl::GetChainTop({}), "");
        EXPECT_TRUE(PostureImpl::GetSkeletonJoints(2).empty());
        // The root comes last in the list of a skeleton's joints.
        EXPECT_EQ(PostureImpl::GetSkeletonJoints(0).back(), hips);
        EXPECT_EQ(PostureImpl::GetSkeletonJoints(0).size(), test::SmallCharacter::Skeleton().size());
        EXPECT_EQ(PostureImpl::GetScreenLength({}), 0.0);
        return true;
    });
}

TEST_F(CopyPasteTest, ASceneWithoutDefaultPoseWarnsOnceAndMeasuresFromTheIdentity)
{
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Every static pose goes, so the search for a default pose has nothing to find.
        for (const std::string& pose : m_Graph->GetNodesOfType(T::StaticPose)) {
            m_Graph->DeleteNode(pose);
        }
    }
    const std::string wrist = Joint("LeftWrist");
    SetValue(wrist, "UpInfluence", 2);
    Scene::SelectByUuids({ wrist }, true, false);
    m_Bus->Clear();
    EXPECT_EQ(Scene::CopySelectedJoints(), "true");
    // One report for the whole copy, not one for each joint of the chain.
    EXPECT_EQ(m_Bus->CountReports("Cannot find default pose"), 1);
}

TEST_F(CopyPasteTest, AZeroLengthBoneKeepsItsRotation)
{
    const std::string leftWrist = Joint("LeftWrist");
    const std::string rightElbow = Joint("RightElbow");
    const std::string rightWrist = Joint("RightWrist");
    for (const std::string& wrist : { leftWrist, rightWrist }) {
        SetValue(wrist, "UpInfluence", 2);
    }
    // A zero Center puts the wrist onto its elbow, so the forearm has no direction that could be
    // aimed at the copied one.
    SetValue(rightWrist, "Center", maths::Real3(0.0, 0.0, 0.0));
    SetValue(rightElbow, "LocalRotation", AboutZ(0.25));
    Scene::SelectByUuids({ leftWrist }, true, false);
    Scene::CopySelectedJoints();
    Scene::SelectByUuids({ rightWrist }, true, false);
    EXPECT_EQ(Scene::PasteSelectedJoints(), "true");
    EXPECT_EQ(Value<maths::QuatExpMap>(rightElbow, "LocalRotation"), AboutZ(0.25));
    const maths::Matrix3x3 frame
        = CommandRunner::Query([&] { return PostureImpl::GetBoneFrame(rightElbow, rightWrist); });
    // Three different non-zero components, so a frame that swapped, flipped or scaled an axis
    // would change the result.
    const maths::Real3 axis(0.3, 0.4, 0.5);
    EXPECT_TRUE((axis * frame).Equals(axis, 1e-12)); // the identity frame
}

} // namespace velk::command::copypastetest
