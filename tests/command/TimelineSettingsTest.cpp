/*
 * Checks the timeline setters through tables of cases, each giving a call, the value it should
 * return, the signals it should emit and, where wanted, a report and an attribute to read back. A
 * refused value still emits the setter's signal, while a value within tolerance of the stored one
 * emits nothing. The range and snapping cases are wrapped so that each writes its own timeline
 * first; the rate cases run one after another on shared state.
 */
#include "SettingCases.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace velk::command {
namespace {

using test::SettingCase;
using test::Text;

// Adds timeline setup and delayed reading to the settings harness, so that a row in a table can
// state both its starting point and its side effect.
class TimelineSettingsTest : public test::SettingsHarness {
protected:
    // The whole timeline at once, written without the commands.
    void Timeline(
        double start, double end, double playbackStart, double playbackEnd, double current, double snapping = 1.0)
    {
        // Writing the attributes directly avoids the coupling between the setters, which could
        // refuse a value or drag another one along while the timeline is only half set up.
        SetTimeValue("StartFrame", start);
        SetTimeValue("EndFrame", end);
        SetTimeValue("PlaybackStartFrame", playbackStart);
        SetTimeValue("PlaybackEndFrame", playbackEnd);
        SetTimeValue("CurrentFrame", current);
        SetTimeValue("Snapping", snapping);
    }

    std::function<std::string()> Read(const char* attribute)
    {
        // The attribute is read when the returned function is called, not when the table is built,
        // so it shows the value after the command. Only the pointer is captured, so the name must
        // outlive the function; the callers pass string literals.
        return [this, attribute] { return Text(TimeValue(attribute)); };
    }

