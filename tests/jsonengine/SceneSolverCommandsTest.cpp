/*
 * Sends solver, reference pose, pinning and influence commands as JSON text, compares the answer
 * of each, and then reads the stored attributes, because an answer may be an echo or a refusal.
 * The steps of one table run in order against the same scene, so the answer expected from a
 * refused step is often the value an earlier step left. Most tests start from one imported
 * character, whose manager node holds the settings. The last fixture starts with no character and
 * imports none or two. The bus is emptied before the commands whose reports and events are
 * counted.
 */
#include "command/CheckedMutex.h"
#include "command/Effector.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"
#include "support/OpenCLDevices.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine::solvercommandstest {

using test::json::RunSteps;
using test::json::Send;
using test::json::Step;

class SceneSolverCommandsTest : public test::LockedValues<test::CommandHarness> {
protected:
    void SetUp() override
    {
        // The harness comes first because the import and the bus depend on it. The bus is cleared
        // last, so whatever the import reported stays out of the counts in the tests.
        CommandHarness::SetUp();
        ImportCharacter();
        m_Bus->Clear();
    }

    // Needs at least one manager in the graph, since front() on an empty list is undefined. With
    // two characters it would give just the first one.
    std::string Manager() const { return m_Graph->GetNodesOfType(scene::NodeTypes::NumIKManager).front(); }

    static std::string J(const std::string& name) { return command::Scene::GetJointByName(name); }
    static void Select(const std::vector<std::string>& nodes) { command::Scene::SelectByUuids(nodes, true, false); }
};

// The solver settings answer the value in force: the one sent when applied, the old one when refused; the
// dampings and tolerances with six decimals.
TEST_F(SceneSolverCommandsTest, SolverSettingsAnswerTheValueInForce)
{
    // Trace of the first steps: 999 is stored, then 0 and 1000 fall outside the range and answer
    // 999 again. "40 iterations" reads as its leading number, while "many" has none and fails the
    // command. An unreadable damping such as "abc" does not fail: it answers the value kept. A
    // trailing false marks a step that must fail, and its text is then the error.
    RunSteps({
        { "setNumIKMaxIters", { { "numikMaxIters", "999" } }, "999" },
        { "setNumIKMaxIters", { { "numikMaxIters", "0" } }, "999" },
        { "setNumIKMaxIters", { { "numikMaxIters", "1000" } }, "999" },
        { "setNumIKMaxIters", { { "numikMaxIters", "40 iterations" } }, "40" },
        { "setNumIKMaxIters", { { "numikMaxIters", "many" } }, "numikMaxIters is not a valid integer", false },
        { "setNumIKMaxIters", { { "maxIters", "10" } }, "need a numikMaxIters parameter", false },
        { "setNumIKMaxDamping", { { "numikMaxDamping", "10" } }, "10.000000" },
        { "setNumIKMaxDamping", { { "numikMaxDamping", "150" } }, "10.000000" },
        { "setNumIKMaxDamping", { { "numikMaxDamping", "abc" } }, "10.000000" },
        { "setNumIKMaxDamping", { { "numikMaxDamping", " 0.5" } }, "0.500000" },
        { "setNumIKMaxDamping", {}, "need a numikMaxDamping parameter", false },
        { "setNumIKRelTransTolerance", { { "numIKRelTransTolerance", "0.001" } }, "0.001000" },
        { "setNumIKRelTransTolerance", { { "numIKRelTransTolerance", "-1" } }, "0.001000" },
        { "setNumIKRelTransTolerance", {}, "need a numIKRelTransTolerance parameter", false },
        { "setPlayblastNumIKMaxIters", { { "maxIterations", "1" } }, "1" },
        { "setPlayblastNumIKMaxIters", { { "maxIterations", "-5" } }, "1" },
        { "setPlayblastNumIKMaxIters", {}, "need a maxIterations parameter", false },
        { "setPlayblastNumIKMaxDamping", { { "maxDamping", "50" } }, "50.000000" },
        { "setPlayblastNumIKMaxDamping", { { "maxDamping", "100.0001" } }, "50.000000" },
        { "setPlayblastNumIKMaxDamping", {}, "need a maxDamping parameter", false },
        { "setPlayblastNumIKRelTransTolerance", { { "relTransTolerance", "2.5e-1" } }, "0.250000" },
        { "setPlayblastNumIKRelTransTolerance", { { "relTransTolerance", "nan" } }, "0.250000" },
        { "setPlayblastNumIKRelTransTolerance", {}, "need a relTransTolerance parameter", false },
    });
    // The playblast settings are separate attributes. Each pair holds different numbers (40 and 1,
    // 0.5 and 50, 0.001 and 0.25), so a command that wrote to the wrong one of the two would show
    // here.
    const std::string manager = Manager();
    EXPECT_EQ(40, Value<int>(manager, "NumIKMaxIters"));
    EXPECT_EQ(0.5, Value<double>(manager, "NumIKMaxDamping"));
    // The exact comparison also proves that the tolerance keeps double precision: 0.001 passed
    // through a float would no longer be equal.
    EXPECT_EQ(0.001, Value<double>(manager, "NumIKRelTransTolerance"));
    EXPECT_EQ(1, Value<int>(manager, "PlayblastNumIKMaxIters"));
    EXPECT_EQ(50.0, Value<double>(manager, "PlayblastNumIKMaxDamping"));
    EXPECT_EQ(0.25, Value<double>(manager, "PlayblastNumIKRelTransTolerance"));
    // 150 and 100.0001 are refused with a Warning; NaN without one.
    EXPECT_EQ(2, m_Bus->CountReports("Damping factor is not valid"));
}

