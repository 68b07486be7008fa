/*
 * Calls made from QML on currentScene are checked here at several depths: the command text that
 * goes out, the settings node that changes, and the renderer or signal bus that hears of it. The
 * long table of setters looks at the text alone; the next test runs a few of the same setters and
 * reads the stored values back. Other calls pass the command layer by and are judged by their
 * effect on the renderer, on a request flag or on the stored mouse position. The flag and the
 * position outlive a test, so their tests reset them at the end.
 */
#include "jsengine/SceneCallFixture.h"

#include "command/PlayblastRequest.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Vec2.h"
#include "scene/Color.h"

namespace velk::test {

namespace scene_display_test {

using SceneDisplayTest = SceneCallFixture;

TEST_F(SceneDisplayTest, SettersSendTheirCommandWithTheirKeys)
{
    // In the expected text the keys stand in alphabetical order, not in the order of the
    // arguments, and each pair is followed by a space. setAmbientColor(0.25, 0.5, 1) thus becomes
    // b:1 g:0.5 r:0.25, and setCopyPastable puts attName ahead of nodeType although the type comes
    // first in the call. Small numbers switch to exponent form, as 0.00005 becomes 5e-05. A
    // command without keys is its name and one space.
    ExpectSends({
        { "currentScene.setGridVisibility(false)", "scene.setGridVisibility visible:false " },
        { "currentScene.setJointsVisibility(true)", "scene.setJointsVisibility visible:true " },
        { "currentScene.setMeshesVisibility(false)", "scene.setMeshesVisibility visible:false " },
        { "currentScene.setWireframeVisibility(true)", "scene.setWireframeVisibility visible:true " },
        { "currentScene.setShadowsVisibility(false)", "scene.setShadowsVisibility visible:false " },
        { "currentScene.setSkinWeightsVisibility(true)", "scene.setSkinWeightsVisibility visible:true " },
        { "currentScene.setEffectorsVisibility(false)", "scene.setEffectorsVisibility visible:false " },
        { "currentScene.setLightsVisibility(false)", "scene.setLightsVisibility visible:false " },
        { "currentScene.setGroundVisibility(false)", "scene.setGroundVisibility visible:false " },
        { "currentScene.setEffTripodsVisibility(true)", "scene.setEffTripodsVisibility visible:true " },
        { "currentScene.setTexturesVisibility(false)", "scene.setTexturesVisibility visible:false " },
        { "currentScene.setFlashlightVisibility(true)", "scene.setFlashlightVisibility visible:true " },
        { "currentScene.setTrajectoryVisibility(true)", "scene.setTrajectoryVisibility visible:true " },
        { "currentScene.setAmbientColor(0.25, 0.5, 1)", "scene.setAmbientColor b:1 g:0.5 r:0.25 " },
        { "currentScene.setBackgroundColorUp(1, 0.5, 0)", "scene.setBackgroundUpColor b:0 g:0.5 r:1 " },
        { "currentScene.setBackgroundColorDown(0.1, 0.2, 0.3)", "scene.setBackgroundDownColor b:0.3 g:0.2 r:0.1 " },
        { "currentScene.setJointsSize(2.5)", "scene.setJointsSize jointsSize:2.5 " },
        { "currentScene.setGizmosSize(1.25)", "scene.setGizmosSize gizmosSize:1.25 " },
        { "currentScene.setGizmosSensitivity(0.00005)", "scene.setGizmosSensitivity gizmosSensitivity:5e-05 " },
        { "currentScene.setCopyPastable('Joint', 'LocalRotation', false)",
            "scene.setCopyPastable attName:LocalRotation copyPastable:false nodeType:Joint " },
        { "currentScene.setSceneMode(1)", "scene.setSceneMode sceneMode:1 " },
        { "currentScene.whiteBackground(true)", "scene.whiteBackground checked:true " },
        { "currentScene.showTrajectories(true)", "scene.showTrajectories checked:true " },
        { "currentScene.createTrails()", "scene.createTrails " },
        { "currentScene.setGhostsVisibility(true)", "scene.setGhostsVisibility visibility:true " },
        { "currentScene.setGhostsViewMode(1)", "scene.setGhostsViewMode ghostsMode:1 " },
        { "currentScene.setGhostsStartFrame(12)", "scene.setGhostsStartFrame startFrame:12 " },
        { "currentScene.setGhostsEndFrame(48.5)", "scene.setGhostsEndFrame endFrame:48.5 " },
        { "currentScene.setGhostsSnapping(2)", "scene.setGhostsSnapping snapping:2 " },
        { "currentScene.setGhostsIntensity(0.75)", "scene.setGhostsIntensity intensity:0.75 " },
        { "currentScene.setGhostsPrecedingStartColor(0.2, 0.4, 0.6, 0.35)",
            "scene.setGhostsPrecedingStartColor a:0.35 b:0.6 g:0.4 r:0.2 " },
        { "currentScene.setGhostsPrecedingEndColor(1, 0, 0, 1)", "scene.setGhostsPrecedingEndColor a:1 b:0 g:0 r:1 " },
        { "currentScene.setGhostsFollowingStartColor(0, 1, 0, 0.5)",
            "scene.setGhostsFollowingStartColor a:0.5 b:0 g:1 r:0 " },
        { "currentScene.setGhostsFollowingEndColor(0, 0, 1, 0.25)",
            "scene.setGhostsFollowingEndColor a:0.25 b:1 g:0 r:0 " },
        { "currentScene.updateSceneGhosts()", "scene.updateSceneGhosts " },
    });
}

TEST_F(SceneDisplayTest, SettersReachTheSettingsNodes)
{
    // Display and ghost values live in two separate nodes, so each read below has to name the
    // right one.
    const std::string display = command::Scene::GetDefaultDisplaySettings();
    const std::string ghosts = command::Scene::GetDefaultGhostsSettings();
    Qml("currentScene.setGridVisibility(false)");
    EXPECT_FALSE(Value<bool>(display, "GridVisibility"));
    Qml("currentScene.setBackgroundColorUp(1, 0.5, 0)");
    // The attribute is spelt differently from its setter, and the call with three arguments stores
    // an alpha of 1. The ghost colours take four arguments and keep the alpha they are given, 0.35
    // below.
    EXPECT_EQ(Value<scene::Color>(display, "BckgUpColor"), scene::Color(1.0, 0.5, 0.0, 1.0));
    Qml("currentScene.setGhostsPrecedingStartColor(0.2, 0.4, 0.6, 0.35)");
    EXPECT_EQ(Value<scene::Color>(ghosts, "PrecedingStartColor"), scene::Color(0.2, 0.4, 0.6, 0.35));
    Qml("currentScene.setGhostsIntensity(0.75)");
    EXPECT_DOUBLE_EQ(Value<double>(ghosts, "Intensity"), 0.75);
    Qml("currentScene.setGhostsEndFrame(20); currentScene.setGhostsStartFrame(5); currentScene.setGhostsSnapping(5)");
    // The frames and the snapping are read through the bridge's own getters instead of the node,
    // which covers the way back to QML too.
    EXPECT_DOUBLE_EQ(Qml("currentScene.getGhostsStartFrame()").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(Qml("currentScene.getGhostsEndFrame()").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(Qml("currentScene.getGhostsSnapping()").toDouble(), 5.0);
}

TEST_F(SceneDisplayTest, ShowTrajectoriesReachesNoCommandAndChangesNothing)
{
    const std::string display = command::Scene::GetDefaultDisplaySettings();
    const bool before = Value<bool>(display, "TrajectoryVisibility");
    Qml("currentScene.showTrajectories(!" + QString::fromLatin1(before ? "false" : "true") + ")");
    EXPECT_EQ(Value<bool>(display, "TrajectoryVisibility"), before);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(SceneDisplayTest, RendererCallsReachTheRendererAndRedraw)
{
    // rendererCall is the full text the renderer records, left empty when a case makes no claim
    // about the renderer. signalsHeard is compared as a whole list, so an extra signal or another
    // order fails as well.
    struct Case {
        const char* call;
        std::string rendererCall;
        std::vector<std::string> signalsHeard;
    };
    // The default camera is part of the text expected from FrameJoints, so it has to be known
    // before the table is built.
    const std::string camera = command::Scene::GetDefaultCamera();
    const Case cases[] = {
        { "currentScene.takeScreenShot()", "RequestScreenshot()", { "glViewportChanged" } },
        { "currentScene.rendererTrigger1()", "Trigger1()", { "glViewportChanged" } },
        { "currentScene.rendererTrigger2()", "Trigger2()", { "glViewportChanged" } },
        { "currentScene.rendererTrigger3()", "Trigger3()", { "startGLViewportTimer", "glViewportChanged" } },
        { "currentScene.rendererTrigger4()", "Trigger4()", { "glViewportChanged" } },
        { "currentScene.rendererFrameJoints()", "FrameJoints(" + camera + ")", { "glViewportChanged" } },
        { "currentScene.rendererFrameKeys()", "FrameKeys()", { "glViewportChanged" } },
        { "currentScene.forceRedraw()", "", { "glViewportChanged" } },
    };
    for (const Case& c : cases) {
        // Both records are emptied for each case; otherwise the redraw signals of earlier rows
        // would pile up and the list comparison below would fail.
        m_Renderer->ClearCalls();
        m_Bus->Clear();
        EXPECT_TRUE(SentBy(QString::fromLatin1(c.call)).isEmpty()) << c.call;
        // The name is what stands before the bracket, so "FrameKeys()" gives "FrameKeys". For
        // forceRedraw the text is empty, find returns npos, substr yields an empty string and the
        // renderer check is left out.
        const std::string name = c.rendererCall.substr(0, c.rendererCall.find('('));
        if (!name.empty()) {
            EXPECT_EQ(m_Renderer->CallsTo(name), std::vector<std::string> { c.rendererCall }) << c.call;
        }
        EXPECT_EQ(m_Bus->Signals(), c.signalsHeard) << c.call;
    }
    // The request comes from the first case and still stands after seven more rounds of
    // ClearCalls, so clearing drops the record of calls but not the request itself.
    EXPECT_TRUE(m_Renderer->IsScreenshotRequested());
}

TEST_F(SceneDisplayTest, OutputPlayblastRaisesTheRequestOnlyAndOnce)
{
    // The flag is global, so it is lowered first; a value left by an earlier test would make the
    // first expectation pass by itself.
    command::gPlayblastRequested = false;
    m_Renderer->ClearCalls();
    Qml("currentScene.outputPlayblast()");
    EXPECT_TRUE(command::gPlayblastRequested.load());
    // A second call while the request is still pending leaves the flag raised, so the call sets it
    // and does not toggle it.
    Qml("currentScene.outputPlayblast()");
    EXPECT_TRUE(command::gPlayblastRequested.load());
    EXPECT_TRUE(m_Bus->Signals().empty());
    // No renderer call and no signal: the bridge only raises the flag, and acting on it is left to
    // whoever reads it.
    EXPECT_TRUE(m_Renderer->Calls().empty());
    command::gPlayblastRequested = false;
}

TEST_F(SceneDisplayTest, UpdateMousePosStoresThePositionWithoutSignal)
{
    // The position is static state of SceneImpl, so the old one is kept here and put back by the
    // last line.
    const maths::Vec2 before = command::SceneImpl::GetMousePosition();
    Qml("currentScene.updateMousePos(10, 100.5)");
    const maths::Vec2 position = command::SceneImpl::GetMousePosition();
    // Both numbers have an exact binary form, and the half in 100.5 shows that the position is not
    // cut to whole pixels.
    EXPECT_DOUBLE_EQ(position.x, 10.0);
    EXPECT_DOUBLE_EQ(position.y, 100.5);
    EXPECT_TRUE(m_Bus->Signals().empty());
    command::SceneImpl::SetMousePosition(before);
}

} // namespace scene_display_test

} // namespace velk::test
