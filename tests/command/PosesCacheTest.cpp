/*
 * Checks the table of joint poses that SceneImpl samples over the playback range, one entry per
 * frame, and the trails built from it. A test keys joints with rotation curves, sets the time
 * attributes, then reads the table through Cache() or calls Scene::CreateTrails, and compares the
 * result with what the graph gives at the same frames. The table is kept between reads until it is
 * marked stale, so a test that writes curves or joints straight to the graph has to mark it before
 * it expects new values. Calls through Scene and CommandRunner are made with gSceneMutex free.
 */
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// Compares rotations rather than components: q and -q turn alike, so a dot product of 1 or -1 both
// count as equal. For unit quaternions the product is the cosine of half the angle between them,
// so 1e-9 lets through a difference of about 9e-5 radians.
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
        // The table is reached through static functions and stays until marked, so without this a
        // test could read the poses sampled for an earlier test's scene.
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
        // A failed ASSERT here leaves only this helper, not the test that called it, which then
        // goes on with a partly wired curve.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const std::string curve = m_Graph->CreateNode(T::ExpMapAnimCurve, "curve");
        // The curve takes its frame from the scene's time node, so changing CurrentFrame is enough
        // to have the joint follow its keys.
        ASSERT_TRUE(m_Graph->Connect(m_Graph->GetDefaultTimeUuid(), "CurrentFrameOut", curve, "Frame"));
        for (const auto& key : keys) {
            // Each key gets its frame and rotation before it is connected, so the curve receives a
            // complete control point.
            const std::string node = m_Graph->CreateNode(T::ExpMapKey, "key");
            m_Graph->SetAttributeValue(node, "KnotValue", key.first);
            m_Graph->SetAttributeValue(node, "ParentRotation", maths::QuatExpMap(AboutZ(key.second)));
            ASSERT_TRUE(m_Graph->Connect(node, "Self", curve, "ControlPoints"));
        }
        ASSERT_TRUE(m_Graph->Connect(curve, "CurrentR", joint, "LocalRotation"));
    }

    // Writes past any curve: on a keyed joint the value holds only until the curve is evaluated
    // again, on an unkeyed one it stays.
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
    // The elbow alone is keyed; the wrist is given a plain rotation, so the test covers a joint
    // with a curve and one without.
    KeyRotation(elbow, { { 0.0, 0.0 }, { 10.0, kPi / 2 } });
    SetTimeValue("PlaybackEndFrame", 10.0);
    SetTimeValue("CurrentFrame", 10.0);
    SetRotation(wrist, 0.3);
    // An unkeyed edit of the keyed joint (as the solve writes one back), which its curve would overwrite at
    // its next evaluation.
    Rotation(elbow);
    // The read just before has already brought the curve's value in, so this edit is not
    // overwritten and the elbow stands at 0.1 while its curve says a quarter turn at frame 10.
    SetRotation(elbow, 0.1);
    ExpectSameRotation(Rotation(elbow), AboutZ(0.1), "before");
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Clears what the setup itself changed, so that the modified nodes and the changed flag
        // checked at the end can only come from the sampling.
        m_Graph->ResetUndoBaseline();
        m_Graph->SetChanged(false);
    }

    const PosesCache cache = Cache();
    // Frames 0 to 10 with both ends included, one frame apart, make 11 entries.
    ASSERT_EQ(cache.size(), 11U);
    for (std::size_t i = 0; i < cache.size(); ++i) {
        ASSERT_EQ(cache[i].count(elbow), 1U);
        ASSERT_EQ(cache[i].count(wrist), 1U);
        // With no curve to follow, the wrist has the rotation it holds now in each entry.
        ExpectSameRotation(cache[i].at(wrist).GetRotation(), AboutZ(0.3), "unkeyed, frame " + std::to_string(i));
    }
    ExpectSameRotation(cache[0].at(elbow).GetRotation(), AboutZ(0.0), "frame 0");
    // The last entry shows the key's quarter turn although the joint itself stands at the unkeyed
    // 0.1, so the entry comes from the curve and not from the scene's current pose.
    ExpectSameRotation(cache[10].at(elbow).GetRotation(), AboutZ(kPi / 2), "frame 10");
    // About Z, the z component is the sine of half the angle: about 0.05 for 0.1 and 0.71 for a
    // quarter turn. Frame 5 has to lie strictly between, which rules out the unkeyed edit without
    // fixing how the curve interpolates.
    EXPECT_GT(cache[5].at(elbow).GetRotation().z, AboutZ(0.1).z);
    EXPECT_LT(cache[5].at(elbow).GetRotation().z, AboutZ(kPi / 2).z);

    // The current frame, the joints and the history are as they were; nothing asks for a redraw.
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 10.0);
    ExpectSameRotation(Rotation(elbow), AboutZ(0.1));
    // Taken only after Rotation has returned, since that helper locks the same mutex itself.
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
    // Start 3 is off the grid of 2, so sampling begins at ceil(3 / 2) * 2 = 4 rather than at 3.
    SetTimeValue("PlaybackStartFrame", 3.0);
    SetTimeValue("PlaybackEndFrame", 10.0);
    SetTimeValue("CurrentFrame", 4.0);
    // The rotation between two keys depends on the curve's interpolation, so the expected value is
    // read from the graph instead of being worked out here.
    const maths::Quaternion atFour = Rotation(elbow);
    // Moves the scene away from frame 4, so the first entry cannot match merely because the joint
    // already stands there.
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
    // A direct attribute write does not mark the table, so the next read still gives 0.2; 0.4
    // appears only after the explicit mark.
    SetRotation(elbow, 0.4);
    ExpectSameRotation(Cache().front().at(elbow).GetRotation(), AboutZ(0.2));
    CommandRunner::Query([] {
        SceneImpl::MarkPosesCacheStale();
        return true;
    });
    ExpectSameRotation(Cache().front().at(elbow).GetRotation(), AboutZ(0.4));
}

