/*
 * Checks the tool settings of the scene: brush, manipulation mode, space, scene mode and
 * copy-paste attributes, along with flags passed to the renderer. The fixture writes starting
 * values straight into the tool settings node, the test calls a public Scene function, and the
 * fixture reads the node back. Return value, stored value, reports and signals are compared
 * separately, because the setters differ in what they return and emit when they refuse.
 */
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velk::command::toolmodestest {

// Gives the tests access to the stored enumerations as plain integers, without passing through the
// setters under test.
class ToolModesTest : public test::CommandHarness {
protected:
    // V must be the enumeration type the attribute is stored as, and the cast to int happens
    // inside the query so that the tests can compare with numbers.
    template <typename V> static int Tool(const char* attribute)
    {
        return CommandRunner::Query([attribute] {
            return static_cast<int>(attributes::Read<V>(SceneImpl::GetDefaultToolSettings(), attribute, V {}));
        });
    }
    static int Brush() { return Tool<scene::Brush>("Brush"); }
    static int Mode() { return Tool<scene::ManipulationMode>("ManipulationMode"); }
    static int Space() { return Tool<scene::Space>("Space"); }

    // This bypasses the checks in the Scene setters, so a test can start from a state they refuse,
    // such as manipulation mode 7.
    template <typename V> static void SetTool(const char* attribute, int value)
    {
        CommandRunner::Query([attribute, value] {
            return attributes::Write<V>(SceneImpl::GetDefaultToolSettings(), attribute, static_cast<V>(value));
        });
    }

    std::string Trail()
    {
        return CommandRunner::Query([this] { return m_Graph->CreateNode(scene::NodeTypes::Trail, "trail"); });
    }

    // The query runs to its end before returning, so capturing the node name by reference is
    // sound.
    static bool Visible(const std::string& node)
    {
        return CommandRunner::Query([&node] { return attributes::Read<bool>(node, "Visible", false); });
    }
};

TEST_F(ToolModesTest, SetBrushWritesTheBrushModeAndTrails)
{
    const std::string trail = Trail();
    // Starting from brush 0 makes the following call a real change; setting the brush already in
    // effect would leave the mode alone.
    SetTool<scene::Brush>("Brush", 0);
    m_Bus->Clear();

    // Choosing a brush also chooses its mode: brush 2 gives mode 1, brush 8 gives mode 7 and brush
    // 1 gives mode 0. Of the brushes tried here, 8 is the one that shows the trail.
    EXPECT_EQ(Scene::SetBrush(2), 2);
    EXPECT_EQ(Mode(), 1);
    EXPECT_FALSE(Visible(trail));
    EXPECT_EQ(m_Bus->Count("sceneBrushChanged"), 1);

    EXPECT_EQ(Scene::SetBrush(8), 8);
    EXPECT_EQ(Mode(), 7);
    EXPECT_TRUE(Visible(trail));

    EXPECT_EQ(Scene::SetBrush(1), 1);
    EXPECT_EQ(Mode(), 0);
}

TEST_F(ToolModesTest, SetBrushRefusesAndKeepsTheBrushInEffect)
{
    SetTool<scene::Brush>("Brush", 2);
    SetTool<scene::ManipulationMode>("ManipulationMode", 3);
    m_Bus->Clear();

    // An invalid brush returns -1 and not the brush in effect, unlike the mode and space setters,
    // which return the stored value on refusal.
    EXPECT_EQ(Scene::SetBrush(9), -1);
    EXPECT_EQ(m_Bus->CountReports("Brush is not valid"), 1);
    EXPECT_EQ(Scene::SetBrush(2), 2);
    // A newly chosen brush 2 would set mode 1, so the surviving 3 shows that repeating the brush
    // has no side effect.
    EXPECT_EQ(Mode(), 3);
    EXPECT_EQ(Brush(), 2);
    EXPECT_EQ(m_Bus->Count("sceneBrushChanged"), 0);
}

// The three cycles: a step from a start value gives a result and the value then stored.
TEST_F(ToolModesTest, BrushModeAndSpaceCycles)
{
    struct Case {
        const char* name;
        int brush;
        int mode;
        int space;
        // A std::function is needed because the rows mix addresses of Scene functions with lambdas
        // that pass an argument.
        std::function<int()> step;
        int result;
        int brushAfter;
        int modeAfter;
        int spaceAfter;
        const char* report;
    };
    // Brushes cycle through 0 to 8, modes through 0 to 6 and spaces through 0 to 4. Mode 7 lies
    // outside its cycle: stepping on from it gives 1, stepping back gives 6, and the setter
    // refuses it. Switching brushes by cycle leaves the mode alone, so going from brush 1 to 2
    // keeps mode 0, where SetBrush would store 1. Brush 0 refuses a mode step and returns the
    // unchanged 7.
    const std::vector<Case> cases = {
        { "next brush wraps", 8, 7, 0, &Scene::SwitchToNextBrush, 0, 0, 7, 0, nullptr },
        { "previous brush wraps", 0, 7, 0, &Scene::SwitchToPreviousBrush, 8, 8, 7, 0, nullptr },
        { "next brush keeps the mode", 1, 0, 0, &Scene::SwitchToNextBrush, 2, 2, 0, 0, nullptr },
        { "next mode wraps", 1, 6, 0, &Scene::SwitchToNextManipulationMode, 0, 1, 0, 0, nullptr },
        { "previous mode wraps", 1, 0, 0, &Scene::SwitchToPreviousManipulationMode, 6, 1, 6, 0, nullptr },
        { "next mode from none", 2, 7, 0, &Scene::SwitchToNextManipulationMode, 1, 2, 1, 0, nullptr },
        { "previous mode from none", 4, 7, 0, &Scene::SwitchToPreviousManipulationMode, 6, 4, 6, 0, nullptr },
        { "mode refused for selection", 0, 7, 0, &Scene::SwitchToNextManipulationMode, 7, 0, 7, 0,
            "Changing mode for this brush is currently not supported" },
        { "next space wraps", 0, 7, 4, &Scene::SwitchToNextManipulationSpace, 0, 0, 7, 0, nullptr },
        { "previous space wraps", 0, 7, 0, &Scene::SwitchToPreviousManipulationSpace, 4, 0, 7, 4, nullptr },
        { "mode 7 refused", 7, 2, 0, [] { return Scene::SetManipulationMode(7); }, 2, 7, 2, 0,
            "Manipulation mode value is not valid" },
        { "space 5 refused", 0, 7, 3, [] { return Scene::SetManipulationSpace(5); }, 3, 0, 7, 3,
            "Manipulation space value is not valid" },
        { "same space", 0, 7, 4, [] { return Scene::SetManipulationSpace(4); }, 4, 0, 7, 4, nullptr },
    };
    for (const Case& c : cases) {
        SetTool<scene::Brush>("Brush", c.brush);
        SetTool<scene::ManipulationMode>("ManipulationMode", c.mode);
        SetTool<scene::Space>("Space", c.space);
        m_Bus->Clear();
        EXPECT_EQ(c.step(), c.result) << c.name;
        EXPECT_EQ(Brush(), c.brushAfter) << c.name;
        EXPECT_EQ(Mode(), c.modeAfter) << c.name;
        EXPECT_EQ(Space(), c.spaceAfter) << c.name;
        // Rows that expect no report look for the word valid, which both value refusals contain.
        EXPECT_EQ(m_Bus->CountReports(c.report != nullptr ? c.report : "valid"), c.report != nullptr ? 1 : 0) << c.name;
        // A refused or repeated space emits nothing, in contrast to the timeline setters, which
        // signal a refusal.
        EXPECT_EQ(m_Bus->Count("sceneManipulationSpaceChanged"), c.spaceAfter != c.space ? 1 : 0) << c.name;
    }
}

TEST_F(ToolModesTest, SceneModeChangesOnlyToAValidOtherMode)
{
    // The starting mode is read and not assumed. The expression 1 - start below relies on it being
    // 0 or 1, as the arithmetic is unsigned.
    const unsigned start = static_cast<unsigned>(Scene::GetSceneMode());
    m_Bus->Clear();
    EXPECT_EQ(Scene::SetSceneMode(2), start);
    EXPECT_EQ(Scene::SetSceneMode(start), start);
    EXPECT_EQ(m_Bus->Count("sceneModeChanged"), 0);
    // An invalid scene mode is ignored without a report; the caller can tell only from the
    // returned mode.
    EXPECT_TRUE(m_Bus->Reports().empty());
    EXPECT_EQ(Scene::SetSceneMode(1 - start), 1 - start);
    EXPECT_EQ(m_Bus->Count("sceneModeChanged"), 1);
    EXPECT_EQ(Scene::GetSceneMode(), static_cast<int>(1 - start));
}

TEST_F(ToolModesTest, CopyPastableAddsAndRemovesOnceAndSignalsOnlyChanges)
{
    m_Bus->Clear();
    EXPECT_TRUE(Scene::SetCopyPastable("Joint", "Custom", true));
    EXPECT_TRUE(Scene::SetCopyPastable("Joint", "Custom", true));
    // The signal counts run on through the test without a clear, so one is expected here and two
    // after the removal.
    EXPECT_EQ(m_Bus->Count("sceneCopyPasteSettingsChanged"), 1);
    EXPECT_TRUE(CommandRunner::Query([] { return SceneImpl::IsCopyPastable("Joint", "Custom"); }));
    EXPECT_FALSE(Scene::SetCopyPastable("Joint", "Custom", false));
    EXPECT_FALSE(Scene::SetCopyPastable("Joint", "Custom", false));
    EXPECT_EQ(m_Bus->Count("sceneCopyPasteSettingsChanged"), 2);
    EXPECT_FALSE(CommandRunner::Query([] { return SceneImpl::IsCopyPastable("Joint", "Custom"); }));
}

TEST_F(ToolModesTest, GizmoUnderTheMouseSetsTheModeOfTranslatingAndRotatingBrushes)
{
    struct Case {
        int brush;
        int translation;
        int rotation;
        int modeAfter;
        bool reported;
    };
    // Brushes 1 and 7 take the translation answer, brushes 2 and 4 the rotation answer. The two
    // answers differ in each row, so using the wrong one shows. An answer of 7 ends in mode 0, and
    // brush 3 ignores both answers and reports instead.
    const std::vector<Case> cases = {
        { 1, 4, 2, 4, false },
        { 7, 7, 2, 0, false },
        { 2, 4, 3, 3, false },
        { 4, 4, 7, 0, false },
        { 3, 4, 3, 0, true },
    };
    for (const Case& c : cases) {
        SetTool<scene::Brush>("Brush", c.brush);
        SetTool<scene::ManipulationMode>("ManipulationMode", 0);
        m_Renderer->SetGizmoAnswer(c.translation, c.rotation);
        m_Bus->Clear();
        Scene::UpdateManipulationMode(10.0, 20.0);
        EXPECT_EQ(Mode(), c.modeAfter) << c.brush;
        EXPECT_EQ(m_Bus->CountReports("Scale brush not implemented yet."), c.reported ? 1 : 0) << c.brush;
        // The viewport signal is expected once for each brush, including the one that only
        // reports.
        EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1) << c.brush;
    }
}

