/*
 * Checks how the timeline's keyframes are built: the workers key the joints and the default camera
 * of an imported character, and GetKeyframes returns a map from each frame to its keys and a
 * full-body flag. The fixture locks gSceneMutex after the import and holds it for the workers.
 * Tests that call the public AnimLayer functions release it first, since those take it themselves.
 */
#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "support/CommandHarness.h"
#include "support/HarnessRenderer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::command::keyframestest {
namespace {

// The timeline's keyframes gathered over the node kinds, on one imported character.
class KeyframesTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        ImportCharacter();
        m_Lock = std::unique_lock<CheckedMutex>(gSceneMutex);
        m_Joints = SceneImpl::GetJoints();
        m_Camera = SceneImpl::GetDefaultCamera();
    }
    void TearDown() override
    {
        // A test may have released the lock already, and unlocking a unique_lock that owns nothing
        // throws.
        if (m_Lock.owns_lock()) {
            m_Lock.unlock();
        }
        test::CommandHarness::TearDown();
    }
    void KeyJoint(const std::string& joint, double frame)
    {
        // AddTKey is true only when it makes a key, so a joint can be keyed here once per frame. A
        // failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(AnimLayerImpl::AddTKey(joint, "LocalTranslation", frame, maths::Real3(0.0, 1.0, 0.0)));
    }

    std::unique_lock<CheckedMutex> m_Lock;
    std::vector<std::string> m_Joints;
    std::string m_Camera;
};

TEST_F(KeyframesTest, AFrameIsFullBodyOnlyWhenItHoldsMoreKeysThanJoints)
{
    ASSERT_GE(m_Joints.size(), 2u);
    // Frame 5: two keys per joint; frame 7: one joint only.
    for (const std::string& joint : m_Joints) {
        KeyJoint(joint, 5.0);
    }
    KeyJoint(m_Joints.front(), 7.0);
    for (const std::string& joint : m_Joints) {
        // A second curve per joint, so that frame 5 holds twice as many keys as there are joints.
        ASSERT_TRUE(AnimLayerImpl::AddRKey(joint, "LocalRotation", 5.0, maths::QuatExpMap()));
    }

    const AnimLayerImpl::KeyframeMap keyframes = AnimLayerImpl::GetKeyframes();
    ASSERT_EQ(keyframes.size(), 2u);
    EXPECT_EQ(keyframes.at(5.0).keys.size(), 2 * m_Joints.size());
    // With three joints, for example, frame 5 holds 6 keys, more than 3, and frame 7 only 1.
    EXPECT_TRUE(keyframes.at(5.0).fullBody);
    EXPECT_EQ(keyframes.at(7.0).keys.size(), 1u);
    EXPECT_FALSE(keyframes.at(7.0).fullBody);
}

TEST_F(KeyframesTest, CamerasCountOnlyWhenSelectedAndJoinTheJointsFrames)
{
    // Frame 7 is keyed on both, frame 9 on the camera alone: while the camera is unselected, frame
    // 9 has no entry at all.
    KeyJoint(m_Joints.front(), 7.0);
    ASSERT_TRUE(AnimLayerImpl::AddTKey(m_Camera, "Position", 7.0, maths::Real3(0.0, 2.0, 5.0)));
    ASSERT_TRUE(AnimLayerImpl::AddTKey(m_Camera, "Position", 9.0, maths::Real3(0.0, 2.0, 6.0)));

    AnimLayerImpl::KeyframeMap keyframes = AnimLayerImpl::GetKeyframes();
    ASSERT_EQ(keyframes.size(), 1u) << "an unselected camera's keys are not shown";
    EXPECT_EQ(keyframes.at(7.0).keys.size(), 1u);

    // With the camera and the keyed joint selected, the camera's key joins frame 7 and adds frame 9.
    SceneImpl::SelectByUuids({ m_Camera, m_Joints.front() }, true, false);
    keyframes = AnimLayerImpl::GetKeyframes();
    ASSERT_EQ(keyframes.size(), 2u);
    EXPECT_EQ(keyframes.at(7.0).keys.size(), 2u);
    EXPECT_EQ(keyframes.at(9.0).keys.size(), 1u);
    EXPECT_FALSE(keyframes.at(9.0).fullBody);
}

TEST_F(KeyframesTest, ThePublicFormLocksAroundTheWorker)
{
    KeyJoint(m_Joints.front(), 3.0);
    m_Lock.unlock();
    EXPECT_EQ(AnimLayer::GetKeyframes().size(), 1u);
}

TEST_F(KeyframesTest, KeyingAndDeletingKeysAskTheRendererForNewGhosts)
{
    m_Lock.unlock();
    // Cleared before each command, so that the calls counted are that command's alone.
    m_Renderer->ClearCalls();
    ASSERT_GT(AnimLayer::KeySelected(), 0);
    EXPECT_EQ(m_Renderer->CallsTo("RequestGhostsUpdate").size(), 1u);

    m_Renderer->ClearCalls();
    AnimLayer::DeleteSelectedKeys();
    EXPECT_TRUE(m_Renderer->CallsTo("RequestGhostsUpdate").empty()) << "no key was selected, nothing deleted";
}

} // namespace
} // namespace velk::command::keyframestest
