/*
 * Checks the setters for streaming and for sketching against tables of calls, each row giving the
 * expected return text, signals and, for some, a message and a stored value. The streaming tests
 * also listen to two signals directly, because the value carried is part of what they check. The
 * sketch tests read the default sketch settings back, and the last one follows how a change of
 * tracking mode alters other flags. Rows build on the state left by earlier rows, so their order
 * matters.
 */
#include "SettingCases.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

#include <gtest/gtest.h>

#include <QObject>

#include <limits>
#include <memory>

namespace velk::command {
namespace {

using scene::Color;
using test::SettingCase;
using test::Text;

// Adds a second listener beside the bus recorder, collecting the values that the mode and FPS
// signals carry.
class StreamingSettingsTest : public test::SettingsHarness {
protected:
    void SetUp() override
    {
        SettingsHarness::SetUp();
        // The bus recorder drops arguments; the streaming signals carry the value the server applies.
        m_Receiver = std::make_unique<QObject>();
        auto* bus = jsengine::GlobalSignals::GetInstance();
        // A direct connection runs the lambda inside the emit, so the value is in the list when
        // the setter returns and no event loop is needed. The receiver is the connection's
        // context: destroying it disconnects the lambda, which holds this.
        QObject::connect(
            bus, &jsengine::GlobalSignals::streamingModeChanged, m_Receiver.get(),
            [this](scene::StreamingMode mode) { m_Values.push_back(static_cast<int>(mode)); }, Qt::DirectConnection);
        // Both signals append to the same list, so a test sees their values in the order they were
        // emitted.
        QObject::connect(
            bus, &jsengine::GlobalSignals::streamingFPSChanged, m_Receiver.get(),
            [this](int fps) { m_Values.push_back(fps); }, Qt::DirectConnection);
    }
    void TearDown() override
    {
        // Cuts both connections before the harness is torn down, so a signal emitted during the
        // tear-down no longer reaches the list.
        m_Receiver.reset();
        SettingsHarness::TearDown();
    }

    // The values carried since the last call.
    std::vector<int> Carried() { return std::exchange(m_Values, {}); }

