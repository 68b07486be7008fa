// Ghost frames: the fixed-step and keyed lists, and the sampling on a scene with two characters, which moves
// the scene's frame to every ghost frame and puts it back.

#include "SceneRendererFixture.h"

#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "ovra/ovra.h"
#include "renderer/GhostFrames.h"
#include "renderer/RendererState.h"
#include "renderer/ShapeInstance.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/JointPoses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velk::test {

namespace {

using renderer::GhostFrames;
using Frames = std::vector<double>;

// The list steps on from the start frame and keeps frames up to and including the end: 0 to 9 by 5
// gives 0 and 5, because 10 lies past the end. A step that is zero, negative, below 0.01, NaN or
// infinite is replaced by 1, whereas a reversed range or an infinite end gives an empty list.
TEST(GhostFramesTest, FixedStepListsEndAtTheRangeEndAndAnUnusableStepCountsAsOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double start, end, step;
        Frames frames;
    } rows[] = {
        { 0.0, 10.0, 5.0, { 0.0, 5.0, 10.0 } },
        { 0.0, 9.0, 5.0, { 0.0, 5.0 } },
        { 2.0, 3.0, 0.25, { 2.0, 2.25, 2.5, 2.75, 3.0 } },
        { 0.0, 3.0, 0.0, { 0.0, 1.0, 2.0, 3.0 } },
        { 0.0, 2.0, -4.0, { 0.0, 1.0, 2.0 } },
        { 0.0, 2.0, 0.005, { 0.0, 1.0, 2.0 } },
        { 0.0, 2.0, nan, { 0.0, 1.0, 2.0 } },
        { 0.0, 2.0, infinity, { 0.0, 1.0, 2.0 } },
        { 5.0, 2.0, 1.0, {} },
        { 0.0, infinity, 1.0, {} },
        // A step that no longer moves a frame that large ends the list.
        { 1e17, 2e17, 1.0, { 1e17 } },
    };
    // In the 1e17 row, neighbouring doubles are 16 apart, so 1e17 + 1 rounds back to 1e17. A loop
    // that only waited for the frame to pass the end would never finish there.
    for (const auto& row : rows)
        EXPECT_EQ(GhostFrames::FixedStep(row.start, row.end, row.step), row.frames)
            << row.start << " to " << row.end << " by " << row.step;
    // The lower bound is inclusive: 0.01 is still taken as typed, and anything smaller falls back
    // to 1.
    EXPECT_TRUE(GhostFrames::IsUsableStep(0.01));
    EXPECT_FALSE(GhostFrames::IsUsableStep(0.0099));
}

// A range typed with a slip samples and looks at no more frames than the limit, and says it is cut.
TEST(GhostFramesTest, HugeRangesStopAtTheLimit)
{
    const Frames fixed = GhostFrames::FixedStep(10.0, 99999999999.0, 1.0);
    ASSERT_EQ(fixed.size(), GhostFrames::kMaxFrames);
    EXPECT_EQ(fixed.back(), 10.0 + static_cast<double>(GhostFrames::kMaxFrames - 1));
    // Counting the calls shows that the limit bounds the frames looked at, not the keys found.
    // Frame 20000 has a key inside the range, but the search gives up before reaching it and
    // returns only frame 3.
    std::size_t looked = 0;
    const Frames keyed = GhostFrames::AtKeys(0.0, 99999999999.0, [&looked](double frame) {
        ++looked;
        return frame == 3.0 || frame == 20000.0;
    });
    EXPECT_EQ(keyed, Frames { 3.0 });
    EXPECT_EQ(looked, GhostFrames::kMaxFrames);
    EXPECT_TRUE(GhostFrames::IsCut(0.0, 99999999999.0, 1.0));
    // A cut depends on the number of frames, not on the length of the range: 0 to 100 by 0.01
    // needs 10001 frames and is cut, while 0 to 9999 by 1 needs 10000 and just fits. A step of 0
    // is counted as 1 here too.
    EXPECT_TRUE(GhostFrames::IsCut(0.0, 100.0, 0.01));
    EXPECT_FALSE(GhostFrames::IsCut(0.0, 9999.0, 1.0));
    EXPECT_FALSE(GhostFrames::IsCut(0.0, 9999.0, 0.0));
}

