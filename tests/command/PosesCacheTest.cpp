#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::command::posescachetest {

namespace T = scene::NodeTypes;
constexpr double kPi = 3.14159265358979323846;

maths::Quaternion AboutZ(double angle)
{
    return maths::Quaternion({ 0, 0, 1 }, angle);
}

void ExpectSameRotation(const maths::Quaternion& a, const maths::Quaternion& b, const std::string& what = "")
{
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << what;
}

class PosesCacheTest : public test::CharacterSceneHarness {
protected:
    void SetUp() override
    {
        CharacterSceneHarness::SetUp();
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SceneImpl::MarkPosesCacheStale();
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    // An exponential-map rotation curve on the joint, wired as keying wires it, with one key per (frame,
    // rotation about Z).
    void KeyRotation(const std::string& joint, const std::vector<std::pair<double, double>>& keys)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const std::string curve = m_Graph->CreateNode(T::ExpMapAnimCurve, "curve");
        ASSERT_TRUE(m_Graph->Connect(m_Graph->GetDefaultTimeUuid(), "CurrentFrameOut", curve, "Frame"));
        for (const auto& key : keys) {
            const std::string node = m_Graph->CreateNode(T::ExpMapKey, "key");
            m_Graph->SetAttributeValue(node, "KnotValue", key.first);
            m_Graph->SetAttributeValue(node, "ParentRotation", maths::QuatExpMap(AboutZ(key.second)));
            ASSERT_TRUE(m_Graph->Connect(node, "Self", curve, "ControlPoints"));
        }
        ASSERT_TRUE(m_Graph->Connect(curve, "CurrentR", joint, "LocalRotation"));
    }

    void SetRotation(const std::string& joint, double angle)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(joint, "LocalRotation", maths::QuatExpMap(AboutZ(angle)));
    }

    maths::Quaternion Rotation(const std::string& joint)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        maths::QuatExpMap value;
        m_Graph->GetAttributeValue(joint, "LocalRotation", value);
        return value.GetQuaternion();
    }

    PosesCache Cache()
    {
        return CommandRunner::Query([] { return SceneImpl::GetPosesCache(); });
    }
};

TEST_F(PosesCacheTest, OneEntryPerPlaybackFrameFromTheCurvesWithoutMovingTheScene)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    KeyRotation(elbow, { { 0.0, 0.0 }, { 10.0, kPi / 2 } });
    SetTimeValue("PlaybackEndFrame", 10.0);
    SetTimeValue("CurrentFrame", 10.0);
    SetRotation(wrist, 0.3);
    // An unkeyed edit of the keyed joint (as the solve writes one back), which its curve would overwrite at
    // its next evaluation.
    Rotation(elbow);
    SetRotation(elbow, 0.1);
    ExpectSameRotation(Rotation(elbow), AboutZ(0.1), "before");
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->ResetUndoBaseline();
        m_Graph->SetChanged(false);
    }

    const PosesCache cache = Cache();
    ASSERT_EQ(cache.size(), 11U);
    for (std::size_t i = 0; i < cache.size(); ++i) {
        ASSERT_EQ(cache[i].count(elbow), 1U);
        ASSERT_EQ(cache[i].count(wrist), 1U);
        ExpectSameRotation(cache[i].at(wrist).GetRotation(), AboutZ(0.3), "unkeyed, frame " + std::to_string(i));
    }
    ExpectSameRotation(cache[0].at(elbow).GetRotation(), AboutZ(0.0), "frame 0");
    ExpectSameRotation(cache[10].at(elbow).GetRotation(), AboutZ(kPi / 2), "frame 10");
    EXPECT_GT(cache[5].at(elbow).GetRotation().z, AboutZ(0.1).z);
    EXPECT_LT(cache[5].at(elbow).GetRotation().z, AboutZ(kPi / 2).z);

    // The current frame, the joints and the history are as they were; nothing asks for a redraw.
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 10.0);
    ExpectSameRotation(Rotation(elbow), AboutZ(0.1));
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_TRUE(m_Graph->GetModifiedNodeUuids().empty());
    EXPECT_FALSE(m_Graph->IsChanged());
    EXPECT_FALSE(SceneImpl::IsPosesCacheStale());
}

TEST_F(PosesCacheTest, FramesFollowThePlaybackRangeOnTheSnappingGrid)
{
    const std::string elbow = Joint("LeftElbow");
    KeyRotation(elbow, { { 0.0, 0.0 }, { 10.0, 1.0 } });
    SetTimeValue("Snapping", 2.0);
    SetTimeValue("PlaybackStartFrame", 3.0);
    SetTimeValue("PlaybackEndFrame", 10.0);
    SetTimeValue("CurrentFrame", 4.0);
    const maths::Quaternion atFour = Rotation(elbow);
    SetTimeValue("CurrentFrame", 0.0);
    const PosesCache cache = Cache();
    ASSERT_EQ(cache.size(), 4U); // frames 4, 6, 8 and 10
    ExpectSameRotation(cache.front().at(elbow).GetRotation(), atFour, "frame 4");
    ExpectSameRotation(cache.back().at(elbow).GetRotation(), AboutZ(1.0), "frame 10");
}

TEST_F(PosesCacheTest, StaysUntilMarkedStale)
{
    const std::string elbow = Joint("LeftElbow");
    SetTimeValue("PlaybackEndFrame", 4.0);
    SetRotation(elbow, 0.2);
    ExpectSameRotation(Cache().front().at(elbow).GetRotation(), AboutZ(0.2));
    SetRotation(elbow, 0.4);
    ExpectSameRotation(Cache().front().at(elbow).GetRotation(), AboutZ(0.2));
    CommandRunner::Query([] {
        SceneImpl::MarkPosesCacheStale();
        return true;
    });
    ExpectSameRotation(Cache().front().at(elbow).GetRotation(), AboutZ(0.4));
}

} // namespace velk::command::posescachetest