// Modes answer the mode written or -1; the ghost flag 1 when refused; the rest echo the value sent, whatever
// the command layer made of it.
TEST_F(SceneSolverCommandsTest, ModesAndEchoedSettings)
{
    const std::string manager = Manager();
    // Read before the table runs, because the mode 7 sent there is echoed but must leave this
    // value as it was.
    const int refPoseMode = command::Scene::GetRefPoseMode();
    // A sent mode of -1 answers -1 because it is refused, not because it is echoed; the two
    // reports counted below, for 3 and -1, tell the difference. Any of these keys in another case
    // counts as missing, as "numIKMode" shows. For the flags, "no" reads as true and "false" as
    // false. Nothing is selected here, so the joint and effector commands merely echo.
    RunSteps({
        { "setNumIKMode", { { "numikmode", "3" } }, "-1" },
        { "setNumIKMode", { { "numikmode", "-1" } }, "-1" },
        { "setNumIKMode", { { "numikmode", "0" } }, "0" },
        { "setNumIKMode", { { "numikmode", "serial" } }, "numikmode is not a valid integer", false },
        { "setNumIKMode", { { "numIKMode", "0" } }, "need a numikmode value", false },
        { "setPFIKMode", { { "pfikmode", "2" } }, "-1" },
        { "setPFIKMode", { { "pfikmode", "0" } }, "0" },
        { "setPFIKMode", {}, "need a pfikmode value", false },
        { "setPFIKGhostVis", { { "pfikGhostVis", "5" } }, "1" },
        { "setPFIKGhostVis", { { "pfikGhostVis", "0" } }, "0" },
        { "setPFIKGhostVis", {}, "need a pfikGhostVis value", false },
        { "setRefPoseMode", { { "refPoseMode", "7" } }, "7" },
        { "setRefPoseMode", {}, "need a refPoseMode parameter", false },
        { "setRefPoseVisibility", { { "visible", "no" } }, "true" },
        { "setRefPoseVisibility", { { "visible", "false" } }, "false" },
        { "setRefPoseVisibility", {}, "need a visible parameter", false },
        { "setPinningModeSelectedEffectors", { { "pinningMode", "2" } }, "2.00" },
        { "setPinningModeSelectedEffectors", { { "pinningMode", "x" } }, "pinningMode is not a valid integer", false },
        { "setPinningModeSelectedEffectors", {}, "need a pinningMode", false },
        { "setSelectedJointsAnatomicalType", { { "anatomicalType", "4" } }, "4" },
        { "setSelectedJointsAnatomicalType", {}, "need an anatomicalType parameter", false },
        { "setSelectedJointsSketchable", { { "sketchable", "no" } }, "true" },
        { "setSelectedJointsSketchable", {}, "need a sketchable parameter", false },
    });
    EXPECT_EQ(scene::NumIKMode(0), Value<scene::NumIKMode>(manager, "NumIKMode"));
    EXPECT_EQ(0, Value<int>(manager, "PFIKGhostVis"));
    EXPECT_EQ(refPoseMode, command::Scene::GetRefPoseMode());
    EXPECT_EQ(2, m_Bus->CountReports("NumIK mode is not valid"));
    // One report for the single pinning step whose number could be read; "x" and the missing key
    // fail without adding another.
    EXPECT_EQ(1, m_Bus->CountReports("No effectors currently selected"));
}