TEST(GhostFramesTest, KeyedListsHoldTheWholeFramesWithAKeyInIncreasingOrder)
{
    // The predicate is asked about the start frame and then about frames one apart. From 0.5 that
    // means 0.5, 1.5, 2.5 and 3.5, so a key at 1.5 is found and one at 1.0 is missed.
    const struct {
        double start, end;
        std::set<double> keys;
        Frames frames;
    } rows[] = {
        { 0.0, 10.0, { 3.0, 7.0 }, { 3.0, 7.0 } },
        { 0.0, 10.0, { 7.0, 3.0, 7.0, 12.0, -1.0 }, { 3.0, 7.0 } },
        { 0.5, 4.0, { 1.0, 1.5 }, { 1.5 } }, // stepping by 1 from the start frame
        { 0.0, 10.0, {}, {} },
        { 4.0, 3.0, { 3.0, 4.0 }, {} },
    };
    for (const auto& row : rows)
        EXPECT_EQ(GhostFrames::AtKeys(row.start, row.end, [&row](double frame) { return row.keys.count(frame) > 0; }),
            row.frames)
            << row.start << " to " << row.end;
}

TEST(GhostFramesTest, StartColoursSitNextToTheCurrentFrameAndEndColoursAtTheFarEnds)
{
    // The four colours differ in several channels, so a swapped pair or a reversed blend changes
    // the expected values. Only the last one has zero alpha, which shows that alpha is blended
    // along with the colour.
    renderer::GhostSettings settings;
    settings.startFrame = 0.0;
    settings.endFrame = 10.0;
    settings.precedingStart = scene::Color(1.0, 0.0, 0.0, 1.0);
    settings.precedingEnd = scene::Color(0.0, 0.0, 1.0, 1.0);
    settings.followingStart = scene::Color(0.0, 1.0, 0.0, 1.0);
    settings.followingEnd = scene::Color(1.0, 1.0, 1.0, 0.0);
    const struct {
        const char* what;
        float t, c;
        double r, g, b, a;
    } rows[] = {
        { "all follow: the far end", 10.0f, 0.0f, 1.0, 1.0, 1.0, 0.0 },
        { "all follow: the middle", 5.0f, -2.0f, 0.5, 1.0, 0.5, 0.5 },
        { "all precede: the near end", 10.0f, 12.0f, 1.0, 0.0, 0.0, 1.0 },
        { "all precede: the far end", 0.0f, 10.0f, 0.0, 0.0, 1.0, 1.0 },
        { "before the current frame", 2.0f, 4.0f, 0.5, 0.0, 0.5, 1.0 },
        { "after the current frame", 7.0f, 4.0f, 0.5, 1.0, 0.5, 0.5 },
    };
    // The blend runs from the current frame to the end of the range on the ghost's side: frame 7
    // seen from 4 is (7 - 4) / (10 - 4) = 0.5. A current frame outside the range counts as the
    // nearer end, so frame 5 seen from -2 is 5 / 10, not 7 / 12.
    for (const auto& row : rows) {
        const scene::Color c = renderer::GhostColour(settings, row.t, row.c);
        EXPECT_NEAR(c.GetR(), row.r, 1e-6) << row.what;
        EXPECT_NEAR(c.GetG(), row.g, 1e-6) << row.what;
        EXPECT_NEAR(c.GetB(), row.b, 1e-6) << row.what;
        EXPECT_NEAR(c.GetA(), row.a, 1e-6) << row.what;
    }
    // Start and end coincide here, so the blend would divide zero by zero; the result has to be
    // the plain start colour instead.
    settings.endFrame = 0.0; // a range over no frames: the start colour
    const scene::Color single = renderer::GhostColour(settings, 0.0f, -1.0f);
    EXPECT_DOUBLE_EQ(single.GetG(), 1.0);
    EXPECT_DOUBLE_EQ(single.GetR(), 0.0);
}