TEST_F(PosesCacheTest, TrailOfAJointKeyedAtTwoFramesFollowsItsPath)
{
    // Only the elbow is keyed. The wrist moves because its parent turns, so its trail is right
    // only if the sampling works through the chain above the joint.
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    KeyRotation(elbow, { { 0.0, 0.0 }, { 10.0, kPi / 2 } });
    SetTimeValue("PlaybackEndFrame", 10.0);
    // Where the wrist stands at both ends, read through the graph at those frames.
    const auto wristAt = [this, &wrist](double frame) {
        SetTimeValue("CurrentFrame", frame);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        maths::Matrix4x4 world;
        m_Graph->GetAttributeValue(wrist, "WorldTransform", world);
        return world.GetTranslation();
    };
    const maths::Real3 atEnd = wristAt(10.0);
    // Read after the end frame so that the scene is left at frame 0 when the trail is made.
    const maths::Real3 atStart = wristAt(0.0);
    Scene::SelectByUuids({ wrist }, true, false);
    // Drops the calls recorded so far, selection included, so that the single AddPendings expected
    // below belongs to the trail's creation.
    m_Renderer->ClearCalls();
    EXPECT_TRUE(Scene::CreateTrails());

    const std::vector<std::string> trails = m_Graph->GetNodesOfType(T::Trail);
    ASSERT_EQ(trails.size(), 1U);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    scene::Polyline polyline;
    std::string joint;
    double width = 0.0;
    m_Graph->GetAttributeValue(trails.front(), "Polyline", polyline);
    m_Graph->GetAttributeValue(trails.front(), "Joint", joint);
    m_Graph->GetAttributeValue(trails.front(), "Width", width);
    EXPECT_EQ(joint, wrist);
    EXPECT_DOUBLE_EQ(width, 5.0);
    ASSERT_EQ(polyline.GetPointCount(), 11U);
    // Both ends are compared with positions the graph computed itself, so sampling and ordinary
    // evaluation have to agree to 1e-9.
    EXPECT_TRUE(polyline.GetFirstPoint().GetPosition().Equals(atStart, 1e-9));
    EXPECT_TRUE(polyline.GetLastPoint().GetPosition().Equals(atEnd, 1e-9));
    EXPECT_DOUBLE_EQ(polyline.GetLastPoint().GetTime(), 10.0);
    EXPECT_EQ(polyline.GetFirstPoint().GetColor(), scene::Color(1.0, 1.0, 0.0, 1.0));
    EXPECT_EQ(m_Renderer->CallsTo("AddPendings").size(), 1U);
}