// The selection-wide commands answer "Done" whether or not they could act, and act on the selected joints and
// effectors.
TEST_F(SceneSolverCommandsTest, SelectionCommandsActOnTheSelection)
{
    const std::string elbow = J("LeftElbow");
    Select({ elbow });
    // Tip comes before zero on purpose: the 0 read later follows a stored 1, so it proves a write
    // and cannot be a leftover default.
    RunSteps({
        { "setSelectedJointsDownInfluenceToTip", {}, "Done" },
    });
    EXPECT_EQ(1, Value<int>(elbow, "DownInfluence"));
    RunSteps({ { "setSelectedJointsDownInfluenceToZero", {}, "Done" } });
    EXPECT_EQ(0, Value<int>(elbow, "DownInfluence"));
    RunSteps({ { "setSelectedJointsAndEffectorsUpInfluenceToFirstBranch", {}, "Done" } });
    EXPECT_EQ(1, Value<int>(elbow, "UpInfluence"));
    RunSteps({ { "setSelectedJointsAndEffectorsUpInfluenceToRoot", {}, "Done" } });
    // The expected counts belong to the imported skeleton: 1 up to the first branch, 4 up to the
    // root. Another character would need other numbers.
    EXPECT_EQ(4, Value<int>(elbow, "UpInfluence"));
    // The same two commands as in the echo test, now with a joint selected, so the values must
    // also reach its attributes.
    RunSteps({
        { "setSelectedJointsAnatomicalType", { { "anatomicalType", "7" } }, "7" },
        { "setSelectedJointsSketchable", { { "sketchable", "false" } }, "false" },
    });
    EXPECT_EQ(7, Value<int>(elbow, "AnatomicalType"));
    EXPECT_FALSE(Value<bool>(elbow, "Sketchable"));

    // An effector on the wrist, pinned in rotation, then snapped back after its joint moved away.
    Select({ J("LeftWrist") });
    // Attaching works on the selected joint, so the wrist must be selected first. The selection
    // then moves to the new effector, because pinning and snapping look for selected effectors.
    const std::string effector = command::Joint::AttachNumIKEffector().front();
    Select({ effector });
    RunSteps({ { "setPinningModeSelectedEffectors", { { "pinningMode", "2" } }, "2.00" } });
    // The answer "2.00" also comes back when no effector is selected, so only this reading shows
    // that the mode was set.
    EXPECT_EQ(2, command::Effector::GetPinningMode(effector));
    SetValue(elbow, "LocalTranslation", maths::Real3(0.3, 0.2, 0.0));
    // Cleared after the move, so that the single effectorsSnapped event counted below can come
    // from the snap alone.
    m_Bus->Clear();
    RunSteps({ { "snapSelectedNumIKEffectorsToJoint", {}, "Done" } });
    EXPECT_EQ(1, m_Bus->Count("effectorsSnapped"));

    // An empty selection must not fail the commands: each one still answers "Done".
    Select({});
    m_Bus->Clear();
    RunSteps({
        { "setSelectedJointsDownInfluenceToTip", {}, "Done" },
        { "setSelectedJointsDownInfluenceToZero", {}, "Done" },
        { "setSelectedJointsAndEffectorsUpInfluenceToFirstBranch", {}, "Done" },
        { "setSelectedJointsAndEffectorsUpInfluenceToRoot", {}, "Done" },
        { "snapSelectedNumIKEffectorsToJoint", {}, "Done" },
    });
    // Four reports for the five commands taken together, so this is not one report per command.
    EXPECT_EQ(4, static_cast<int>(m_Bus->Reports().size())) << testing::PrintToString(m_Bus->Reports());
}