class GhostsTest : public SceneRendererTest {
protected:
    // Takes the scene mutex itself, as the update does, so the tests call it with the mutex
    // released. A failed ASSERT_TRUE leaves only this helper, and the calling test carries on.
    template <typename T> void SetGhosts(const char* attribute, const T& value)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(m_Graph->SetAttributeValue(command::SceneImpl::GetDefaultGhostsSettings(), attribute, value))
            << attribute;
    }

    void SetRange(double start, double end, double step)
    {
        SetGhosts("StartFrame", start);
        SetGhosts("EndFrame", end);
        SetGhosts("Snapping", step);
    }

    // The update's ghost step, as the render thread runs it.
    void UpdateGhosts()
    {
        // The scene mutex is taken before the renderer lock, and both are held for the whole step
        // because sampling moves the scene's current frame and puts it back.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const auto rendererLock = m_Gl->LockRenderer();
        m_Gl->UpdateGhosts();
    }
};

TEST_F(GhostsTest, SamplingVisitsTheGhostFramesAndPutsTheCurrentFrameBack)
{
    // Frame 4 is not the last ghost frame of any row, so a sampling that forgot to restore the
    // current frame would leave a different value behind.
    SetTimeValue("CurrentFrame", 4.0);
    SetGhosts("Visibility", true);
    const struct {
        double start, end, step;
        Frames frames;
        int warnings;
    } rows[] = {
        { 0.0, 10.0, 5.0, { 0.0, 5.0, 10.0 }, 0 },
        { 0.0, 9.0, 5.0, { 0.0, 5.0 }, 0 },
        { 0.0, 3.0, 0.0, { 0.0, 1.0, 2.0, 3.0 }, 1 },
    };
    for (const auto& row : rows) {
        // Reports are cleared for each row so that the warning count belongs to that row alone.
        // Only the step of 0 is unusable, and it must be reported exactly once although it is
        // replaced by 1.
        m_Bus->Clear();
        SetRange(row.start, row.end, row.step);
        m_Gl->RequestGhostsUpdate();
        UpdateGhosts();
        EXPECT_EQ(m_Gl->GetGhostFrames(), row.frames) << row.step;
        EXPECT_EQ(m_Gl->GetGhostFirstFrame(), row.frames.front());
        EXPECT_EQ(m_Gl->GetGhostLastFrame(), row.frames.back());
        EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 4.0);
        EXPECT_EQ(m_Bus->CountReports("Ghosts snapping"), row.warnings) << row.step;
    }
}

TEST_F(GhostsTest, HiddenGhostsWaitAndAreSampledOnceWhenShown)
{
    SetRange(0.0, 10.0, 5.0);
    // The request is made while the ghosts are hidden and must stay pending. Showing them below
    // samples the frames without a second request.
    m_Gl->RequestGhostsUpdate();
    UpdateGhosts();
    EXPECT_TRUE(m_Gl->GetGhostFrames().empty());
    EXPECT_FALSE(m_Gl->GetGhostSettings().visible);

    SetGhosts("Visibility", true);
    UpdateGhosts();
    EXPECT_EQ(m_Gl->GetGhostFrames(), (Frames { 0.0, 5.0, 10.0 }));

    // Settings are read at every update; the frames only when a ghost command asks again.
    SetRange(0.0, 2.0, 1.0);
    // Intensity and range change together but take effect at different times: the update picks up
    // 0.7 at once, while the frame list stays that of the old range until the next request.
    SetGhosts("Intensity", 0.7);
    UpdateGhosts();
    EXPECT_EQ(m_Gl->GetGhostFrames(), (Frames { 0.0, 5.0, 10.0 }));
    EXPECT_DOUBLE_EQ(m_Gl->GetGhostSettings().intensity, 0.7);
    m_Gl->RequestGhostsUpdate();
    UpdateGhosts();
    EXPECT_EQ(m_Gl->GetGhostFrames(), (Frames { 0.0, 1.0, 2.0 }));
}