// A frame of the trail's sampling costs what the frame changes: the curves of the chain and the joints they drive,
// not the keys of a long take, which stay clean. So a chain keyed at every frame of a long take shows its trail
// over the whole playback range, each point where the joint stands at that frame.
TEST_F(PosesCacheTest, TrailOfAChainKeyedAtEveryFrameOfALongTakeCoversTheWholeRange)
{
    constexpr int kLast = 2000;
    const std::vector<std::string> chain = { Joint("LeftShoulder"), Joint("LeftElbow"), Joint("LeftWrist") };
    for (std::size_t j = 0; j < chain.size(); ++j) {
        std::vector<std::pair<double, double>> keys;
        for (int frame = 0; frame <= kLast; ++frame) {
            // The factor j + 1 makes the three joints swing at different rates: at frame 700 they
            // stand at sin(7), sin(14) and sin(21). A joint left behind at another frame would
            // therefore shift the wrist.
            keys.emplace_back(frame, std::sin(0.01 * frame * static_cast<double>(j + 1)));
        }
        KeyRotation(chain[j], keys);
    }
    SetTimeValue("EndFrame", kLast);
    SetTimeValue("PlaybackEndFrame", kLast);
    const auto wristAt = [this, &chain](double frame) {
        SetTimeValue("CurrentFrame", frame);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        maths::Matrix4x4 world;
        m_Graph->GetAttributeValue(chain.back(), "WorldTransform", world);
        return world.GetTranslation();
    };
    // Both ends, one frame inside and the last but one, where a range cut short or shifted by one
    // would show.
    const std::vector<double> checked = { 0.0, 700.0, 1999.0, kLast };
    std::vector<maths::Real3> expected;
    for (double frame : checked) {
        expected.push_back(wristAt(frame));
    }
    Scene::SelectByUuids({ chain.back() }, true, false);
    ASSERT_TRUE(Scene::CreateTrails());
    // No report that trails show only a part: the whole range has to be sampled.
    EXPECT_EQ(0, m_Bus->CountReports("Trails show only"));

    const std::vector<std::string> trails = m_Graph->GetNodesOfType(T::Trail);
    ASSERT_EQ(trails.size(), 1U);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    scene::Polyline polyline;
    m_Graph->GetAttributeValue(trails.front(), "Polyline", polyline);
    ASSERT_EQ(polyline.GetPointCount(), static_cast<std::size_t>(kLast + 1));
    for (std::size_t i = 0; i < checked.size(); ++i) {
        // Sampling starts at frame 0 in steps of one, so a point's index equals its frame and the
        // frame can serve as the index.
        const scene::Point* point = polyline.GetPoint(static_cast<std::size_t>(checked[i]));
        ASSERT_NE(point, nullptr);
        EXPECT_DOUBLE_EQ(point->GetTime(), checked[i]);
        EXPECT_TRUE(point->GetPosition().Equals(expected[i], 1e-9)) << "frame " << checked[i];
    }
}

