#include "command/Mirror.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/MirrorImpl.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/BusRecorder.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace velk::command::mirrortest {

// Two copies of a character symmetric about x = 0, standing on the same spot.
class MirrorTest : public test::CharacterSceneHarness {
protected:
    void SetUp() override
    {
        test::CharacterSceneHarness::SetUp();
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        MirrorImpl::SetMirrorReferencePlane(0);
        MirrorImpl::SetMirrorDirection(0);
        MirrorImpl::SetMirrorOperation(0);
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    void Rotate(const std::string& name, const maths::Quaternion& q)
    {
        const std::string joint = Joint(name);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        JointImpl::SetLocalRotation(joint, maths::QuatExpMap(q));
    }

    maths::Quaternion Rotation(const std::string& name)
    {
        const std::string joint = Joint(name);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return JointImpl::GetLocalRotation(joint).GetQuaternion();
    }

    maths::Real3 Position(const std::string& name)
    {
        const std::string joint = Joint(name);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return NodeImpl::GetWorldPosition(joint);
    }

    void ComputeMapping()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_EQ(0, MirrorImpl::ComputeMirrorMapping());
    }
};

void ExpectNear(const maths::Real3& expected, const maths::Real3& actual, double tolerance = 1e-6)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST_F(MirrorTest, MappingPairsSidesAndKeepsTheSpineOnTheYZPlane)
{
    ComputeMapping();
    const auto mapping = CommandRunner::Query([] { return MirrorImpl::GetMirrorMapping(); });
    const struct {
        const char* joint;
        const char* counterpart;
    } cases[] = { { "Hips", "Hips" }, { "Spine", "Spine" }, { "Chest", "Chest" }, { "LeftShoulder", "RightShoulder" },
        { "RightWrist", "LeftWrist" }, { "LeftBall", "RightBall" }, { "RightHip", "LeftHip" } };
    for (const auto& c : cases) {
        ASSERT_EQ(1u, mapping.count(Joint(c.joint))) << c.joint;
        EXPECT_EQ(Joint(c.counterpart), mapping.at(Joint(c.joint))) << c.joint;
    }
    // Only the first skeleton is mapped.
    EXPECT_EQ(0u, mapping.count(Joint("B_LeftShoulder")));
    ExpectNear(maths::Real3(1.0, 0.0, 0.0), CommandRunner::Query([] { return MirrorImpl::GetDetectedPlaneNormal(); }));
}

TEST_F(MirrorTest, MappingPutsBackThePoseOfEveryCharacter)
{
    const maths::Quaternion bent(maths::Real3(0.0, 0.0, 1.0), 0.7);
    Rotate("LeftElbow", bent);
    Rotate("B_LeftElbow", bent);
    ComputeMapping();
    for (const char* name : { "LeftElbow", "B_LeftElbow" }) {
        const maths::Quaternion q = Rotation(name);
        EXPECT_NEAR(bent.z, q.z, 1e-9) << name;
        EXPECT_NEAR(bent.w, q.w, 1e-9) << name;
    }
}

TEST_F(MirrorTest, OppositeGivesTheRightArmTheMirrorOfTheLeftArm)
{
    ComputeMapping();
    Rotate("LeftShoulder", maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.6));
    const maths::Real3 leftElbow = Position("LeftElbow");
    const maths::Real3 leftWrist = Position("LeftWrist");
    const maths::Real3 rightElbowBefore = Position("RightElbow");

    m_Bus->Clear();
    EXPECT_EQ(0, Mirror::MirrorPose());

    ExpectNear(maths::Real3(-leftElbow.x, leftElbow.y, leftElbow.z), Position("RightElbow"), 1e-6);
    ExpectNear(maths::Real3(-leftWrist.x, leftWrist.y, leftWrist.z), Position("RightWrist"), 1e-6);
    // The left side takes the mirror of the right side's former pose.
    ExpectNear(maths::Real3(-rightElbowBefore.x, rightElbowBefore.y, rightElbowBefore.z), Position("LeftElbow"), 1e-6);
    // The second character is not touched.
    ExpectNear(maths::Real3(-0.5, 1.5, 0.01), Position("B_RightElbow"), 1e-9);
}

TEST_F(MirrorTest, RootIsReflectedAcrossXYOnlyWithAFixedPlane)
{
    ComputeMapping();
    const std::string hips = Joint("Hips");
    const maths::Real3 start = CommandRunner::Query([&hips] { return JointImpl::GetLocalTranslation(hips); });
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        JointImpl::SetLocalTranslation(hips, maths::Real3(start.x + 0.3, start.y, start.z + 0.5));
    }
    // Auto: the root stays.
    EXPECT_EQ(0, Mirror::MirrorPose());
    ExpectNear(maths::Real3(start.x + 0.3, start.y, start.z + 0.5),
        CommandRunner::Query([&hips] { return JointImpl::GetLocalTranslation(hips); }));

    EXPECT_EQ(0, Mirror::SetMirrorReferencePlane(3));
    EXPECT_EQ(0, Mirror::MirrorPose());
    ExpectNear(maths::Real3(start.x + 0.3, start.y, -(start.z + 0.5)),
        CommandRunner::Query([&hips] { return JointImpl::GetLocalTranslation(hips); }));
}

TEST_F(MirrorTest, UnsupportedModeIsStoredAndSignalledButNotApplied)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Mirror::SetMirrorDirection(4));
    EXPECT_EQ("Unsupported mode\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, m_Bus->Count("mirrorSettingMirrorDirectionChanged"));
    EXPECT_EQ(4, static_cast<int>(CommandRunner::Query([] { return SceneImpl::GetMirrorDirection(); })));

    const struct {
        int (*set)(int);
        int mode;
        const char* signal;
    } cases[] = { { &Mirror::SetMirrorOperation, 1, "mirrorSettingMirrorOperationChanged" },
        { &Mirror::SetMirrorReferencePlane, 2, "mirrorSettingMirrorReferencePlaneChanged" } };
    for (const auto& c : cases) {
        EXPECT_EQ(0, c.set(c.mode)) << c.signal;
        EXPECT_EQ(1, m_Bus->Count(c.signal)) << c.signal;
    }
    EXPECT_EQ(1, static_cast<int>(CommandRunner::Query([] { return SceneImpl::GetMirrorOperation(); })));
    EXPECT_EQ(2, static_cast<int>(CommandRunner::Query([] { return SceneImpl::GetMirrorReferencePlane(); })));
}

} // namespace velk::command::mirrortest
