/*
 * Checks the sketching, curve edit and mirror calls of currentScene, first as the command text
 * sent and the script type returned, then as values and stored settings. Calls go in through Qml
 * or SentBy, and settings are read back from the default sketch settings through
 * CommandRunner::Query. The later tests cover what the table cannot show: answers that stay fixed
 * when nothing is drawn, a refused width that leaves the old one in place, and curve edit results
 * given as numbers.
 */
#include "jsengine/BridgeFixture.h"

#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/Color.h"
#include "scenegraph/SceneGraph.h"

#include <string>

namespace velk::test {

namespace scene_sketching_test {

class SceneSketchingTest : public BridgeFixture {
protected:
    // The caller must name T, as it cannot be deduced from the argument, and it has to match the
    // type the attribute is stored in. The value starts out value-initialised, so a number or flag
    // that cannot be read comes back as 0 or false.
    template <typename T> static T SketchSetting(const char* attributeName)
    {
        return command::CommandRunner::Query([attributeName] {
            T value {};
            scenegraph::GetAttributeValue(command::SceneImpl::GetDefaultSketchSettings(), attributeName, value);
            return value;
        });
    }
};

TEST_F(SceneSketchingTest, EveryInvokableSendsItsKeysAndMakesItsResultFromTheResponse)
{
    // Whatever the commands answer, the constant results stay: the comparison results are checked below.
    const struct {
        // Flags travel here as true and false, not as the digits 1 and 0 that the selection
        // commands use.
        const char* call;
        // Keys are sorted by name, not by argument position: setSketchColor(1, 0.5, 0) is called
        // as red, green, blue but is sent as b:0 g:0.5 r:1.
        const char* sent;
        const char* resultType;
    } cases[] = {
        { "currentScene.startSketch(-1, -1)", "scene.startSketch x:-1 y:-1 ", "boolean" },
        { "currentScene.addLine(10, 20)", "scene.addLine x:10 y:20 ", "boolean" },
        { "currentScene.endSketch(30, 40)", "scene.endSketch x:30 y:40 ", "boolean" },
        { "currentScene.clicked(5, 6)", "scene.clicked x:5 y:6 ", "number" },
        { "currentScene.clearStroke()", "scene.clearStroke ", "boolean" },
        { "currentScene.visualizeSketch(true)", "scene.visualizeSketch enable:true ", "undefined" },
        { "currentScene.verboseSketch(false)", "scene.verboseSketch enable:false ", "undefined" },
        { "currentScene.setSketchSketchingMode(1)", "scene.setSketchSketchingMode mode:1 ", "boolean" },
        { "currentScene.setSketchTrackingMode(0)", "scene.setSketchTrackingMode mode:0 ", "boolean" },
        { "currentScene.setSketchWidth(2.5)", "scene.setSketchWidth width:2.5 ", "boolean" },
        { "currentScene.setSketchColor(1, 0.5, 0)", "scene.setSketchColor b:0 g:0.5 r:1 ", "boolean" },
        { "currentScene.setBrushThreshold(12)", "scene.setBrushThreshold threshold:12 ", "boolean" },
        { "currentScene.toggleCameraNormal(true)", "scene.toggleCameraNormal checked:true ", "boolean" },
        { "currentScene.toggleWindow(false)", "scene.toggleWindow checked:false ", "boolean" },
        { "currentScene.toggleRenormalization(true)", "scene.toggleRenormalization checked:true ", "boolean" },
        { "currentScene.toggleTwist(false)", "scene.toggleTwist checked:false ", "boolean" },
        { "currentScene.toggleAutoBranch(true)", "scene.toggleAutoBranch checked:true ", "boolean" },
        { "currentScene.startCurveEdit(1, 2)", "scene.startCurveEdit x:1 y:2 ", "number" },
        { "currentScene.addLineCurveEdit(3, 4)", "scene.addLineCurveEdit x:3 y:4 ", "number" },
        { "currentScene.endCurveEdit(5, 6)", "scene.endCurveEdit x:5 y:6 ", "number" },
        { "currentScene.setPartialCurveEdit(0)", "scene.setPartialCurveEdit mode:0 ", "boolean" },
        { "currentScene.addSceneLine(7, 8)", "scene.addSceneLine x:7 y:8 ", "undefined" },
        { "currentScene.clearSceneLines()", "scene.clearSceneLines ", "undefined" },
        { "currentScene.mirrorReferencePlane(2)", "scene.mirrorReferencePlane mode:2 ", "undefined" },
        { "currentScene.mirrorDirection(1)", "scene.mirrorDirection mode:1 ", "undefined" },
        { "currentScene.mirrorOperation(0)", "scene.mirrorOperation mode:0 ", "undefined" },
        { "currentScene.mirror(5)", "scene.mirror mode:5 ", "undefined" },
    };
    for (const auto& c : cases) {
        QVariant type;
        // typeof applies to the result of the whole call, so the command still runs once. It also
        // gives a string for calls without a result, which lets the "undefined" rows be compared
        // like the others.
        EXPECT_EQ(SentBy(QStringLiteral("typeof %1").arg(QLatin1String(c.call)), &type),
            QStringList { QString::fromLatin1(c.sent) })
            << c.call;
        EXPECT_EQ(type.toString(), QLatin1String(c.resultType)) << c.call;
    }
}

TEST_F(SceneSketchingTest, ConstantResultsHoldWhateverTheCommandAnswers)
{
    // Outside the view nothing is drawn, but the stroke answers stay fixed.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.startSketch(-1, -1)")), QVariant(true));
    // The press was outside the view, so there is no visible stroke to finish, and the release
    // still answers true.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.endSketch(-1, -1)")), QVariant(true));
    // A click has a constant answer too, but it is the number 0 instead of a flag.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.clicked(100, 100)")), QVariant(0));
}

TEST_F(SceneSketchingTest, SettingsReachTheSketchSettingsAndAnswerTrue)
{
    // The answer alone proves little, as it is true even for a refused value, so each setting is
    // also read back from the graph.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.setSketchWidth(2.5)")), QVariant(true));
    EXPECT_DOUBLE_EQ(SketchSetting<double>("SketchWidth"), 2.5);
    // Both states are set in turn, so at least one of the two calls has to change the setting,
    // whatever it was at the start.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.toggleTwist(false)")), QVariant(true));
    EXPECT_FALSE(SketchSetting<bool>("Twist"));
    EXPECT_EQ(Qml(QStringLiteral("currentScene.toggleTwist(true)")), QVariant(true));
    EXPECT_TRUE(SketchSetting<bool>("Twist"));
    EXPECT_EQ(Qml(QStringLiteral("currentScene.setSketchColor(1, 0.5, 0)")), QVariant(true));
    // The three channels have different values, so a mix-up between the sorted keys and the
    // colour's fields would show.
    const scene::Color color = SketchSetting<scene::Color>("SketchColor");
    EXPECT_DOUBLE_EQ(color.r, 1.0);
    EXPECT_DOUBLE_EQ(color.g, 0.5);
    EXPECT_DOUBLE_EQ(color.b, 0.0);

    // A refused width is the command layer's to report; the command still answers "true".
    m_Bus->Clear();
    // The width of 2.5 set at the start of this test must survive the refused -3, and the refusal
    // must produce exactly one report.
    Qml(QStringLiteral("currentScene.setSketchWidth(-3)"));
    EXPECT_DOUBLE_EQ(SketchSetting<double>("SketchWidth"), 2.5);
    EXPECT_EQ(m_Bus->Reports().size(), 1U);
}

TEST_F(SceneSketchingTest, CurveEditResultsAreOneOrZero)
{
    // A press always starts a stroke; a release over no trail applies nothing.
    const QVariant started = Qml(QStringLiteral("currentScene.startCurveEdit(10, 10)"));
    // The type is checked first because toInt() would turn a plain true into 1 and hide a boolean
    // answer.
    EXPECT_EQ(started.userType(), QMetaType::Int);
    EXPECT_EQ(started.toInt(), 1);
    // The release comes at the same point as the press with no addLineCurveEdit in between, so
    // there is no trail to apply and the answer is 0.
    const QVariant ended = Qml(QStringLiteral("currentScene.endCurveEdit(10, 10)"));
    EXPECT_EQ(ended.userType(), QMetaType::Int);
    EXPECT_EQ(ended.toInt(), 0);
}

} // namespace scene_sketching_test

} // namespace velk::test