    // Each case starts from its own timeline.
    SettingCase From(double start, double end, double playbackStart, double playbackEnd, double current, SettingCase c,
        double snapping = 1.0)
    {
        // The original call is copied out before c.call is replaced, because the new function has
        // to run it after the setup.
        auto call = c.call;
        c.call = [=] {
            Timeline(start, end, playbackStart, playbackEnd, current, snapping);
            // Clearing after the setup and before the command leaves only the command's own
            // signals and reports to be compared.
            m_Bus->Clear();
            return call();
        };
        return c;
    }
};

TEST_F(TimelineSettingsTest, RangesRefuseCoupleAndSignalOnChangeOrRefusal)
{
    // Non-finite input has rows of its own: NaN compares false with every number, so it can slip
    // past a plain range comparison.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // These lists name the one signal expected from each setter. When a setter also moves a second
    // attribute, as a start frame of 5 raises a playback start of 0 to 5, the row still expects
    // only the setter's own signal.
    const std::vector<std::string> start { "timelineStartFrameChanged" };
    const std::vector<std::string> end { "timelineEndFrameChanged" };
    const std::vector<std::string> playStart { "timelinePlaybackStartFrameChanged" };
    const std::vector<std::string> playEnd { "timelinePlaybackEndFrameChanged" };
    // The current frame bounds the range: with it at 10, a start of 12 and an end of 9 are
    // refused, but a start of 10 is accepted. The playback bounds behave differently from each
    // other: a playback end of 40 pushes the end frame from 25 to 40, while a playback start of -5
    // is refused and leaves the start at 0. The two playback bounds may not meet. A playback start
    // of 24.5 is stored as it is, although the snapping is 1.
    Run({
        From(0, 25, 0, 25, 10,
            { "start after the current frame", [] { return Text(Scene::SetStartFrame(12)); }, "0", start,
                "Start frame is invalid", Read("StartFrame"), "0" }),
        From(0, 25, 0, 25, 10,
            { "start on the current frame", [] { return Text(Scene::SetStartFrame(10)); }, "10", start, nullptr,
                Read("PlaybackStartFrame"), "10" }),
        From(0, 25, 0, 25, 10,
            { "start drags the playback start", [] { return Text(Scene::SetStartFrame(5)); }, "5", start, nullptr,
                Read("PlaybackStartFrame"), "5" }),
        From(0, 25, 8, 25, 10,
            { "start before the playback start leaves it", [] { return Text(Scene::SetStartFrame(5)); }, "5", start,
                nullptr, Read("PlaybackStartFrame"), "8" }),
        From(0, 25, 0, 25, 10,
            { "start within the tolerance", [] { return Text(Scene::SetStartFrame(0.000001)); }, "0",
                test::kNoSignals }),
        From(0, 25, 0, 25, 10,
            { "start NaN", [nan] { return Text(Scene::SetStartFrame(nan)); }, "0", start,
                "Please try again with a valid start frame" }),
        From(0, 25, 0, 25, 10,
            { "start minus infinity", [inf] { return Text(Scene::SetStartFrame(-inf)); }, "0", start,
                "Start frame is invalid" }),
        From(0, 25, 0, 25, 10,
            { "end before the current frame", [] { return Text(Scene::SetEndFrame(9)); }, "25", end,
                "End frame is invalid", Read("EndFrame"), "25" }),
        From(0, 25, 0, 25, 10,
            { "end drags the playback end", [] { return Text(Scene::SetEndFrame(20)); }, "20", end, nullptr,
                Read("PlaybackEndFrame"), "20" }),
        From(0, 25, 0, 25, 10,
            { "end infinite", [inf] { return Text(Scene::SetEndFrame(inf)); }, "25", end,
                "Please choose a valid end frame" }),
        From(0, 25, 0, 25, 0,
            { "playback end extends the range", [] { return Text(Scene::SetPlaybackEndFrame(40)); }, "40", playEnd,
                nullptr, Read("EndFrame"), "40" }),
        From(0, 25, 5, 25, 0,
            { "playback end on the playback start", [] { return Text(Scene::SetPlaybackEndFrame(5)); }, "25", playEnd,
                "Playback end frame is invalid", Read("PlaybackEndFrame"), "25" }),
        From(0, 25, 0, 25, 0,
            { "playback start before the start", [] { return Text(Scene::SetPlaybackStartFrame(-5)); }, "0", playStart,
                "Playback start frame is invalid", Read("PlaybackStartFrame"), "0" }),
        From(0, 25, 0, 25, 0,
            { "playback start on the playback end", [] { return Text(Scene::SetPlaybackStartFrame(25)); }, "0",
                playStart, "Please try again with a valid playback start frame" }),
        From(0, 25, 0, 25, 0,
            { "playback start inside", [] { return Text(Scene::SetPlaybackStartFrame(24.5)); }, "24.5", playStart,
                nullptr, Read("PlaybackStartFrame"), "24.5" }),
    });
}

TEST_F(TimelineSettingsTest, SnappingResnapsTheCurrentFrameSilently)
{
    const std::vector<std::string> snapping { "timelineSnappingChanged" };
    // With snapping 5 the frame 4 becomes 5, since 4 / 5 = 0.8 rounds to one step from zero;
    // counting from the start frame 3 would have given 3. The smallest accepted step in these rows
    // is 0.01, and a refused step leaves the current frame at 7.
    Run({
        // 7 / 2 = 3.5: 6 and 8 are as near, the tie goes up; no current-frame signal.
        From(0, 25, 0, 25, 7,
            { "tie goes up", [] { return Text(Scene::SetSnapping(2)); }, "2", snapping, nullptr, Read("CurrentFrame"),
                "8" }),
        // Multiples counted from frame 0, not from the start frame, and not checked against the range.
        From(3, 25, 3, 25, 4,
            { "from frame zero", [] { return Text(Scene::SetSnapping(5)); }, "5", snapping, nullptr,
                Read("CurrentFrame"), "5" }),
        From(0, 25, 0, 25, 7,
            { "too small", [] { return Text(Scene::SetSnapping(0.005)); }, "1", snapping, "Snapping is not valid",
                Read("CurrentFrame"), "7" }),
        From(0, 25, 0, 25, 7, { "smallest", [] { return Text(Scene::SetSnapping(0.01)); }, "0.01", snapping, nullptr }),
        From(0, 25, 0, 25, 7,
            { "infinite", [] { return Text(Scene::SetSnapping(std::numeric_limits<double>::infinity())); }, "1",
                snapping, "Please try again with a positive snapping value", Read("CurrentFrame"), "7" }),
        From(0, 25, 0, 25, 7, { "same", [] { return Text(Scene::SetSnapping(1)); }, "1", test::kNoSignals }),
    });
    // Even the rows that move the current frame must cause no renderer call.
    EXPECT_EQ(m_Renderer->Calls(), std::vector<std::string>());
}

// Zero is refused like a negative: the playback interval divides by FPS x speed.
TEST_F(TimelineSettingsTest, RatesRefuseZeroAndNegatives)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::string> fps { "timelineFPSChanged" };
    const std::vector<std::string> speed { "timelinePlaybackSpeedFactorChanged" };
    // The order of these rows matters, as they do not reset the timeline: the tolerance row
    // compares 30.000001 with the 30 stored by the row before it. The refused rates come first and
    // therefore expect the initial 24 and 1.
    Run({
        { "fps 0", [] { return Text(Scene::SetFPS(0)); }, "24", fps, "FPS cannot be negative", Read("FPS"), "24" },
        { "fps -1", [] { return Text(Scene::SetFPS(-1)); }, "24", fps, "Please choose a positive FPS" },
        { "fps NaN", [nan] { return Text(Scene::SetFPS(nan)); }, "24", fps, "FPS cannot be negative" },
        { "fps 30", [] { return Text(Scene::SetFPS(30)); }, "30", fps, nullptr, Read("FPS"), "30" },
        { "fps within the tolerance", [] { return Text(Scene::SetFPS(30.000001)); }, "30", test::kNoSignals },
        { "speed 0", [] { return Text(Scene::SetPlaybackSpeedFactor(0)); }, "1", speed,
            "Playback speed cannot be negative", Read("PlaybackSpeedFactor"), "1" },
        { "speed -2", [] { return Text(Scene::SetPlaybackSpeedFactor(-2)); }, "1", speed,
            "Please choose a positive playback speed" },
        { "speed 0.5", [] { return Text(Scene::SetPlaybackSpeedFactor(0.5)); }, "0.5", speed, nullptr,
            Read("PlaybackSpeedFactor"), "0.5" },
    });
}

// The time node is not undo-tracked: no timeline setter makes a version, yet the file holds the timeline, so the
// scene differs from it.
TEST_F(TimelineSettingsTest, TimelineChangesAreNotVersioned)
{
    // Both calls have to be real changes, because a setter given the stored value would leave
    // nothing to test.
    Scene::SetEndFrame(40);
    Scene::SetFPS(12);
    EXPECT_EQ(m_Bus->Count("sceneModified"), 0);
    EXPECT_TRUE(m_Graph->IsModified());
}

} // namespace
} // namespace velk::command