TEST_F(GhostsTest, OnKeysTheGhostsStandAtEveryKeyedFrameOfTheRange)
{
    {
        // Needs two joints so that the first and the last are different nodes. Frame 7 is keyed on
        // both and must still appear once in the list, and the key at 14 lies outside the range
        // used below.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::vector<std::string> joints = m_Graph->GetNodesOfType(scene::NodeTypes::Joint);
        ASSERT_GE(joints.size(), 2U);
        for (double frame : { 3.0, 7.0, 14.0 })
            command::AnimLayerImpl::AddRKey(joints[0], "LocalRotation", frame, maths::QuatExpMap(0.0, 0.1, 0.0));
        command::AnimLayerImpl::AddTKey(joints.back(), "LocalTranslation", 7.0, maths::Real3(0.0, 1.0, 0.0));
    }
    SetGhosts("Visibility", true);
    SetGhosts("ViewMode", scene::GhostsViewMode::OnKeys);
    // The step of 5 has no influence in this mode: the expected frames 3 and 7 are not multiples
    // of it.
    SetRange(0.0, 10.0, 5.0);
    SetTimeValue("CurrentFrame", 1.0);
    m_Gl->RequestGhostsUpdate();
    UpdateGhosts();
    EXPECT_EQ(m_Gl->GetGhostFrames(), (Frames { 3.0, 7.0 }));
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 1.0);

    // No key lies between 8 and 10, so the new sampling has to empty the list rather than keep the
    // earlier frames.
    SetRange(8.0, 10.0, 5.0);
    m_Gl->RequestGhostsUpdate();
    UpdateGhosts();
    EXPECT_TRUE(m_Gl->GetGhostFrames().empty());
}

