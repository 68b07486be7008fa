/*
 * Checks the setters for ghost settings and FBX options through tables of calls that run in order.
 * A row holds a label, the call, the text of its result and the signals expected, then optionally
 * a message and a reader of the stored attribute with the text it should give. Results are turned
 * into text so that numbers, flags, colours and enumerations fit in one table. The settings live
 * in the scene and carry over from one row to the next, so a row that repeats a value depends on
 * the row before it. Ghost rows wrapped in Fresh first put the frame range and the snapping back.
 */
#include "SettingCases.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"

#include <gtest/gtest.h>

#include <limits>

namespace velk::command {
namespace {

using scene::Color;
using test::SettingCase;
using test::Text;

// Expected when a value is refused, or when a frame equals the stored one after snapping:
// listeners are told to read the setting again, but nothing is redrawn.
const std::vector<std::string> kGhostSignal { "ghostsSettingsChanged" };
// Expected when a new value is stored. The redraw comes second, after the settings signal.
const std::vector<std::string> kGhostSignalAndRedraw { "ghostsSettingsChanged", "glViewportChanged" };

class GhostSettingsTest : public test::SettingsHarness {
protected:
    void SetUp() override
    {
        SettingsHarness::SetUp();
        // The timeline has to reach well past the ghosts' end at 25. That keeps the two upper
        // limits apart: a start of 25 fails against the ghosts' own range, while an end of 100 is
        // still allowed.
        SetTimeValue("EndFrame", 100.0);
    }

    std::function<std::string()> Ghosts(const char* attribute)
    {
        // The attribute is read when the row is checked, not when the table is built, so it shows
        // the state after the call. Only the pointer is captured, so the name must outlive the
        // row, as a string literal does.
        return [this, attribute] { return Text(Stored<double>(SceneImpl::GetDefaultGhostsSettings(), attribute)); };
    }

    // Each case starts from the ghosts' range 0..25 with snapping 1.
    SettingCase Fresh(SettingCase c)
    {
        // The original call is copied out before c.call is replaced, and the new function holds
        // that copy by value. Capturing c by reference would leave the function pointing at a
        // parameter that is gone once Fresh returns.
        auto call = c.call;
        c.call = [this, call] {
            // The reset runs inside the call, immediately before the setter, so it undoes what
            // earlier rows stored. Other attributes, such as the intensity, are not reset and keep
            // their last value.
            const std::string ghosts = SceneImpl::GetDefaultGhostsSettings();
            Store(ghosts, "StartFrame", 0.0);
            Store(ghosts, "EndFrame", 25.0);
            Store(ghosts, "Snapping", 1.0);
            return call();
        };
        return c;
    }