    std::unique_ptr<QObject> m_Receiver;
    std::vector<int> m_Values;
};

// Setting the same mode again still signals but asks for no redraw. No range is enforced, as 9 is
// stored like the others.
TEST_F(StreamingSettingsTest, ModeSignalsEveryOutcomeAndRedrawsOnlyAChange)
{
    const std::vector<std::string> mode { "streamingModeChanged" };
    const std::vector<std::string> modeAndRedraw { "streamingModeChanged", "glViewportChanged" };
    Run({
        { "2 on 0", [] { return Text(Scene::SetStreamingMode(2)); }, "2", modeAndRedraw },
        // The application object relies on this one: the server applies the mode again.
        { "2 on 2", [] { return Text(Scene::SetStreamingMode(2)); }, "2", mode },
        { "any value is stored", [] { return Text(Scene::SetStreamingMode(9)); }, "9", modeAndRedraw },
    });
    // Three calls give three values: the repeated 2 is delivered as well.
    EXPECT_EQ(Carried(), (std::vector<int> { 2, 2, 9 }));
}

// The rate starts at 15. A refused value returns 15 and signals without a redraw, and an accepted
// one adds the redraw. A repeat is silent here, unlike a repeated mode.
TEST_F(StreamingSettingsTest, FpsAcceptsOneToSixty)
{
    const std::vector<std::string> fps { "streamingFPSChanged" };
    const std::vector<std::string> fpsAndRedraw { "streamingFPSChanged", "glViewportChanged" };
    const char* bad = "Streaming FPS value is not valid";
    Run({
        { "0", [] { return Text(Scene::SetStreamingFPS(0)); }, "15", fps, bad },
        { "61", [] { return Text(Scene::SetStreamingFPS(61)); }, "15", fps,
            "Please use a valid streaming FPS (1 - 60)" },
        { "huge", [] { return Text(Scene::SetStreamingFPS(4294967295U)); }, "15", fps, bad },
        { "25", [] { return Text(Scene::SetStreamingFPS(25)); }, "25", fpsAndRedraw },
        { "60", [] { return Text(Scene::SetStreamingFPS(60)); }, "60", fpsAndRedraw },
        { "1", [] { return Text(Scene::SetStreamingFPS(1)); }, "1", fpsAndRedraw },
        { "1 again", [] { return Text(Scene::SetStreamingFPS(1)); }, "1", test::kNoSignals },
    });
    // The three refusals carry the kept 15 and not the value asked for. Seven calls give six
    // values, since the second 1 emits nothing.
    EXPECT_EQ(Carried(), (std::vector<int> { 15, 15, 15, 25, 60, 1 }));
}

// The two inactivity switches have no signal of their own: a change emits the streaming mode
// signal with the current mode, and a repeat emits nothing.
TEST_F(StreamingSettingsTest, OrientSpaceAndInactivity)
{
    const std::vector<std::string> mode { "streamingModeChanged" };
    // Written straight to the store, which adds nothing to the carried values. It replaces the
    // initial mode 0, so the values checked below can only come from reading the stored mode.
    Store(SceneImpl::GetDefaultStreamingSettings(), "StreamingMode", scene::StreamingMode::Manual);
    Run({
        { "orient discard", [] { return Text(Scene::SetStreamingJointOrientMode(0)); }, "0",
            { "streamingJointOrientModeChanged" } },
        { "orient again", [] { return Text(Scene::SetStreamingJointOrientMode(0)); }, "0", test::kNoSignals },
        { "space is silent", [] { return Text(Scene::SetStreamingJointSpace(4)); }, "4", test::kNoSignals },
        { "send inactive off", [] { return Text(Scene::SetSendInactive(false)); }, "0", mode },
        { "send inactive again", [] { return Text(Scene::SetSendInactive(false)); }, "0", test::kNoSignals },
        { "stream inactive on", [] { return Text(Scene::SetStreamInactive(true)); }, "1", mode },
    });
    // One value for each of the two switches that changed; the orientation, the space and the
    // repeated call add none.
    EXPECT_EQ(Carried(), (std::vector<int> { 1, 1 }));
    // The space set as the number 4 reads back as this enum value.
    EXPECT_EQ(SceneImpl::GetStreamingJointSpace(), scene::Space::ParentInWorld);
}

class SketchSettingsTest : public test::SettingsHarness {
protected:
    // Reads from the default sketch settings, which exist without a character, so this fixture
    // imports none.
    bool Flag(const char* attribute) { return Stored<bool>(SceneImpl::GetDefaultSketchSettings(), attribute); }
};

// These functions store the value they are given and do not flip the current one, so passing the
// present value must be silent.
TEST_F(SketchSettingsTest, TogglesSetTheGivenValueAndSignalAChange)
{
    using Toggle = void (*)(bool);
    struct Row {
        Toggle toggle;
        const char* attribute;
        const char* signal;
    };
    const Row rows[] = { { &Scene::ToggleAutoBranch, "AutoBranch", "sketchSettingAutoBranchChanged" },
        { &Scene::ToggleCameraNormal, "CameraNormal", "sketchSettingCameraNormalChanged" },
        { &Scene::ToggleRenormalization, "Renormalize", "sketchSettingRenormalizeChanged" },
        { &Scene::ToggleTwist, "Twist", "sketchSettingTwistChanged" },
        { &Scene::ToggleWindow, "Window", "sketchSettingWindowChanged" },
        { &Scene::VerboseSketch, "Verbose", "sketchSettingVerboseChanged" },
        { &Scene::VisualizeSketch, "Visual", "sketchSettingVisualChanged" } };
    for (const Row& row : rows) {
        // Read from the scene for each row, so the test does not depend on what the defaults are.
        const bool initial = Flag(row.attribute);
        auto stored = [this, row] { return Text(Flag(row.attribute)); };
        // The toggles return nothing, so the comma expression gives the row an empty string to
        // compare. The first call repeats the current value and the second passes its opposite,
        // which must signal and be stored.
        Run({
            { row.attribute, [&] { return row.toggle(initial), std::string(); }, "", test::kNoSignals, nullptr, stored,
                Text(initial) },
            { row.attribute, [&] { return row.toggle(!initial), std::string(); }, "", { row.signal }, nullptr, stored,
                Text(!initial) },
        });
    }
}

// Refusals return the kept value and still signal, as the threshold of 0 does with 10. A width
// differing from 5 only in the seventh decimal is stored exactly, and the two refused widths after
// it return that same number. A NaN width is refused with a message.
TEST_F(SketchSettingsTest, ThresholdWidthColourAndModes)
{
    const std::vector<std::string> threshold { "sketchSettingBrushThresholdChanged" };
    const std::vector<std::string> width { "sketchSettingSketchWidthChanged" };
    const std::vector<std::string> colour { "sketchSettingSketchColorChanged" };
    const std::string sketch = SceneImpl::GetDefaultSketchSettings();
    Run({
        { "threshold 0", [] { return Text(Scene::SetBrushThreshold(0)); }, "10", threshold,
            "Given threshold is invalid." },
        { "threshold same", [] { return Text(Scene::SetBrushThreshold(10)); }, "10", test::kNoSignals },
        { "threshold 3", [] { return Text(Scene::SetBrushThreshold(3)); }, "3", threshold },
        { "width without tolerance", [] { return Text(Scene::SetSketchWidth(5.0000001)); }, Text(5.0000001), width },
        { "width 0", [] { return Text(Scene::SetSketchWidth(0)); }, Text(5.0000001), width, "Given width is invalid." },
        { "width NaN", [] { return Text(Scene::SetSketchWidth(std::numeric_limits<double>::quiet_NaN())); },
            Text(5.0000001), width, "Please choose a valid width." },
        { "colour alpha only",
            [this, sketch] {
                Scene::SetSketchColor(Color(0.93, 0.2, 0.0, 0.5));
                // The row's result is read back from the store, so it shows what was kept and not
                // what the setter was given.
                return Text(Stored<Color>(sketch, "SketchColor"));
            },
            Text(Color(0.93, 0.2, 0.0, 0.5)), colour },
        { "sketching mode 7 is stored",
            [this, sketch] {
                // A number outside the named modes is stored as it is, without a range check.
                Scene::SetSketchSketchingMode(static_cast<scene::SketchingMode>(7));
                return test::EnumText(Stored<scene::SketchingMode>(sketch, "SketchingMode"));
            },
            "7", { "sketchSettingSketchingModeChanged" } },
    });
}

// Entering mode 1 keeps the auto-branch flag in PrevAutoBranch and turns it off; leaving for mode
// 0 or 2 puts the kept value back.
TEST_F(SketchSettingsTest, TrackingModeCascadeRestoresAutoBranch)
{
    const std::vector<std::string> three { "sketchSettingRenormalizeChanged", "sketchSettingAutoBranchChanged",
        "sketchSettingTrackingModeChanged" };
    // Gives the three flags as digits, Renormalize, PrevAutoBranch and AutoBranch, then the mode.
    // For example, 010 1 means that renormalising is off, the kept auto-branch is on, the current
    // one is off and the mode is 1.
    auto state = [this] {
        return Text(Flag("Renormalize")) + Text(Flag("PrevAutoBranch")) + Text(Flag("AutoBranch")) + " "
            + test::EnumText(SceneImpl::GetSketchTrackingMode());
    };
    auto track = [state](int mode) {
        return [state, mode] {
            Scene::SetSketchTrackingMode(static_cast<scene::TrackingMode>(mode));
            return state();
        };
    };
    // Mode 1 turns Renormalize and AutoBranch off, and mode 0 turns both on again, so each move
    // emits three signals. From 110 0, mode 2 only has to restore AutoBranch, since Renormalize is
    // already on, hence two signals. Mode 5 is stored but leaves the flags at 111.
    Run({
        { "into shape", track(1), "010 1", three },
        { "shape again", track(1), "010 1", test::kNoSignals },
        { "back to position", track(0), "111 0", three },
        // The user turned auto-branch off in mode 0; mode 2 restores the value kept on entering mode 1.
        { "user off", [this, state] { return Scene::ToggleAutoBranch(false), state(); }, "110 0",
            { "sketchSettingAutoBranchChanged" } },
        { "into readjust", track(2), "111 2",
            { "sketchSettingAutoBranchChanged", "sketchSettingTrackingModeChanged" } },
        { "unknown mode changes nothing else", track(5), "111 5", { "sketchSettingTrackingModeChanged" } },
    });
}

} // namespace
} // namespace velk::command
