/*
 * Checks the frame arithmetic of a timeline node: inputs are written through named attributes, and
 * the computed outputs are read back the same way. Frame counts, wrapping steps and echoed inputs
 * are covered first, then stepping that feeds each result back as the current frame. The remaining
 * tests cover refused snapping values, huge frames, and the node's name and defaults.
 */
#include "scenegraph/SGTime.h"
#include "scenegraph/SGAttributeAccess.h"

#include "SceneGraphFixture.h"

#include <cmath>
#include <limits>

namespace velk::scenegraph::test {
namespace {

class SGTimeTest : public SceneGraphTest {
protected:
    // Registers the raw pointer with the fixture's graph, and the tests never delete it. Loops
    // call this once per case, so a remembered snapping value cannot leak from one case into the
    // next, though several nodes in a graph then share a name.
    SGTime* MakeTime(const std::string& name = "defaultTime")
    {
        auto* time = new SGTime(name);
        m_Graph->RegisterNode(time);
        return time;
    }

    // The looked-up attribute is dereferenced at once, so the name must exist on the node with
    // exactly this value type; integer counts go through Count instead.
    static void Set(SGTime& time, const char* name, double value) { AttributeAs<double>(time, name)->SetValue(value); }
    static double Get(SGTime& time, const char* name) { return AttributeAs<double>(time, name)->GetValue(); }
    static int Count(SGTime& time, const char* name) { return AttributeAs<int>(time, name)->GetValue(); }
};

// Rows are filled by position, so a field added or moved here must be moved in every row too.
struct FrameCase {
    const char* what;
    double start;
    double end;
    double playbackStart;
    double playbackEnd;
    double current;
    double snapping;
    int nbFrames;
    int nbPlaybackFrames;
    double previous;
    double next;
};

TEST_F(SGTimeTest, DerivesFrameCountsAndWrapsStepsInsidePlaybackRange)
{
    // With snapping 2 over 0 to 25 the frames are 0, 2 up to 24, hence 13; a playback start of 1
    // leaves 2 to 24, hence 12. Stepping from 24 by 2 gives 26, past the end, so it wraps to 0.
    // Stepping from 24 by 1 towards an end of 24.99995 overshoots by only 0.00005, so it stops on
    // that end instead of wrapping. An end before the start is not clamped: 5 - 10 + 1 = -4.
    const FrameCase cases[] = {
        { "defaults", 0, 25, 0, 25, 0, 1, 26, 26, 25, 1 },
        { "last frame wraps forward", 0, 25, 0, 25, 25, 1, 26, 26, 24, 0 },
        { "off-grid frame rounds to nearest", 0, 25, 0, 25, 24.6, 1, 26, 26, 24, 0 },
        { "step beyond playback end wraps", 0, 25, 0, 25, 24, 2, 13, 13, 22, 0 },
        { "back from playback start lands on a grid multiple", 0, 25, 1, 25, 1, 2, 13, 12, 24, 3 },
        { "fine snapping counts both ends", 0, 1, 0, 1, 0.5, 0.1, 11, 11, 0.4, 0.6 },
        { "half range does not count the far end", 0, 25.5, 0, 25, 3, 1, 26, 26, 2, 4 },
        { "next within tolerance snaps to playback end", 0, 25, 0, 24.99995, 24, 1, 26, 25, 23, 24.99995 },
        { "previous within tolerance snaps to playback start", 0, 25, 10.00005, 20, 11, 1, 26, 10, 10.00005, 12.00005 },
        { "end before start", 10, 5, 0, 25, 0, 1, -4, 26, 25, 1 },
        { "current before playback range", 0, 25, 10, 20, -5, 1, 26, 11, 20, -3 },
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        SGTime* time = MakeTime();
        Set(*time, "StartFrame", c.start);
        Set(*time, "EndFrame", c.end);
        Set(*time, "PlaybackStartFrame", c.playbackStart);
        Set(*time, "PlaybackEndFrame", c.playbackEnd);
        Set(*time, "CurrentFrame", c.current);
        Set(*time, "Snapping", c.snapping);
        EXPECT_EQ(Count(*time, "NbFrames"), c.nbFrames);
        EXPECT_EQ(Count(*time, "NbPlaybackFrames"), c.nbPlaybackFrames);
        // Steps such as 0.5 - 0.1 are inexact in binary, so they get a tolerance, still far
        // smaller than the 0.00005 offsets in the table. Values passed straight through are
        // compared exactly below.
        EXPECT_NEAR(Get(*time, "PreviousFrame"), c.previous, 1e-9);
        EXPECT_NEAR(Get(*time, "NextFrame"), c.next, 1e-9);
        EXPECT_EQ(Get(*time, "CurrentFrameOut"), c.current);
        EXPECT_EQ(Get(*time, "PlaybackStartFrameOut"), c.playbackStart);
        EXPECT_EQ(Get(*time, "PlaybackEndFrameOut"), c.playbackEnd);
        EXPECT_EQ(Get(*time, "StartFrameOut"), c.start);
        EXPECT_EQ(Get(*time, "EndFrameOut"), c.end);
        EXPECT_EQ(Get(*time, "SnappingOut"), c.snapping);
    }
}

TEST_F(SGTimeTest, StepsThroughWholePlaybackRangeAndBack)
{
    SGTime* time = MakeTime();
    Set(*time, "PlaybackStartFrame", 2.0);
    Set(*time, "PlaybackEndFrame", 6.0);
    Set(*time, "CurrentFrame", 2.0);
    // Each result becomes the next CurrentFrame, so an error in one step would carry into later
    // ones. Six steps over the five frames 2 to 6 force one wrap.
    std::vector<double> visited;
    for (int i = 0; i < 6; ++i) {
        const double next = Get(*time, "NextFrame");
        visited.push_back(next);
        Set(*time, "CurrentFrame", next);
    }
    EXPECT_EQ(visited, (std::vector<double> { 3, 4, 5, 6, 2, 3 }));
    visited.clear();
    // The forward loop left CurrentFrame at 3, which is why the way back starts with 2 and then
    // wraps to 6.
    for (int i = 0; i < 6; ++i) {
        const double previous = Get(*time, "PreviousFrame");
        visited.push_back(previous);
        Set(*time, "CurrentFrame", previous);
    }
    EXPECT_EQ(visited, (std::vector<double> { 2, 6, 5, 4, 3, 2 }));
}

TEST_F(SGTimeTest, SnappingThatIsNotPositiveIsReportedAndReplacedByLastGoodOne)
{
    // NaN fails every ordered comparison and infinity is greater than zero, so a plain "less than
    // or equal to zero" test would let both through.
    const double refused[]
        = { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };
    for (double snapping : refused) {
        SCOPED_TRACE(snapping);
        SGTime* time = MakeTime("timeline");
        Set(*time, "Snapping", 2.0);
        Set(*time, "CurrentFrame", 4.0);
        // Stops the test unless 2.0 is really in force, because the checks below expect exactly
        // that value to survive: 4 + 2 = 6, 4 - 2 = 2, and 13 frames over the default 0 to 25.
        ASSERT_EQ(Get(*time, "NextFrame"), 6.0);

        Set(*time, "Snapping", snapping);
        EXPECT_EQ(Get(*time, "SnappingOut"), 2.0);
        EXPECT_EQ(Get(*time, "NextFrame"), 6.0);
        EXPECT_EQ(Get(*time, "PreviousFrame"), 2.0);
        EXPECT_EQ(Count(*time, "NbFrames"), 13);
        // The value in use is what the scene shows and saves from now on.
        EXPECT_EQ(Get(*time, "Snapping"), 2.0);
    }
    // Read once after all four passes, so a mention from any of them satisfies these searches.
    const std::string log = LogText();
    EXPECT_NE(log.find("Snapping"), std::string::npos);
    EXPECT_NE(log.find("timeline"), std::string::npos);
    EXPECT_NE(log.find("Warning"), std::string::npos);
}

TEST_F(SGTimeTest, FramesFarOutsideIntRangeDoNotBreakTheCounts)
{
    SGTime* time = MakeTime();
    // The frame count would be about 1e300, and converting such a double to int is undefined in
    // C++, so the count has to be limited to the largest int first.
    Set(*time, "EndFrame", 1e300);
    Set(*time, "PlaybackEndFrame", 1e300);
    Set(*time, "CurrentFrame", -1e300);
    EXPECT_EQ(Count(*time, "NbFrames"), std::numeric_limits<int>::max());
    EXPECT_TRUE(std::isfinite(Get(*time, "NextFrame")));
    EXPECT_TRUE(std::isfinite(Get(*time, "PreviousFrame")));
}

TEST_F(SGTimeTest, KeepsItsBuiltNameAndIsNotUndoTracked)
{
    SGTime* time = MakeTime("defaultTime");
    // Writing the Name attribute succeeds, yet GetName still returns the name given at
    // construction.
    AttributeAs<std::string>(*time, "Name")->SetValue("renamed");
    EXPECT_EQ(time->GetName(), "defaultTime");
    EXPECT_FALSE(time->IsUndoTracked());
    EXPECT_EQ(time->GetTypeName(), "Time");
    EXPECT_EQ(AttributeAs<double>(*time, "FPS")->GetValue(), 24.0);
    EXPECT_EQ(AttributeAs<double>(*time, "PlaybackSpeedFactor")->GetValue(), 1.0);
}

} // namespace
} // namespace velk::scenegraph::test
