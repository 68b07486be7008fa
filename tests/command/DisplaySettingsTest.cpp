/*
 * Checks the setters behind the display options: visibilities, gizmo and joint sizes, background
 * and ambient colours, and the unit scale. Most tests hand a table of rows to Run, each with a
 * label, a call, the expected answer as text, the expected signals, a warning or nullptr, and
 * optionally a reader of the stored value with its expected text. Answer and stored value are
 * given separately because a setter may answer with something it did not store. Rows of one table
 * share one scene and depend on their order. The unit scale is tested on its worker function
 * directly, without Run.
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

// For calls that leave the picture as it is: a new gizmo sensitivity, a refused one, and a refused
// background colour.
const std::vector<std::string> kDisplaySignal { "sceneDisplaySettingsChanged" };
// For calls that ask for a redraw. Refused sizes and refused ambient colours expect it too,
// although the stored value stays as it was.
const std::vector<std::string> kDisplaySignalAndRedraw { "sceneDisplaySettingsChanged", "glViewportChanged" };

class DisplaySettingsTest : public test::SettingsHarness {
protected:
    // Hands back a reader and not a value, so the attribute is read when the reader is called,
    // after the setter has run. Only the pointer to the name is captured, so pass a string literal
    // or something else that outlives the reader.
    std::function<std::string()> Display(const char* attribute)
    {
        return [this, attribute] { return Text(Stored<double>(SceneImpl::GetDefaultDisplaySettings(), attribute)); };
    }
    std::function<std::string()> DisplayColor(const char* attribute)
    {
        return [this, attribute] { return Text(Stored<Color>(SceneImpl::GetDefaultDisplaySettings(), attribute)); };
    }
    // The ambient colour is stored on the scene settings node, not on the display settings node
    // the other readers use.
    std::function<std::string()> Ambient()
    {
        return [this] { return Text(Stored<Color>(SceneImpl::GetDefaultSceneSettings(), "GlobalAmbient")); };
    }
    static std::string Flag(bool value) { return value ? "true" : "false"; }
};

// These setters answer whether they changed something, not the new value. With true stored,
// setting true answers false and sends nothing; setting false then answers true, sends both
// signals and leaves false stored.
TEST_F(DisplaySettingsTest, VisibilitiesAnswerWhetherTheyChangedSomething)
{
    using Setter = bool (*)(bool);
    struct Row {
        Setter setter;
        const char* attribute;
    };
    const Row rows[] = { { &Scene::SetGridVisibility, "GridVisibility" },
        { &Scene::SetGroundVisibility, "GroundVisibility" }, { &Scene::SetJointsVisibility, "JointsVisibility" },
        { &Scene::SetMeshesVisibility, "MeshesVisibility" }, { &Scene::SetWireframeVisibility, "WireframeVisibility" },
        { &Scene::SetShadowsVisibility, "ShadowsVisibility" },
        { &Scene::SetSkinWeightsVisibility, "SkinWeightsVisibility" },
        { &Scene::SetEffectorsVisibility, "EffectorsVisibility" },
        { &Scene::SetEffTripodsVisibility, "EffTripodsVisibility" },
        { &Scene::SetLightsVisibility, "LightsVisibility" },
        { &Scene::SetFlashlightVisibility, "FlashlightVisibility" },
        { &Scene::SetTexturesVisibility, "TexturesVisibility" },
        { &Scene::SetTrajectoryVisibility, "TrajectoryVisibility" } };
    for (const Row& row : rows) {
        const std::string node = SceneImpl::GetDefaultDisplaySettings();
        // Read from the scene, so the test holds whatever default each visibility has.
        const bool initial = Stored<bool>(node, row.attribute);
        auto stored = [this, node, row] { return Flag(Stored<bool>(node, row.attribute)); };
        // The unchanged value must go first: once the second row has flipped the setting, setting
        // the initial value would count as a change.
        Run({
            { row.attribute, [&] { return Flag(row.setter(initial)); }, "false", test::kNoSignals, nullptr, stored,
                Flag(initial) },
            { row.attribute, [&] { return Flag(row.setter(!initial)); }, "true", kDisplaySignalAndRedraw, nullptr,
                stored, Flag(!initial) },
        });
    }
}

// A refused size answers the stored value, not the one asked for: 0 and NaN both give 25. The rows
// build on each other, so the refused sensitivity of -1 answers the 5 stored by the row before it.
// Equality is exact, so 25 + 1e-09 counts as a new size.
TEST_F(DisplaySettingsTest, SizesRefuseNonPositiveAndCompareExactly)
{
    Run({
        { "size 0", [] { return Text(Scene::SetGizmosSize(0.0)); }, "25", kDisplaySignalAndRedraw,
            "Given gizmos size is invalid.", Display("GizmosSize"), "25" },
        { "size NaN", [] { return Text(Scene::SetGizmosSize(test::kNaN)); }, "25", kDisplaySignalAndRedraw,
            "Please choose a valid gizmos size." },
        { "size equal", [] { return Text(Scene::SetGizmosSize(25.0)); }, "25", test::kNoSignals },
        { "size without tolerance", [] { return Text(Scene::SetGizmosSize(25.0 + 1e-09)); }, Text(25.0 + 1e-09),
            kDisplaySignalAndRedraw },
        { "sensitivity does not redraw", [] { return Text(Scene::SetGizmosSensitivity(5.0)); }, "5", kDisplaySignal,
            nullptr, Display("GizmosSensitivity"), "5" },
        { "sensitivity refused", [] { return Text(Scene::SetGizmosSensitivity(-1.0)); }, "5", kDisplaySignal,
            "Given gizmos sensitivity is invalid." },
        { "joints size", [] { return Text(Scene::SetJointsSize(2.5)); }, "2.5", kDisplaySignalAndRedraw, nullptr,
            Display("JointsSize"), "2.5" },
        { "joints size refused", [] { return Text(Scene::SetJointsSize(-2.5)); }, "2.5", kDisplaySignalAndRedraw,
            "Given joints size is invalid." },
        { "font size refused", [] { return Text(Scene::SetSelectionFontSize(0)); }, "24", kDisplaySignalAndRedraw,
            "Given font size is invalid." },
        { "font size", [] { return Text(Scene::SetSelectionFontSize(12)); }, "12", kDisplaySignalAndRedraw },
    });
}

// Unlike the sizes, a background colour setter answers the colour it was asked for even when it
// stores nothing. Only NaN and infinite components are refused; 2.0 and -1.0 are stored as given,
// without clamping.
TEST_F(DisplaySettingsTest, BackgroundColoursStoreAnyFiniteComponent)
{
    // The up colour before the first row. That row asks for components only 0.000009 away from it,
    // which counts as no change: no signal is sent and this colour stays stored.
    const Color stored(0.1, 0.1, 0.1, 1.0);
    Run({
        { "within the tolerance", [] { return Text(Scene::SetBackgroundUpColor(Color(0.100009, 0.1, 0.099991, 1.0))); },
            Text(Color(0.100009, 0.1, 0.099991, 1.0)), test::kNoSignals, nullptr, DisplayColor("BckgUpColor"),
            Text(stored) },
        { "out of range is stored", [] { return Text(Scene::SetBackgroundUpColor(Color(2.0, -1.0, 0.5, 1.0))); },
            Text(Color(2.0, -1.0, 0.5, 1.0)), kDisplaySignalAndRedraw, nullptr, DisplayColor("BckgUpColor"),
            Text(Color(2.0, -1.0, 0.5, 1.0)) },
        // Refused: the interface hears of it to show the stored colour again, nothing is drawn anew.
        { "NaN component", [] { return Text(Scene::SetBackgroundDownColor(Color(test::kNaN, 0, 0, 1))); },
            Text(Color(test::kNaN, 0, 0, 1)), kDisplaySignal, "Background color is not valid",
            DisplayColor("BckgDownColor"), Text(Color(0.6, 0.6, 0.7, 1.0)) },
        { "infinite component", [] { return Text(Scene::SetBackgroundDownColor(Color(0, 0, test::kInfinity, 1))); },
            Text(Color(0, 0, test::kInfinity, 1)), kDisplaySignal, "Please use a valid background color" },
        { "down", [] { return Text(Scene::SetBackgroundDownColor(Color(0, 0, 0, 1))); }, Text(Color(0, 0, 0, 1)),
            kDisplaySignalAndRedraw, nullptr, DisplayColor("BckgDownColor"), Text(Color(0, 0, 0, 1)) },
    });
}

// Stricter than the background colours: a component of 1.2 is refused here, while the background
// stores 2.0.
TEST_F(DisplaySettingsTest, AmbientColourIsVersionedAndValidated)
{
    // Only an accepted, different colour adds sceneModified; the refused rows expect the display
    // signal and the redraw alone.
    const std::vector<std::string> versioned { "sceneModified", "sceneDisplaySettingsChanged", "glViewportChanged" };
    const Color initial(0.6, 0.6, 0.6, 1.0);
    Run({
        // The refused colour comes back as asked, the stored one stays.
        { "red above 1", [] { return Text(Scene::SetAmbientColor(Color(1.2, 0.5, 0.5, 1))); },
            Text(Color(1.2, 0.5, 0.5, 1)), kDisplaySignalAndRedraw, "Ambient color is not valid", Ambient(),
            Text(initial) },
        { "NaN", [] { return Text(Scene::SetAmbientColor(Color(0.5, test::kNaN, 0.5, 1))); },
            Text(Color(0.5, test::kNaN, 0.5, 1)), kDisplaySignalAndRedraw, "Please use a valid ambient color" },
        { "same", [initial] { return Text(Scene::SetAmbientColor(initial)); }, Text(initial), test::kNoSignals },
        { "new", [] { return Text(Scene::SetAmbientColor(Color(0.25, 0.25, 0.25, 1))); },
            Text(Color(0.25, 0.25, 0.25, 1)), versioned, nullptr, Ambient(), Text(Color(0.25, 0.25, 0.25, 1)) },
    });
}

TEST_F(DisplaySettingsTest, UnitSystemScaleWorkerRefusesZeroAndNonNumbers)
{
    struct Case {
        double scale;
        double result;
        const char* warning;
    };
    // The order matters: 2.54 is the only scale that replaces the stored 1.0, so it comes last.
    // 1.000001 is close enough to 1.0 to be passed over without a warning. -0.0 compares equal to
    // 0.0, so both zeros are refused, and their rows look for different sentences of the warning.
    const Case cases[] = {
        { 1.000001, 1.0, nullptr },
        { 0.0, 1.0, "Scaling cannot be 0.0" },
        { -0.0, 1.0, "Please choose a valid scaling unit" },
        { test::kNaN, 1.0, "Scaling is not valid" },
        { test::kInfinity, 1.0, "Scaling is not valid" },
        { 2.54, 2.54, nullptr },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        // Starts at a value no case expects, so a result that was never assigned would show.
        double result = 0.0;
        {
            // The worker is called without its command, so the test takes the scene mutex itself.
            // The block lets it go before the stored value is read back.
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            result = SceneImpl::SetUnitSystemScale(c.scale);
        }
        EXPECT_EQ(result, c.result) << c.scale;
        EXPECT_EQ(Stored<double>(SceneImpl::GetDefaultSceneSettings(), "UnitSystemScale"), c.result) << c.scale;
        // A refusal makes exactly one report, and a scale passed over as equal makes none.
        EXPECT_EQ(m_Bus->Reports().size(), c.warning != nullptr ? 1U : 0U) << c.scale;
        if (c.warning != nullptr) {
            EXPECT_EQ(m_Bus->CountReports(c.warning), 1) << c.scale;
        }
        // The worker sends no signal itself, not even for 2.54, which it stores.
        EXPECT_TRUE(m_Bus->Signals().empty());
    }
}

} // namespace
} // namespace velk::command