TEST_F(PosesCacheTest, NoPlaybackFramesNoTrailAndTrailsFollowTheirStaleCache)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    SetTimeValue("PlaybackStartFrame", 5.0);
    // The end lies before the start, so there is no frame to sample: CreateTrails still returns
    // true but makes no node.
    SetTimeValue("PlaybackEndFrame", 4.0);
    Scene::SelectByUuids({ wrist }, true, false);
    EXPECT_TRUE(Scene::CreateTrails());
    EXPECT_TRUE(m_Graph->GetNodesOfType(T::Trail).empty());

    SetTimeValue("PlaybackStartFrame", 0.0);
    SetTimeValue("PlaybackEndFrame", 2.0);
    // The table sampled for the empty range is still kept, so it has to be marked before frames 0
    // to 2 can give a trail.
    CommandRunner::Query([] {
        SceneImpl::MarkPosesCacheStale();
        return true;
    });
    EXPECT_TRUE(Scene::CreateTrails());
    ASSERT_EQ(m_Graph->GetNodesOfType(T::Trail).size(), 1U);
    const std::string trail = m_Graph->GetNodesOfType(T::Trail).front();
    const auto lastPoint = [this, &trail] {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        scene::Polyline polyline;
        m_Graph->GetAttributeValue(trail, "Polyline", polyline);
        return polyline.GetLastPoint().GetPosition();
    };
    const maths::Real3 before = lastPoint();
    KeyRotation(elbow, { { 0.0, 0.0 }, { 2.0, 1.0 } });
    // KeyRotation writes straight to the graph, so the table is marked first and the trails
    // updated after it; in the other order UpdateTrails would draw from the old poses.
    CommandRunner::Query([] {
        SceneImpl::MarkPosesCacheStale();
        return SceneImpl::UpdateTrails();
    });
    // The elbow's turn of one radian at frame 2 carries the wrist along, a shift far above
    // rounding error.
    EXPECT_GT((lastPoint() - before).Length(), 1e-3);
}

// A trail samples the playback range on the snapping grid: the setters of either re-sample it at once, and a
// refused one leaves it as it was.
TEST_F(PosesCacheTest, PlaybackRangeAndSnappingSettersResampleTrails)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    KeyRotation(elbow, { { 0.0, 0.0 }, { 10.0, kPi / 2 } });
    SetTimeValue("EndFrame", 20.0);
    SetTimeValue("PlaybackEndFrame", 10.0);
    Scene::SelectByUuids({ wrist }, true, false);
    ASSERT_TRUE(Scene::CreateTrails());
    const std::vector<std::string> trails = m_Graph->GetNodesOfType(T::Trail);
    ASSERT_EQ(trails.size(), 1U);
    const auto trailPoints = [this, &trails] {
        return CommandRunner::Query([this, &trails] {
            scene::Polyline polyline;
            m_Graph->GetAttributeValue(trails.front(), "Polyline", polyline);
            return polyline.GetPointCount();
        });
    };
    ASSERT_EQ(trailPoints(), 11U);

    // The cases build on each other, so their order matters. End 6 gives frames 0 to 6, 7 points;
    // snapping 2 leaves 0, 2, 4, 6; start 2 leaves 2, 4, 6. The two refused values keep those 3,
    // and end 10 gives 2, 4, 6, 8, 10.
    const struct {
        const char* what;
        std::function<void()> set;
        std::size_t points; // frames from ceil(start / snapping) to the end, on the grid
    } cases[] = {
        { "playback end 6", [] { Scene::SetPlaybackEndFrame(6.0); }, 7U },
        { "snapping 2", [] { Scene::SetSnapping(2.0); }, 4U },
        { "playback start 2", [] { Scene::SetPlaybackStartFrame(2.0); }, 3U },
        { "refused playback start", [] { Scene::SetPlaybackStartFrame(100.0); }, 3U },
        { "refused snapping", [] { Scene::SetSnapping(-1.0); }, 3U },
        { "playback end 10", [] { Scene::SetPlaybackEndFrame(10.0); }, 5U },
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(trailPoints(), c.points) << c.what;
        // The table is already fresh when the setter returns, so the new sampling was not put off
        // until the next read.
        EXPECT_FALSE(CommandRunner::Query([] { return SceneImpl::IsPosesCacheStale(); })) << c.what;
    }
}

} // namespace velk::command::posescachetest