// A sphere on the root joint, whose translation is keyed across the range: its ghosts are drawn at the sampled
// places while the ghosts are shown, and nothing of them once they are hidden.
TEST_F(GhostsTest, ShownGhostsDrawTheMeshAtTheSampledFrames)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::AnimLayerImpl::AddTKey(m_FirstRoot, "LocalTranslation", 0.0, maths::Real3(-6.0, 0.0, 0.0));
        command::AnimLayerImpl::AddTKey(m_FirstRoot, "LocalTranslation", 10.0, maths::Real3(6.0, 0.0, 0.0));
    }
    SetTimeValue("CurrentFrame", 5.0);
    SetGhosts("Visibility", true);
    SetRange(0.0, 10.0, 5.0);
    renderer::ShapeInstance sphere(ovra::mesh_create_sphere(2.0f, 16.0f, 16.0f), m_FirstRoot, std::string());
    // The list holds its own copy of the instance, so the transforms are read back from the list
    // and not from the local sphere.
    m_Gl->State().opaqueMeshes.push_back(sphere);
    m_Gl->RequestGhostsUpdate();
    UpdateGhosts();
    // One transform is stored per ghost frame, here for 0, 5 and 10. The first and last must
    // differ in x because the root is keyed from -6 to 6 over the range.
    ASSERT_EQ(m_Gl->State().opaqueMeshes.back().m_GhostTransforms.size(), 3U);
    EXPECT_NE(m_Gl->State().opaqueMeshes.back().m_GhostTransforms[0].GetTranslation().x,
        m_Gl->State().opaqueMeshes.back().m_GhostTransforms[2].GetTranslation().x);

    // Marks the scene as changed, updates, draws and reads the framebuffer back as four bytes per
    // pixel. The update is part of it because that is where a changed visibility reaches the
    // renderer.
    const auto frame = [this] {
        m_Graph->SetChanged(true);
        m_Gl->UpdateRenderer();
        m_Gl->Render();
        std::vector<unsigned char> pixels(GlTestContext::kWidth * GlTestContext::kHeight * 4);
        glReadPixels(0, 0, GlTestContext::kWidth, GlTestContext::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<unsigned char> shown = frame();
    SetGhosts("Visibility", false);
    const std::vector<unsigned char> hidden = frame();
    // Counts pixels, not channels: a pixel adds one if its red, green or blue differs, and alpha
    // is ignored.
    int differing = 0;
    for (std::size_t i = 0; i < shown.size(); i += 4)
        differing += shown[i] != hidden[i] || shown[i + 1] != hidden[i + 1] || shown[i + 2] != hidden[i + 2];
    EXPECT_GT(differing, 20);
}

// Sampling ghosts solves the IK at other frames of a scene whose legs only the IK moves: the current frame keeps
// the pose it had before they were shown, while they are, and once they are hidden.
TEST_F(GhostsTest, ShowingAndHidingGhostsLeavesTheCurrentPoseAsItWas)
{
    ASSERT_EQ(command::Scene::OpenFile(std::string(VELK_APP_DIR) + "/Data/Characters/003_Qnvro.qnvr"), "true");
    // Updates until one more leaves the pose as it was: an update places the view's camera after the solve, and
    // the camera's distance sets the next solve's tolerance.
    const auto settled = [this](const std::string& what) {
        // The comparison is exact, with no tolerance, and needs a previous pose, so at least two
        // updates run. Sizes are compared first because std::equal reads as many elements from the
        // old pose as the new one has.
        JointPoses pose;
        for (int update = 0; update < 10; ++update) {
            m_Graph->SetChanged(true);
            m_Gl->UpdateRenderer();
            JointPoses next = ReadJointPoses(*m_Graph);
            if (update > 0 && next.size() == pose.size()
                && std::equal(next.begin(), next.end(), pose.begin(), [](const auto& a, const auto& b) {
                       const maths::Real3 p = a.second.position;
                       const maths::Real3 q = b.second.position;
                       return a.first == b.first && p.x == q.x && p.y == q.y && p.z == q.z
                           && a.second.rotation.x == b.second.rotation.x && a.second.rotation.y == b.second.rotation.y
                           && a.second.rotation.z == b.second.rotation.z && a.second.rotation.w == b.second.rotation.w;
                   })) {
                return next;
            }
            pose = std::move(next);
        }
        // ADD_FAILURE is used because the fatal assertions can't be used in a function that
        // returns a value. The last pose is still returned, so the callers' comparisons run as
        // well.
        ADD_FAILURE() << what << ": the pose never settled";
        return pose;
    };
    command::Scene::SetCurrentFrame(23.0);
    const JointPoses before = settled("before the ghosts");

    // The ghosts stand at 0, 7, 14 and so on up to 98, which makes 15 frames. Frame 23 falls
    // between 21 and 28, so the current pose is never one of the sampled ones.
    SetRange(0.0, 99.0, 7.0);
    SetGhosts("Visibility", true);
    m_Gl->RequestGhostsUpdate();
    const JointPoses shown = settled("ghosts shown");
    ASSERT_EQ(m_Gl->GetGhostFrames().size(), 15U);
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 23.0);
    ExpectSameJointPoses(before, shown, "ghosts shown");

    SetGhosts("Visibility", false);
    ExpectSameJointPoses(before, settled("ghosts hidden"), "ghosts hidden");
    // Going to another frame and back makes the pose at 23 be reached again, rather than just left
    // standing since the ghosts were hidden.
    command::Scene::SetCurrentFrame(50.0);
    settled("at another frame");
    command::Scene::SetCurrentFrame(23.0);
    ExpectSameJointPoses(before, settled("back at the frame"), "back at the frame");
}

} // namespace

} // namespace velk::test
