/*
 * Exercises the JSON commands for sketch settings, tool modes, pointer actions, selection and undo
 * by sending each one as text and checking both its reply and what it leaves in the scene. A step
 * lists the command, its parameters, the expected reply and whether it should succeed; afterwards
 * the tests read attributes, the selection, bus reports or recorded renderer calls. Replies alone
 * prove little here, because several commands succeed even when the value was refused. Each test
 * starts from a newly imported character and a cleared bus, and sets further starting state
 * directly through the command layer.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine::interaction_commands_test {

using test::json::RunSteps;
using test::json::Send;

// The sketch panel, the tool modes and the viewport's pointer commands, on the imported character.
class InteractionCommandsTest : public velk::test::LockedValues<velk::test::CommandHarness> {
protected:
    // The bus is cleared last, so that anything announced while the character is imported stays
    // out of the counts a test makes.
    void SetUp() override
    {
        CommandHarness::SetUp();
        m_Root = ImportCharacter();
        m_Bus->Clear();
    }

    // Looks up the settings node on each call and reads the attribute afresh, so it shows the
    // state after the latest command. V is the type to read as: a colour, a number, a switch or an
    // enumeration.
    template <typename V> V Sketch(const char* attribute) const
    {
        return Value<V>(command::Scene::GetDefaultSketchSettings(), attribute);
    }
    // V is the enumeration the attribute holds; the cast to int lets results be compared with the
    // plain numbers in the case table.
    template <typename V> int Tool(const char* attribute) const
    {
        return static_cast<int>(Value<V>(command::Scene::GetDefaultToolSettings(), attribute));
    }
    // Brush, manipulation mode and space written without the commands.
    void Tools(int brush, int mode, int space)
    {
        // The casts below check no range, so a caller must pass numbers that name real
        // enumerators.
        const std::string tool = command::Scene::GetDefaultToolSettings();
        SetValue(tool, "Brush", static_cast<velk::scene::Brush>(brush));
        SetValue(tool, "ManipulationMode", static_cast<velk::scene::ManipulationMode>(mode));
        SetValue(tool, "Space", static_cast<velk::scene::Space>(space));
    }

    // Uuid of the imported character's root, used both as the node to select and as the one whose
    // LocalTranslation is watched.
    std::string m_Root;
};

// The colour is read as r, g and b with alpha forced to 0.8; a missing component fails and changes nothing.
TEST_F(InteractionCommandsTest, SketchColorKeepsItsOwnAlpha)
{
    // An alpha of 1 is sent on purpose: reading back 0.8 shows that the sent value is ignored.
    RunSteps({
        { "setSketchColor", { { "r", "0.25" }, { "g", "0.5" }, { "b", "1" }, { "a", "1" } }, "true", true },
    });
    const velk::scene::Color set = Sketch<velk::scene::Color>("SketchColor");
    EXPECT_EQ(0.25, set.GetR());
    EXPECT_EQ(0.5, set.GetG());
    EXPECT_EQ(1.0, set.GetB());
    EXPECT_EQ(0.8, set.GetA());
    // Each step leaves out one component and sends the others as 0, so a handler that stored
    // components before finding the gap would change the colour. Two of the three carry r as 0,
    // yet r must still be 0.25 below.
    RunSteps({
        { "setSketchColor", { { "r", "0" }, { "g", "0" } }, "need a b component for color", false },
        { "setSketchColor", { { "r", "0" }, { "b", "0" } }, "need a g component for color", false },
        { "setSketchColor", { { "g", "0" }, { "b", "0" } }, "need a r component for color", false },
    });
    EXPECT_EQ(0.25, Sketch<velk::scene::Color>("SketchColor").GetR());
    EXPECT_EQ(0.8, Sketch<velk::scene::Color>("SketchColor").GetA());
}

// The sketch settings answer "true" whatever the command layer did with the value.
TEST_F(InteractionCommandsTest, SketchSettingsAnswerTrue)
{
    // A missing key or an unreadable mode fails, while a width of -1 or "wide" is answered "true"
    // and refused further down. The stored width therefore stays at 3.5, and the modes stay at
    // those set by the steps that succeeded.
    RunSteps({
        { "setSketchWidth", { { "width", "3.5" } }, "true", true },
        { "setSketchWidth", { { "width", "-1" } }, "true", true },
        { "setSketchWidth", { { "width", "wide" } }, "true", true },
        { "setSketchWidth", { { "size", "2" } }, "need a width for stroke", false },
        { "setSketchSketchingMode", { { "mode", "1" } }, "true", true },
        { "setSketchSketchingMode", { { "mode", "planar" } }, "mode is not a valid unsigned integer", false },
        { "setSketchSketchingMode", {}, "could not find mode", false },
        { "setSketchTrackingMode", { { "mode", "2" } }, "true", true },
        { "setSketchTrackingMode", { { "mode", "" } }, "mode is not a valid unsigned integer", false },
        { "setSketchTrackingMode", { { "trackingMode", "1" } }, "could not find mode", false },
    });
    EXPECT_EQ(3.5, Sketch<double>("SketchWidth"));
    EXPECT_EQ(velk::scene::SketchingMode::Planar, Sketch<velk::scene::SketchingMode>("SketchingMode"));
    EXPECT_EQ(velk::scene::TrackingMode::Readjust, Sketch<velk::scene::TrackingMode>("TrackingMode"));
    // One report for -1 and one for "wide"; the step with the wrong key fails before the width is
    // judged.
    EXPECT_EQ(2, m_Bus->CountReports("Given width is invalid."));
}

// The sketch toggles read a strict switch: only the exact text "true" turns an option on.
TEST_F(InteractionCommandsTest, SketchTogglesReadAStrictSwitch)
{
    // The parameter key differs between commands: the first five read "checked", the last two
    // "enable".
    struct Toggle {
        const char* command;
        const char* key;
        const char* attribute;
    };
    const std::vector<Toggle> toggles = {
        { "toggleAutoBranch", "checked", "AutoBranch" },
        { "toggleCameraNormal", "checked", "CameraNormal" },
        { "toggleRenormalization", "checked", "Renormalize" },
        { "toggleTwist", "checked", "Twist" },
        { "toggleWindow", "checked", "Window" },
        { "verboseSketch", "enable", "Verbose" },
        { "visualizeSketch", "enable", "Visual" },
    };
    for (const Toggle& toggle : toggles) {
        SCOPED_TRACE(toggle.command);
        // Kept in a local so that the pointer from c_str() stays valid during the RunSteps call
        // that uses it.
        const std::string missing = std::string("could not find ") + toggle.key;
        RunSteps({ { toggle.command, { { toggle.key, "true" } }, "true", true } });
        EXPECT_TRUE(Sketch<bool>(toggle.attribute));
        RunSteps({ { toggle.command, { { toggle.key, "True" } }, "true", true } });
        EXPECT_FALSE(Sketch<bool>(toggle.attribute));
        // Switched on again first, otherwise the "1" step would find the option already off and
        // prove nothing.
        RunSteps({ { toggle.command, { { toggle.key, "true" } }, "true", true } });
        RunSteps({ { toggle.command, { { toggle.key, "1" } }, "true", true } });
        EXPECT_FALSE(Sketch<bool>(toggle.attribute));
        // The option is off at this point, so a handler that accepted "true" under the wrong key
        // would turn it on and be caught.
        RunSteps({ { toggle.command, { { "value", "true" } }, missing.c_str(), false } });
        EXPECT_FALSE(Sketch<bool>(toggle.attribute));
    }
}

// The mode and space commands answer the value in force with two decimals, the brush cycle the brush as an
// integer; each cycle wraps, and the mode steps are refused for brushes that take no mode.
TEST_F(InteractionCommandsTest, ToolModesAnswerTheValueInForce)
{
    // Starting state, one step, then the expected state. All three settings are listed even if the
    // command concerns just one, so a change to a neighbouring setting is caught too.
    struct Case {
        int brush, mode, space;
        test::json::Step step;
        int brushAfter, modeAfter, spaceAfter;
    };
    // The rows sit on the edges of each cycle: brush 8 steps on to 0 and 0 back to 8, modes wrap
    // between 6 and 0 under brush 1, and spaces between 4 and 0. Under brush 0 the mode stays 7
    // whether it is stepped or set. A refused number still succeeds and answers the old value, as
    // with mode -1 answering "2.00" and space 5 answering "1.00", whereas unreadable text or a
    // missing key fails.
    const std::vector<Case> cases = {
        { 8, 7, 0, { "switchToNextBrush", {}, "0", true }, 0, 7, 0 },
        { 0, 7, 0, { "switchToPreviousBrush", { { "brush", "3" } }, "8", true }, 8, 7, 0 },
        { 1, 6, 0, { "switchToNextManipulationMode", {}, "0.00", true }, 1, 0, 0 },
        { 1, 0, 0, { "switchToPreviousManipulationMode", {}, "6.00", true }, 1, 6, 0 },
        { 0, 7, 0, { "switchToNextManipulationMode", {}, "7.00", true }, 0, 7, 0 },
        { 0, 7, 4, { "switchToNextManipulationSpace", {}, "0.00", true }, 0, 7, 0 },
        { 0, 7, 0, { "switchToPreviousManipulationSpace", {}, "4.00", true }, 0, 7, 4 },
        { 0, 7, 0, { "setManipulationMode", { { "mode", "3" } }, "7.00", true }, 0, 7, 0 },
        { 1, 0, 0, { "setManipulationMode", { { "mode", "3" } }, "3.00", true }, 1, 3, 0 },
        { 1, 2, 0, { "setManipulationMode", { { "mode", "-1" } }, "2.00", true }, 1, 2, 0 },
        { 1, 2, 0, { "setManipulationMode", { { "mode", "x" } }, "mode is not a valid integer", false }, 1, 2, 0 },
        { 1, 2, 0, { "setManipulationMode", { { "manipulationMode", "3" } }, "need a mode value", false }, 1, 2, 0 },
        { 0, 7, 1, { "setManipulationSpace", { { "space", "2" } }, "2.00", true }, 0, 7, 2 },
        { 0, 7, 1, { "setManipulationSpace", { { "space", "5" } }, "1.00", true }, 0, 7, 1 },
        { 0, 7, 1, { "setManipulationSpace", { { "manipulationSpace", "2" } }, "need a space value", false }, 0, 7, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step.command) + " from brush " + std::to_string(c.brush));
        // Rewrites all three settings for every row, so no row depends on what the previous one
        // left.
        Tools(c.brush, c.mode, c.space);
        RunSteps({ c.step });
        EXPECT_EQ(c.brushAfter, Tool<velk::scene::Brush>("Brush"));
        EXPECT_EQ(c.modeAfter, Tool<velk::scene::ManipulationMode>("ManipulationMode"));
        EXPECT_EQ(c.spaceAfter, Tool<velk::scene::Space>("Space"));
    }
}

// The gizmo handle under the pointer, as the renderer reports it, becomes the manipulation mode of a
// translating or rotating brush.
TEST_F(InteractionCommandsTest, GizmoHoverSetsTheModeFromTheRenderersCodes)
{
    Tools(1, 0, 0);
    // The renderer is primed with two codes: brush 1 is expected to take the first, 4, and brush 2
    // the second, 2.
    m_Renderer->SetGizmoAnswer(4, 2);
    m_Renderer->ClearCalls();
    RunSteps({ { "updateManipulationMode", { { "mouseX", "10.5" }, { "mouseY", "20" } }, "Done", true } });
    EXPECT_EQ(4, Tool<velk::scene::ManipulationMode>("ManipulationMode"));
    EXPECT_EQ(std::vector<std::string> { "GetManipulationMode(10.5,20)" }, m_Renderer->CallsTo("GetManipulationMode"));
    // The mode goes back to 0 along with the new brush, so the 2 read below can only come from
    // this hover.
    Tools(2, 0, 0);
    RunSteps({ { "updateManipulationMode", { { "mouseX", "1" }, { "mouseY", "1" } }, "Done", true } });
    EXPECT_EQ(2, Tool<velk::scene::ManipulationMode>("ManipulationMode"));
    // Both incomplete requests must fail before the renderer is asked, so its call list has to
    // stay empty.
    m_Renderer->ClearCalls();
    RunSteps({
        { "updateManipulationMode", { { "mouseY", "1" } }, "need a mouseX value", false },
        { "updateManipulationMode", { { "mouseX", "1" } }, "need a mouseY value", false },
    });
    EXPECT_TRUE(m_Renderer->CallsTo("GetManipulationMode").empty());
}

// A screen drag moves the selection and answers the last selected node; with nothing selected it answers the
// empty text, and a delta that is not a number moves nothing.
TEST_F(InteractionCommandsTest, TranslateSelectedNodesAnswersTheLastSelectedNode)
{
    // Runs before anything is selected, which is the case that gives the empty reply.
    RunSteps({ { "translateSelectedNodes", { { "deltaX", "4" }, { "deltaY", "2" } }, "", true } });
    command::Scene::SelectByUuids({ m_Root }, true, false);
    const maths::Real3 before = Value<maths::Real3>(m_Root, "LocalTranslation");
    // The reply is the same as for a real move, so only comparing the translation shows that "nan"
    // was dropped.
    RunSteps({ { "translateSelectedNodes", { { "deltaX", "nan" }, { "deltaY", "2" } }, m_Root.c_str(), true } });
    EXPECT_EQ(before, Value<maths::Real3>(m_Root, "LocalTranslation"));
    RunSteps({ { "translateSelectedNodes", { { "deltaX", "4" }, { "deltaY", "2" } }, m_Root.c_str(), true } });
    const maths::Real3 after = Value<maths::Real3>(m_Root, "LocalTranslation");
    // Checks that the node moved, not how far or in which direction.
    EXPECT_GT((after - before).Length(), 1e-6);
    // An infinite coordinate would pass the length check above, so finiteness is tested
    // separately.
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    RunSteps({
        { "translateSelectedNodes", { { "deltaY", "2" } }, "need a deltaX value", false },
        { "translateSelectedNodes", { { "deltaX", "2" } }, "need a deltaY value", false },
    });
    EXPECT_EQ(after, Value<maths::Real3>(m_Root, "LocalTranslation"));
}

// A rectangle started with 0 adds to the selection; any other number clears it first. The reply is empty.
TEST_F(InteractionCommandsTest, RectangleSelectionStartKeepsOrClearsTheSelection)
{
    command::Scene::SelectByUuids({ m_Root }, true, false);
    RunSteps({ { "startSelectByRect", { { "eraseGroup", "0" } }, "", true } });
    EXPECT_EQ(std::vector<std::string> { m_Root }, command::Scene::GetSelectedNodes(0));
    // Unreadable text and a missing key must fail before the selection is touched; the root is
    // still selected afterwards.
    RunSteps({
        { "startSelectByRect", { { "eraseGroup", "yes" } }, "eraseGroup is not a valid integer", false },
        { "startSelectByRect", {}, "need a eraseGroup value", false },
    });
    EXPECT_EQ(std::vector<std::string> { m_Root }, command::Scene::GetSelectedNodes(0));
    // A negative number clears as well, so the rule is "not 0" rather than "equal to 1".
    RunSteps({ { "startSelectByRect", { { "eraseGroup", "-2" } }, "", true } });
    EXPECT_TRUE(command::Scene::GetSelectedNodes(0).empty());
    // Both toggles run with nothing selected and still answer "Done"; the stray x parameter does
    // no harm.
    RunSteps({
        { "toggleRootSelectionGroup", { { "x", "1" } }, "Done", true },
        { "toggleSelectionGroup", {}, "Done", true },
    });
}

// Both coordinates must be present and read as integers before the renderer is called at all, so
// three bad requests leave its call list empty. For the valid point only the reply is checked.
TEST_F(InteractionCommandsTest, StartSketchReadsThePoint)
{
    m_Renderer->ClearCalls();
    RunSteps({
        { "startSketch", { { "y", "20" } }, "could not find x", false },
        { "startSketch", { { "x", "10" } }, "could not find y", false },
        { "startSketch", { { "x", "ten" }, { "y", "20" } }, "x is not a valid integer", false },
    });
    EXPECT_TRUE(m_Renderer->Calls().empty());
    RunSteps({ { "startSketch", { { "x", "10" }, { "y", "20" } }, "true", true } });
}

// Undo answers "Undone" for a version stepped back, and fails "Unable to undo" when there is none.
TEST_F(InteractionCommandsTest, UndoStepsBackOrFails)
{
    // The import done in SetUp leaves no version to step back to, so the first undo fails.
    RunSteps({ { "undo", {}, "Unable to undo", false } });
    const maths::Real3 before = Value<maths::Real3>(m_Root, "LocalTranslation");
    SetValue(m_Root, "LocalTranslation", maths::Real3(1.0, 2.0, 3.0));
    // The direct write becomes undoable once a version is made; the rest of the test relies on
    // that, hence the assertion that stops it.
    ASSERT_TRUE(command::Scene::CreateVersion());
    m_Bus->Clear();
    // One version exists, and although "steps" asks for 2 the command succeeds with a single
    // "sceneUndone". The next undo then finds nothing left.
    RunSteps({ { "undo", { { "steps", "2" } }, "Undone", true } });
    EXPECT_EQ(before, Value<maths::Real3>(m_Root, "LocalTranslation"));
    EXPECT_EQ(1, m_Bus->Count("sceneUndone"));
    RunSteps({ { "undo", {}, "Unable to undo", false } });
}

} // namespace velk::jsonengine::interaction_commands_test