TEST_F(ToolModesTest, FlagsAndRequestsReachTheRenderer)
{
    Scene::SetManipulating(true);
    EXPECT_TRUE(m_Renderer->IsManipulating());
    Scene::TakeScreenShot();
    EXPECT_TRUE(m_Renderer->IsScreenshotRequested());
    m_Bus->Clear();
    // The false result does not mean the request was dropped: the renderer still receives it and
    // the viewport is signalled.
    EXPECT_FALSE(Scene::UpdateSceneGhosts(true));
    EXPECT_EQ(m_Renderer->CallsTo("RequestGhostsUpdate").size(), 1U);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);

    Scene::SetHovering(false);
    EXPECT_FALSE(Scene::GetHovering());
    Scene::SetHovering(true);
    Scene::UpdateMousePosition(12.0, 34.0);
    EXPECT_EQ(SceneImpl::GetMousePosition().x, 12.0);
    EXPECT_EQ(SceneImpl::GetMousePosition().y, 34.0);

    Scene::SetDefaultSelectedNodesLeader("not-a-node");
    // The signal is emitted even for a string that was not obtained from the scene, so listeners
    // cannot take it as proof of an existing leader.
    EXPECT_EQ(m_Bus->Count("sceneSelectedNodesLeaderChanged"), 1);
}

} // namespace velk::command::toolmodestest
