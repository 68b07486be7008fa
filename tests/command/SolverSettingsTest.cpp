/*
 * Drives the scene's IK solver settings through tables of calls and compares the returned text,
 * the signals, the reported message and, where a row names one, the stored attribute. The rows of
 * a table share one scene and run in order, so a row starts from the value the rows before it
 * left. Later tests cover the modes with and without OpenCL, writes made while a render loop runs,
 * and scenes that hold no manager or several. Returned values matter as much as signals, since a
 * refused number answers with the kept value while a refused mode answers -1.
 */
#include "SettingCases.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "support/OpenCLDevices.h"
#include "support/RenderUpdateLoop.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace velk::command {
namespace {

using test::SettingCase;
using test::Text;

const char* const kNoManagerWarning = "No IK Manager found in the scene";

// Gives the harness a scene with one character, whose import brings the manager node that holds
// these settings.
class SolverSettingsTest : public test::SettingsHarness {
protected:
    void SetUp() override
    {
        SettingsHarness::SetUp();
        ImportCharacter();
        // The import raises signals of its own; without the clear they could be counted against
        // the first row of a table.
        m_Bus->Clear();
    }

    // front() needs a non-empty list, so this can be called only once a character has been
    // imported.
    std::string Manager() { return m_Graph->GetNodesOfType(scene::NodeTypes::NumIKManager).front(); }
    // Returns a reader and not a value: the attribute is read when the reader runs, so a row sees
    // what its own call stored and not what was there when the table was built.
    std::function<std::string()> Int(const char* attribute)
    {
        // Only the pointer is captured, so the name must outlive the reader; the string literals
        // passed here do.
        return [this, attribute] { return Text(Stored<int>(Manager(), attribute)); };
    }
    std::function<std::string()> Double(const char* attribute)
    {
        return [this, attribute] { return Text(Stored<double>(Manager(), attribute)); };
    }
};

// A refused number returns the kept value and still emits the change signal, but without
// sceneModified. An accepted change emits both, and a repeated value emits neither.
TEST_F(SolverSettingsTest, NumericSettingsAreVersionedAndSignalRefusals)
{
    auto versioned = [](const char* signal) { return std::vector<std::string> { "sceneModified", signal }; };
    const std::vector<std::string> iters { "sceneNumIKMaxItersChanged" };
    const std::vector<std::string> damping { "sceneNumIKMaxDampingChanged" };
    const std::vector<std::string> tolerance { "sceneNumIKRelTransToleranceChanged" };
    // The iterations start at 25. The calls with 0, 1000 and -5 leave them there, which is why
    // setting 25 next is a silent repeat; 999 is the highest value accepted. The playblast
    // settings are separate attributes: their iterations still read 25 after the others became
    // 999. Damping accepts both ends of its range, 0 and 100, and refuses 100.0001.
    Run({
        { "iterations 0", [] { return Text(Scene::SetNumIKMaxIters(0)); }, "25", iters,
            "Please use a valid max iteration (1 - 999)", Int("NumIKMaxIters"), "25" },
        { "iterations 1000", [] { return Text(Scene::SetNumIKMaxIters(1000)); }, "25", iters,
            "Max Iterations are not valid" },
        { "iterations -5", [] { return Text(Scene::SetNumIKMaxIters(-5)); }, "25", iters,
            "Max Iterations are not valid" },
        { "iterations again", [] { return Text(Scene::SetNumIKMaxIters(25)); }, "25", test::kNoSignals },
        { "iterations 999", [] { return Text(Scene::SetNumIKMaxIters(999)); }, "999",
            versioned("sceneNumIKMaxItersChanged"), nullptr, Int("NumIKMaxIters"), "999" },
        { "damping 100", [] { return Text(Scene::SetNumIKMaxDamping(100)); }, "100",
            versioned("sceneNumIKMaxDampingChanged") },
        { "damping 100.0001", [] { return Text(Scene::SetNumIKMaxDamping(100.0001)); }, "100", damping,
            "Damping factor is not valid", Double("NumIKMaxDamping"), "100" },
        { "damping 0", [] { return Text(Scene::SetNumIKMaxDamping(0)); }, "0",
            versioned("sceneNumIKMaxDampingChanged") },
        // NaN passes the range test and is refused without a word.
        { "tolerance NaN", [] { return Text(Scene::SetNumIKRelTransTolerance(test::kNaN)); }, "0.01", tolerance,
            nullptr, Double("NumIKRelTransTolerance"), "0.01" },
        { "tolerance -1", [] { return Text(Scene::SetNumIKRelTransTolerance(-1)); }, "0.01", tolerance,
            "Rel. translation tolerance is not valid" },
        { "tolerance 0", [] { return Text(Scene::SetNumIKRelTransTolerance(0)); }, "0",
            versioned("sceneNumIKRelTransToleranceChanged") },
        { "playblast iterations 0", [] { return Text(Scene::SetPlayblastNumIKMaxIters(0)); }, "25",
            { "scenePlayblastNumIKMaxItersChanged" }, "Please use a valid max iteration (1-999)" },
        { "playblast iterations 1", [] { return Text(Scene::SetPlayblastNumIKMaxIters(1)); }, "1",
            versioned("scenePlayblastNumIKMaxItersChanged"), nullptr, Int("PlayblastNumIKMaxIters"), "1" },
        { "playblast damping NaN", [] { return Text(Scene::SetPlayblastNumIKMaxDamping(test::kNaN)); }, "18",
            { "scenePlayblastNumIKMaxDampingChanged" } },
        { "playblast damping -1", [] { return Text(Scene::SetPlayblastNumIKMaxDamping(-1)); }, "18",
            { "scenePlayblastNumIKMaxDampingChanged" }, "Please use a valid damping factor (0-100)" },
        { "playblast damping 50", [] { return Text(Scene::SetPlayblastNumIKMaxDamping(50)); }, "50",
            versioned("scenePlayblastNumIKMaxDampingChanged") },
        { "playblast tolerance 0.5", [] { return Text(Scene::SetPlayblastNumIKRelTransTolerance(0.5)); }, "0.5",
            versioned("scenePlayblastNumIKRelTransToleranceChanged"), nullptr,
            Double("PlayblastNumIKRelTransTolerance"), "0.5" },
        { "playblast tolerance -0.5", [] { return Text(Scene::SetPlayblastNumIKRelTransTolerance(-0.5)); }, "0.5",
            { "scenePlayblastNumIKRelTransToleranceChanged" }, "Please use a valid rel. translation tolerance" },
    });
}

// The flag starts at 1. Unlike the numeric settings, a refused value emits no signal, and an
// accepted change emits the PFIK mode signal without sceneModified.
TEST_F(SolverSettingsTest, GhostVisibilityFlag)
{
    const std::vector<std::string> pfik { "scenePFIKModeChanged" };
    Run({
        { "2", [] { return Text(Scene::SetPFIKGhostVis(2)); }, "1", test::kNoSignals,
            "PFIK Ghost Visualization mode is not valid", Int("PFIKGhostVis"), "1" },
        { "1 again", [] { return Text(Scene::SetPFIKGhostVis(1)); }, "1", test::kNoSignals },
        { "0", [] { return Text(Scene::SetPFIKGhostVis(0)); }, "0", pfik, nullptr, Int("PFIKGhostVis"), "0" },
    });
}

// The OpenCL context initialises on PoCL when a CPU device may serve.
TEST_F(SolverSettingsTest, ModesWithOpenCL)
{
    // Must come before the table, whose mode 2 and PFIK mode 1 need an OpenCL device.
    test::AllowOpenCLOnTheCpu();
    // The two attributes hold different enum types, and the first letter picks which one to read:
    // NumIKMode starts with N, and any other name is read as a PFIKMode.
    auto mode = [this](const char* attribute) {
        return [this, attribute] {
            return Text(attribute[0] == 'N' ? static_cast<int>(Stored<scene::NumIKMode>(Manager(), attribute))
                                            : static_cast<int>(Stored<scene::PFIKMode>(Manager(), attribute)));
        };
    };
    // A refused mode returns -1 and not the mode in force, so the first row also reads the store
    // to see that 1 was kept.
    Run({
        { "numik 3", [] { return Text(Scene::SetNumIKMode(3)); }, "-1", test::kNoSignals, "NumIK mode is not valid",
            mode("NumIKMode"), "1" },
        { "numik 1 again", [] { return Text(Scene::SetNumIKMode(1)); }, "1", test::kNoSignals },
        { "numik 2", [] { return Text(Scene::SetNumIKMode(2)); }, "2", { "sceneNumIKModeChanged" }, nullptr,
            mode("NumIKMode"), "2" },
        { "numik 0", [] { return Text(Scene::SetNumIKMode(0)); }, "0", { "sceneNumIKModeChanged" } },
        { "pfik 2", [] { return Text(Scene::SetPFIKMode(2)); }, "-1", test::kNoSignals,
            "Please use a valid PFIK mode" },
        { "pfik 1", [] { return Text(Scene::SetPFIKMode(1)); }, "1", { "scenePFIKModeChanged" }, nullptr,
            mode("PFIKMode"), "1" },
    });
    EXPECT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    // Withdraws the permission given at the start, so that it does not carry over to later tests
    // in this process. EXPECT_TRUE does not leave the test on failure, so this line is still
    // reached.
    test::ForgetOpenCLOnTheCpu();
}

// Without any OpenCL platform the modes that need it fall back, with their Warning, and are signalled as if
// the fall-back had been asked for. The ICD loader reads its vendor list once per process: a fresh one.
TEST_F(SolverSettingsTest, ModesFallBackWithoutOpenCL)
{
    // In this style the child process starts the test binary anew and runs this test from its
    // set-up, where the default style would fork a process whose loader may already have read its
    // list.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = test::MakeTempDir("no-opencl-vendors");
    // Expectations that fail in the child do not reach the parent, so the child prints its results
    // on stderr and the parent matches that line. The requests for 2 and 1 come back as 1 and 0.
    // Two signals are counted although 1 was already the stored solver mode, where a plain request
    // for 1 would be silent.
    EXPECT_EXIT(
        {
            test::HideOpenCLPlatforms(empty);
            m_Bus->Clear();
            const int numik = Scene::SetNumIKMode(2);
            const int pfik = Scene::SetPFIKMode(1);
            std::fprintf(stderr, "numik=%d pfik=%d multicore=%d pfikWarning=%d signals=%d stored=%d\n", numik, pfik,
                m_Bus->CountReports("Falling back to Multicore IK"), m_Bus->CountReports("You Cannot use PFIK"),
                m_Bus->Count("sceneNumIKModeChanged") + m_Bus->Count("scenePFIKModeChanged"),
                static_cast<int>(Stored<scene::NumIKMode>(Manager(), "NumIKMode")));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "numik=1 pfik=0 multicore=1 pfikWarning=1 signals=2 stored=1");
}

// The settings that the render update reads, written while the render thread evaluates the managers: the
// mode setters and the sketch toggles take the scene mutex for their writes, which ThreadSanitizer checks.
TEST_F(SolverSettingsTest, SettingsWritesAndRenderUpdateShareTheSceneMutex)
{
    // Started before the writes so that they overlap with the updates.
    test::RenderUpdateLoop render(*m_Renderer);
    constexpr int kSteps = 50;
    for (int step = 0; step < kSteps; ++step) {
        // The stored mode is 1 at first and step 0 writes 0, so every step is a real change and
        // the signal count equals kSteps. Mode 2, which needs OpenCL, is left out.
        Scene::SetNumIKMode(step % 2);
        Scene::SetPFIKGhostVis(step % 2);
        Scene::SetNumIKMaxIters(10 + step);
        Scene::ToggleTwist(step % 2 == 0);
        Scene::SetSketchTrackingMode(static_cast<scene::TrackingMode>(step % 3));
        Scene::SetGhostsVisibility(step % 2 == 0);
    }
    // Keeps the test from passing without the loop having run.
    render.WaitForUpdates(2);
    // The loop ends before the stored value is read below.
    render.Stop();
    // The last step is 49, so the value is 10 + 49 = 59.
    EXPECT_EQ(Stored<int>(Manager(), "NumIKMaxIters"), 10 + kSteps - 1);
    EXPECT_EQ(m_Bus->Count("sceneNumIKModeChanged"), kSteps);
    EXPECT_TRUE(m_Bus->Reports().empty());
}

using SolverSettingsWithoutCharacterTest = test::SettingsHarness;

// With no manager the numeric setters return 0, the mode setters -1 and the ghost flag 1. The
// values asked for differ from those answers, so a setter that echoed its argument would fail.
TEST_F(SolverSettingsWithoutCharacterTest, EveryCommandReportsTheMissingManager)
{
    Run({
        { "iterations", [] { return Text(Scene::SetNumIKMaxIters(10)); }, "0", test::kNoSignals, kNoManagerWarning },
        { "damping", [] { return Text(Scene::SetNumIKMaxDamping(10)); }, "0", test::kNoSignals, kNoManagerWarning },
        { "tolerance", [] { return Text(Scene::SetNumIKRelTransTolerance(1)); }, "0", test::kNoSignals,
            kNoManagerWarning },
        { "playblast iterations", [] { return Text(Scene::SetPlayblastNumIKMaxIters(10)); }, "0", test::kNoSignals,
            kNoManagerWarning },
        { "playblast damping", [] { return Text(Scene::SetPlayblastNumIKMaxDamping(10)); }, "0", test::kNoSignals,
            kNoManagerWarning },
        { "playblast tolerance", [] { return Text(Scene::SetPlayblastNumIKRelTransTolerance(1)); }, "0",
            test::kNoSignals, kNoManagerWarning },
        { "numik mode", [] { return Text(Scene::SetNumIKMode(0)); }, "-1", test::kNoSignals, kNoManagerWarning },
        { "pfik mode", [] { return Text(Scene::SetPFIKMode(0)); }, "-1", test::kNoSignals, kNoManagerWarning },
        { "ghost flag", [] { return Text(Scene::SetPFIKGhostVis(0)); }, "1", test::kNoSignals, kNoManagerWarning },
    });
}

using SolverSettingsWithTwoCharactersTest = test::CharacterSceneHarness;

// With two managers the setters change nothing and do not pick the first. The return values are
// the same as with no manager, so only the report tells the two cases apart.
TEST_F(SolverSettingsWithTwoCharactersTest, SeveralManagersAreAnInternalError)
{
    EXPECT_EQ(Scene::SetNumIKMaxIters(10), 0);
    EXPECT_EQ(Scene::SetNumIKMode(0), -1);
    // One report for each of the two calls above.
    EXPECT_EQ(m_Bus->CountReports("More than 1 NumIK Manager in the scene"), 2);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

} // namespace
} // namespace velk::command
