/*
 * Checks how the current frame moves: by a direct request, by the step functions and during
 * simulated playback. A requested frame is tested against the range, then snapped, then stored if
 * it differs, and the status decides whether a signal follows. The later tests cover what comes
 * after a frame step, namely the reference-pose step, which must stay quiet without exactly one
 * manager, and the render update.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

// These texts are matched against the user-visible reports, so a change of wording in the commands
// has to be repeated here.
const char* const kOutsideRange = "Cannot set current frame as it is not in animation frame interval";
const char* const kNoManager = "No IK Manager found in the scene";
const char* const kSeveralManagers = "More than 1 NumIK Manager in the scene";

using TimelineTest = test::CommandHarness;

TEST_F(TimelineTest, SetCurrentFrameSnapsRejectsAndSignalsByStatus)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double start, end, snapping, current;
        double frame;
        double stored; // the current frame afterwards, also the result
        CommandStatus status;
    };
    // The range test uses the frame as given: 25.2 is refused although it would snap to 25, and 10
    // is accepted although 10 / 4 = 2.5 rounds up to three steps, frame 12. Steps count from the
    // start frame: from 2 in steps of 5, 4.4 is 0.48 of a step and stays at 2, while 4.5 is half a
    // step and goes to 7.
    const Case cases[] = {
        { 0, 25, 1, 0, 3.4, 3, status::Changed },
        { 0, 25, 1, 0, 3.5, 4, status::Changed },
        { 0, 25, 1, 0, 25, 25, status::Changed },
        { 0, 25, 1, 0, 25.2, 0, status::Rejected },
        { 0, 25, 1, 0, -1, 0, status::Rejected },
        { 0, 25, 1, 6, nan, 6, status::Rejected },
        { 0, 10, 4, 0, 10, 12, status::Changed }, // snapped half a step past the end
        { 2, 25, 5, 2, 4.4, 2, status::Unchanged },
        { 2, 25, 5, 2, 4.5, 7, status::Changed },
        { 0, 25, 1, 5, 5.000001, 5, status::Unchanged },
    };
    for (const Case& c : cases) {
        SetTimeValue("StartFrame", c.start);
        SetTimeValue("EndFrame", c.end);
        SetTimeValue("Snapping", c.snapping);
        SetTimeValue("CurrentFrame", c.current);
        m_Bus->Clear();
        // No row expects NothingDone, so a call that fails to set the status is caught.
        CommandStatus status = status::NothingDone;
        double result = 0.0;
        {
            // The SceneImpl function runs with the scene mutex held by the caller. The scope ends
            // before the public function is called further down.
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            result = SceneImpl::SetCurrentFrame(c.frame, status);
        }
        EXPECT_EQ(status, c.status) << "frame " << c.frame;
        EXPECT_DOUBLE_EQ(result, c.stored) << "frame " << c.frame;
        EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), c.stored) << "frame " << c.frame;
        EXPECT_EQ(m_Bus->CountReports(kOutsideRange), c.status == status::Rejected ? 1 : 0) << "frame " << c.frame;

        // The public function: the same outcome, the signal for a change or a refusal only.
        SetTimeValue("CurrentFrame", c.current);
        // The current frame was put back because the first call has already moved it; otherwise
        // 3.4 would find 3 stored, count as unchanged and emit no signal.
        m_Bus->Clear();
        EXPECT_DOUBLE_EQ(Scene::SetCurrentFrame(c.frame), c.stored) << "frame " << c.frame;
        const bool signalled = c.status == status::Changed || c.status == status::Rejected;
        EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), signalled ? 1 : 0) << "frame " << c.frame;
        EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0) << "frame " << c.frame;
        EXPECT_EQ(m_Bus->Count("sceneModified"), 0) << "frame " << c.frame;
    }
}

TEST_F(TimelineTest, RefusalWarnsBeforeItsSignalSoListenersReadTheStoredFrame)
{
    SetTimeValue("CurrentFrame", 4.0);
    EXPECT_EQ(Scene::SetCurrentFrame(99.0), 4.0);
    const std::vector<std::string> events = m_Bus->Events();
    // The exact count is asserted before indexing, and it also rules out any further event.
    ASSERT_EQ(events.size(), 2U);
    EXPECT_NE(events[0].find(kOutsideRange), std::string::npos);
    EXPECT_NE(events[0].find("orange"), std::string::npos); // a Warning
    EXPECT_EQ(events[1], "timelineCurrentFrameChanged");
}

TEST_F(TimelineTest, StepsReturnTheFrameTheyReadWhateverHappened)
{
    SetTimeValue("PlaybackStartFrame", 2.0);
    SetTimeValue("PlaybackEndFrame", 30.0); // beyond EndFrame 25
    // The result and the stored frame are separate fields because a refused step returns the frame
    // it asked for.
    struct Case {
        double (*step)();
        double current;
        double result;
        double stored;
        int emitted;
    };
    // In the last row the playback end is 30 but the range ends at 25, so the call returns 30
    // while the current frame stays at 3.
    const Case cases[] = {
        { &Scene::GoToNextFrame, 3, 4, 4, 1 }, { &Scene::GoToPreviousFrame, 3, 2, 2, 1 },
        { &Scene::GoToPlaybackStartFrame, 3, 2, 2, 1 },
        { &Scene::GoToPlaybackStartFrame, 2, 2, 2, 0 }, // already there: nothing emitted
        { &Scene::GoToPlaybackEndFrame, 3, 30, 3, 1 }, // refused, still signalled and returned
    };
    for (const Case& c : cases) {
        SetTimeValue("CurrentFrame", c.current);
        m_Bus->Clear();
        EXPECT_EQ(c.step(), c.result);
        EXPECT_EQ(TimeValue("CurrentFrame"), c.stored);
        EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), c.emitted);
    }
    // The bus is cleared for each row, so this count belongs to the last row alone; the refused
    // step has to remain last.
    EXPECT_EQ(m_Bus->CountReports(kOutsideRange), 1);
}

TEST_F(TimelineTest, PlaybackWithoutACharacterShowsNoManagerWarning)
{
    // The 24 ticks go from frame 0 to 24 and stay below the end frame 25, so each one is a real
    // change with its own signal.
    for (int tick = 0; tick < 24; ++tick) {
        Scene::GoToNextFrame();
    }
    EXPECT_EQ(TimeValue("CurrentFrame"), 24.0);
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 24);
    // This has to be checked before the mode is requested, since that request adds a report.
    EXPECT_TRUE(m_Bus->Reports().empty());
    // Asking for the mode directly still tells the user.
    EXPECT_EQ(Scene::GetRefPoseMode(), -1);
    EXPECT_EQ(m_Bus->CountReports(kNoManager), 1);
}

TEST_F(TimelineTest, AnimationPlayingFlagGoesToTheRenderer)
{
    Scene::SetAnimationPlaying(true);
    Scene::SetAnimationPlaying(false);
    EXPECT_EQ(m_Renderer->CallsTo("SetAnimationPlaying"),
        (std::vector<std::string> { "SetAnimationPlaying(1)", "SetAnimationPlaying(0)" }));
}

using TimelineWithCharactersTest = test::CharacterSceneHarness;

// With two characters there are two managers: the reference-pose step after each frame step says nothing
// (a playback would report it on every frame), while asking for the mode directly still tells the user.
TEST_F(TimelineWithCharactersTest, ReferencePoseStepIsQuietWithSeveralManagers)
{
    EXPECT_EQ(Scene::GoToNextFrame(), 1.0);
    // Comparing the whole event list proves that no report was made beside the signal.
    EXPECT_EQ(m_Bus->Events(), (std::vector<std::string> { "timelineCurrentFrameChanged" }));

    m_Bus->Clear();
    Scene::GoToNextFrame();
    Scene::SetCurrentFrame(2.0); // unchanged: no reference-pose step, no signal
    EXPECT_EQ(m_Bus->CountReports(kSeveralManagers), 0);
    EXPECT_EQ(Scene::GetRefPoseMode(), -1);
    EXPECT_EQ(m_Bus->CountReports(kSeveralManagers), 1);
    // The bus was cleared after the first step, so the single signal comes from the step to frame
    // 2.
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 1);
}

TEST_F(TimelineWithCharactersTest, RenderUpdateSolvesUnderTheMutexAndClearsTheRedrawFlag)
{
    // The first update handles the freshly built scene, the second the frame step, and the third
    // has no new step before it. Each still reaches the renderer once, and the graph ends up
    // unchanged.
    m_Renderer->RenderUpdate();
    Scene::GoToNextFrame();
    m_Renderer->RenderUpdate();
    m_Renderer->RenderUpdate();
    EXPECT_EQ(m_Renderer->CallsTo("UpdateRenderer").size(), 3U);
    EXPECT_FALSE(m_Graph->IsChanged());
}

} // namespace
} // namespace velk::command