    // Counts over the whole test, not for one row, so expectations on it come after the table has
    // run.
    int GhostsUpdates() const { return static_cast<int>(m_Renderer->CallsTo("RequestGhostsUpdate").size()); }
};

TEST_F(GhostSettingsTest, FramesSnapToTheTimelineAndStayInsideBothRanges)
{
    const char* badStart = "GhostsStartFrame is not valid";
    const char* badEnd = "GhostsEndFrame is not valid";
    // With a step of 1, 10.4 becomes 10 and 10.5 becomes 11. A start equal to the ghosts' end is
    // refused, as is an end equal to their start, so the range can't become empty. A refused call
    // returns the frame still stored, which is 0 for the start and 25 for the end after the reset.
    // The end may lie on the timeline's last frame, but the start may not.
    Run({
        Fresh({ "start 10.4", [] { return Text(Scene::SetGhostsStartFrame(10.4)); }, "10", kGhostSignalAndRedraw,
            nullptr, Ghosts("StartFrame"), "10" }),
        Fresh({ "start 10.5", [] { return Text(Scene::SetGhostsStartFrame(10.5)); }, "11", kGhostSignalAndRedraw }),
        // Equal after snapping: still signalled, nothing else.
        Fresh({ "start -0.4", [] { return Text(Scene::SetGhostsStartFrame(-0.4)); }, "0", kGhostSignal }),
        Fresh({ "start on the ghosts' end", [] { return Text(Scene::SetGhostsStartFrame(25)); }, "0", kGhostSignal,
            badStart, Ghosts("StartFrame"), "0" }),
        Fresh({ "start on the timeline's end", [] { return Text(Scene::SetGhostsStartFrame(100)); }, "0", kGhostSignal,
            badStart }),
        Fresh({ "start -2 snaps to -1", [] { return Text(Scene::SetGhostsStartFrame(-2)); }, "0", kGhostSignal,
            "Please use a valid GhostsStartFrame" }),
        Fresh(
            { "start NaN", [] { return Text(Scene::SetGhostsStartFrame(test::kNaN)); }, "0", kGhostSignal, badStart }),
        Fresh({ "end on the timeline's end", [] { return Text(Scene::SetGhostsEndFrame(100)); }, "100",
            kGhostSignalAndRedraw, nullptr, Ghosts("EndFrame"), "100" }),
        Fresh({ "end on the timeline's start", [] { return Text(Scene::SetGhostsEndFrame(0)); }, "25", kGhostSignal,
            badEnd }),
        Fresh({ "end NaN", [] { return Text(Scene::SetGhostsEndFrame(test::kNaN)); }, "25", kGhostSignal,
            "Please use a valid GhostsEndFrame" }),
    });
    // One request for each row that stored a frame: 10.4, 10.5 and the end at 100. Refused and
    // unchanged frames ask for none.
    EXPECT_EQ(GhostsUpdates(), 3);
}

TEST_F(GhostSettingsTest, EndFrameSnapsWithTheTimelineStepAndNotAboveTheGhostsStart)
{
    // These rows are not wrapped in Fresh because they build on each other. With a step of 5, 12
    // goes to 10 and 7 goes to 5. The last end, 6, also snaps to 5, which is now the ghosts'
    // start, so it is refused and 10 stays.
    SetTimeValue("Snapping", 5.0);
    const std::string ghosts = SceneImpl::GetDefaultGhostsSettings();
    Run({
        { "end 12 stores 10", [] { return Text(Scene::SetGhostsEndFrame(12)); }, "10", kGhostSignalAndRedraw, nullptr,
            Ghosts("EndFrame"), "10" },
        { "start 7 stores 5", [] { return Text(Scene::SetGhostsStartFrame(7)); }, "5", kGhostSignalAndRedraw },
        { "end on the start", [] { return Text(Scene::SetGhostsEndFrame(6)); }, "10", kGhostSignal,
            "GhostsEndFrame is not valid" },
    });
}

TEST_F(GhostSettingsTest, SnappingIntensityModeVisibilityAndColours)
{
    // The preceding start colour before any row changes it. The row with red 0.999995 is off by
    // 0.000005, which counts as equal, so the call returns this colour and not the one passed.
    const Color stored(1.0, 0.0, 0.0, 1.0);
    // Snapping must lie between 0.01 and the length of the ghosts' range, both included: 25 passes
    // for 0..25 and 25.5 does not. The later rows need their order, since each repeat is compared
    // with the value stored before it. The second visibility call returns 0 although true was
    // passed, so its result tells whether something changed, not whether ghosts are visible.
    Run({
        Fresh({ "snapping too small", [] { return Text(Scene::SetGhostsSnapping(0.005)); }, "1", kGhostSignal,
            "Snapping is not valid", Ghosts("Snapping"), "1" }),
        Fresh({ "snapping smallest", [] { return Text(Scene::SetGhostsSnapping(0.01)); }, "0.01",
            kGhostSignalAndRedraw }),
        Fresh({ "snapping the whole range", [] { return Text(Scene::SetGhostsSnapping(25)); }, "25",
            kGhostSignalAndRedraw }),
        Fresh({ "snapping above the range", [] { return Text(Scene::SetGhostsSnapping(25.5)); }, "1", kGhostSignal,
            "Please use a valid snapping" }),
        // No comparison: the stored snapping again is a change.
        Fresh({ "snapping again", [] { return Text(Scene::SetGhostsSnapping(1)); }, "1", kGhostSignalAndRedraw }),
        { "intensity 1", [] { return Text(Scene::SetGhostsIntensity(1.0)); }, "1", kGhostSignalAndRedraw, nullptr,
            Ghosts("Intensity"), "1" },
        { "intensity 0", [] { return Text(Scene::SetGhostsIntensity(0.0)); }, "0", kGhostSignalAndRedraw },
        { "intensity 0 again", [] { return Text(Scene::SetGhostsIntensity(0.0)); }, "0", test::kNoSignals },
        // Refused without a word, still signalled.
        { "intensity 1.5", [] { return Text(Scene::SetGhostsIntensity(1.5)); }, "0", kGhostSignal },
        { "intensity -0.1", [] { return Text(Scene::SetGhostsIntensity(-0.1)); }, "0", kGhostSignal },
        { "intensity NaN", [] { return Text(Scene::SetGhostsIntensity(test::kNaN)); }, "0", kGhostSignal },
        { "view mode 7 is stored",
            [] { return test::EnumText(Scene::SetGhostsViewMode(static_cast<scene::GhostsViewMode>(7))); }, "7",
            kGhostSignalAndRedraw },
        { "view mode again",
            [] { return test::EnumText(Scene::SetGhostsViewMode(static_cast<scene::GhostsViewMode>(7))); }, "7",
            test::kNoSignals },
        { "visibility on", [] { return Text(Scene::SetGhostsVisibility(true)); }, "1", kGhostSignalAndRedraw },
        { "visibility again", [] { return Text(Scene::SetGhostsVisibility(true)); }, "0", test::kNoSignals },
        { "colour within the tolerance",
            [] { return Text(Scene::SetGhostsPrecedingStartColor(Color(0.999995, 0, 0, 1))); }, Text(stored),
            test::kNoSignals },
        { "colour out of range is stored", [] { return Text(Scene::SetGhostsFollowingEndColor(Color(2, 0, 0, 1))); },
            Text(Color(2, 0, 0, 1)), kGhostSignalAndRedraw },
        { "preceding end", [] { return Text(Scene::SetGhostsPrecedingEndColor(Color(0, 0, 1, 1))); },
            Text(Color(0, 0, 1, 1)), kGhostSignalAndRedraw },
        { "following start", [] { return Text(Scene::SetGhostsFollowingStartColor(Color(0, 0, 1, 1))); },
            Text(Color(0, 0, 1, 1)), kGhostSignalAndRedraw },
    });
    // Rebuilt after the snapping, the view mode and the visibility; not after intensity or colours.
    EXPECT_EQ(GhostsUpdates(), 5);
}

using FbxOptionsTest = test::SettingsHarness;

TEST_F(FbxOptionsTest, ExportOptionsCompareUnsignedAndImportScaleWarns)
{
    // The two signals are shared between options: the file format also emits the bake mode's, and
    // importing cameras or changing the import scale also emits the range mode's. A listener can't
    // tell from the signal alone which option changed.
    const std::vector<std::string> bake { "sceneFbxExportBakeModeChanged" };
    const std::vector<std::string> range { "sceneFbxExportFramesRangeModeChanged" };
    const std::string fbx = SceneImpl::GetDefaultFbxOptionsSettings();
    // Builds a reader for one attribute. The settings id is copied into the reader, so it doesn't
    // depend on this lambda staying alive.
    auto stored = [this, fbx](const char* attribute) {
        return [this, fbx, attribute] { return Text(Stored<int>(fbx, attribute)); };
    };
    // Modes run from 0 to 2. Compared as unsigned, -1 turns into a huge number and is refused by
    // the same upper limit as 3. These refusals give neither a signal nor a message, and the call
    // returns the stored value. The import scale must be above zero and does report: 0 and NaN
    // share one text, -1 has another, and the scale stays 1 until 0.01 is accepted.
    Run({
        { "bake 2", [] { return Text(Scene::SetFbxExportBakeMode(2)); }, "2", bake, nullptr, stored("BakeMode"), "2" },
        { "bake 3", [] { return Text(Scene::SetFbxExportBakeMode(3)); }, "2", test::kNoSignals, nullptr,
            stored("BakeMode"), "2" },
        { "bake -1", [] { return Text(Scene::SetFbxExportBakeMode(-1)); }, "2", test::kNoSignals },
        { "bake again", [] { return Text(Scene::SetFbxExportBakeMode(2)); }, "2", test::kNoSignals },
        { "format signals the bake mode", [] { return Text(Scene::SetFbxExportFileFormat(1)); }, "1", bake },
        { "range", [] { return Text(Scene::SetFbxExportFramesRangeMode(1)); }, "1", range },
        { "range 3", [] { return Text(Scene::SetFbxExportFramesRangeMode(3)); }, "1", test::kNoSignals },
        { "version 2", [] { return Text(Scene::SetFbxFileVersion(2)); }, "1", test::kNoSignals, nullptr,
            stored("FbxFileVersion"), "1" },
        { "version 0 is silent", [] { return Text(Scene::SetFbxFileVersion(0)); }, "0", test::kNoSignals, nullptr,
            stored("FbxFileVersion"), "0" },
        { "lights already imported", [] { return Text(Scene::SetFbxImportLights(true)); }, "1", test::kNoSignals },
        { "cameras", [] { return Text(Scene::SetFbxImportCameras(true)); }, "1", range },
        { "scale 0", [] { return Text(Scene::SetFbxImportScaling(0.0)); }, "1", test::kNoSignals,
            "Given scale is invalid." },
        { "scale -1", [] { return Text(Scene::SetFbxImportScaling(-1.0)); }, "1", test::kNoSignals,
            "Please choose a valid scale." },
        { "scale NaN", [] { return Text(Scene::SetFbxImportScaling(test::kNaN)); }, "1", test::kNoSignals,
            "Given scale is invalid." },
        { "scale 0.01", [] { return Text(Scene::SetFbxImportScaling(0.01)); }, "0.01", range },
    });
}

} // namespace
} // namespace velk::command