// The OpenCL solve initialises on PoCL when a CPU device may serve.
TEST_F(SceneSolverCommandsTest, OpenCLModesOnACpuDevice)
{
    // Must come before the first mode command, which may set up the solver. The permission is
    // withdrawn at the end so that it does not carry over to later tests.
    test::AllowOpenCLOnTheCpu();
    // NumIK mode 2 and PFIK mode 1 are the ones that fall back to 1 and 0 in the next test. Here
    // they must be answered as sent.
    RunSteps({
        { "setNumIKMode", { { "numikmode", "2" } }, "2" },
        { "setPFIKMode", { { "pfikmode", "1" } }, "1" },
        { "setNumIKMode", { { "numikmode", "1" } }, "1" },
        { "setPFIKMode", { { "pfikmode", "0" } }, "0" },
    });
    // The solver is a singleton and stays initialised after the modes have moved on, so it can be
    // checked after the whole table.
    EXPECT_TRUE(numik::NumIKOpenCL::GetInstance()->IsInitialized());
    test::ForgetOpenCLOnTheCpu();
}

// Without any OpenCL platform the OpenCL modes fall back and answer the fall-back. The ICD loader reads its
// vendor list once per process: a fresh one.
TEST_F(SceneSolverCommandsTest, OpenCLModesFallBackWithoutAPlatform)
{
    // The "threadsafe" style runs the test again in a new process, fixture included, where a plain
    // fork would inherit a vendor list already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = test::MakeTempDir("no-opencl-vendors");
    // The block runs in the child, where failed expectations would not reach the parent, so the
    // results travel as text on stderr and are matched there. The platforms must be hidden before
    // the first mode command. Mode 2 is answered and stored as 1, and PFIK mode 1 is answered as
    // 0. Without the exit the block would return, which gtest counts as a failure.
    EXPECT_EXIT(
        {
            test::HideOpenCLPlatforms(empty);
            const std::string numik = Send("scene", "setNumIKMode", { { "numikmode", "2" } }).response;
            const std::string pfik = Send("scene", "setPFIKMode", { { "pfikmode", "1" } }).response;
            std::fprintf(stderr, "numik=%s pfik=%s stored=%d\n", numik.c_str(), pfik.c_str(),
                static_cast<int>(Value<scene::NumIKMode>(Manager(), "NumIKMode")));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "numik=1 pfik=0 stored=1");
}

using SceneSolverWithoutOneManagerTest = test::CommandHarness;

// No manager, or two: the numbers answer 0 and the modes -1, and the user is told.
TEST_F(SceneSolverWithoutOneManagerTest, SettingsAnswerZeroWithoutExactlyOneManager)
{
    // The order matters: nothing is removed between rounds, so the round with none has to come
    // before the round with two.
    for (int characters : { 0, 2 }) {
        SCOPED_TRACE(characters);
        for (int i = 0; i < characters; ++i) {
            ImportCharacter(i == 0 ? std::string() : "B_");
        }
        // Clearing in each round keeps the import's reports, and those of the round before, out of
        // the count.
        m_Bus->Clear();
        // Values such as 10 iterations and mode 0 are accepted when there is one manager, so the
        // answers 0 and -1 come from the number of managers and not from a range check.
        RunSteps({
            { "setNumIKMaxIters", { { "numikMaxIters", "10" } }, "0" },
            { "setNumIKMaxDamping", { { "numikMaxDamping", "10" } }, "0.000000" },
            { "setNumIKRelTransTolerance", { { "numIKRelTransTolerance", "1" } }, "0.000000" },
            { "setPlayblastNumIKMaxIters", { { "maxIterations", "10" } }, "0" },
            { "setPlayblastNumIKMaxDamping", { { "maxDamping", "10" } }, "0.000000" },
            { "setPlayblastNumIKRelTransTolerance", { { "relTransTolerance", "1" } }, "0.000000" },
            { "setNumIKMode", { { "numikmode", "1" } }, "-1" },
            { "setPFIKMode", { { "pfikmode", "0" } }, "-1" },
            { "setPFIKGhostVis", { { "pfikGhostVis", "0" } }, "1" },
        });
        // Nine steps, nine reports: each round must tell the user once per command on average, in
        // both cases.
        EXPECT_EQ(9, static_cast<int>(m_Bus->Reports().size())) << testing::PrintToString(m_Bus->Reports());
    }
}

} // namespace velk::jsonengine::solvercommandstest
