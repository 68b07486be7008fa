/*
 * Drives the JSON "scene" commands that change display, streaming, FBX, colour and ghost settings,
 * and checks the text each one answers. A test builds a list of steps and hands it to Run, which
 * sends them in order and compares the response and the JSON status. Steps in one list share the
 * scene's state, so a refused value is expected to answer what an earlier step stored, and
 * reordering steps changes the expected texts. After the list, the tests read the stored
 * attributes back and count signals, bus reports or renderer calls, so a correct answer alone is
 * not enough to pass.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "scene/Color.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine {
namespace {

using jsengine::GlobalSignals;

// One command sent by the scene wrapper's path, and what the reply said.
struct Step {
    const char* command;
    // Keys and values both travel as text, even for numbers and booleans. An empty map stands for
    // a call without its required key.
    QMap<QString, QString> parameters;
    // Compared character by character, so the number of decimals and the wording of an error text
    // are part of what is tested.
    const char* response;
    // The "succeeded" flag of the reply. A refused value can still succeed, answering the value in
    // force, while a missing key or an unreadable integer fails.
    bool succeeded;
};

// Adds two ways of sending to the harness: Run checks every reply, Send leaves the checking to the
// caller. Stored values are read back through Value, by settings uuid and attribute name,
// independently of what the command answered.
class SceneSettingsCommandsTest : public test::LockedValues<test::CommandHarness> {
protected:
    // Sends the steps in order; each must answer its response and success.
    void Run(const std::vector<Step>& steps)
    {
        // The expectations do not abort, so a wrong reply is reported and the remaining steps
        // still run. A later failure may therefore only be the consequence of an earlier one.
        for (const Step& step : steps) {
            ExecutionStatus status;
            const QString response = ExecuteCommand("scene", step.command, step.parameters, status);
            // The status text is itself a JSON object. If it could not be parsed, the object would
            // be empty and the "object" and "command" checks below would fail, even for a step
            // that expects no success.
            const QJsonObject reply = QJsonDocument::fromJson(status.text.toUtf8()).object();
            // Puts the whole status into the failure message, since several steps in a list use
            // the same command and the command name would not tell them apart.
            SCOPED_TRACE(status.text.toStdString());
            EXPECT_EQ(QString(step.response), response);
            EXPECT_EQ(step.succeeded, reply.value("succeeded").toBool());
            // The reply must name the object and command it answers, for failures as well as
            // successes.
            EXPECT_EQ(QStringLiteral("scene"), reply.value("object").toString());
            EXPECT_EQ(QString(step.command), reply.value("command").toString());
        }
    }

    // For bringing the scene to a known state before the checked steps. The status is dropped, so
    // a failing preparation shows only in the expectations that follow it.
    QString Send(const char* command, const QMap<QString, QString>& parameters)
    {
        ExecutionStatus status;
        return ExecuteCommand("scene", command, parameters, status);
    }
};

// The four sizes answer the value in force with two decimals: the leading number of the text when it is
// above 0, the old value (and a Warning) otherwise.
TEST_F(SceneSettingsCommandsTest, SizesAnswerTheValueInForce)
{
    // One row per size command: the parameter key, the attribute that stores the value and the
    // error text when the key is absent. Key and attribute are separate because they can differ,
    // as with "fontSize" and "SelectionFontSize".
    struct Size {
        const char* command;
        const char* key;
        const char* attribute;
        const char* missing;
    };
    const std::vector<Size> sizes = {
        { "setGizmosSensitivity", "gizmosSensitivity", "GizmosSensitivity", "need a gizmosSensivity parameter" },
        { "setGizmosSize", "gizmosSize", "GizmosSize", "need a gizmosSize parameter" },
        { "setJointsSize", "jointsSize", "JointsSize", "need a jointsSize parameter" },
        { "setSelectionFontSize", "fontSize", "SelectionFontSize", "need a fontSize parameter" },
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.command);
        // The reports are counted per row below, so those of the previous row must be gone.
        m_Bus->Clear();
        // "2.5px" stores 2.5, and the next four texts leave it there: "abc" and "" have no leading
        // number, "0" and "-2" are not above 0. " 3" shows that a leading space is skipped. The
        // last step sends a key the command does not know, which counts as a missing one.
        Run({
            { size.command, { { size.key, "2.5px" } }, "2.50", true },
            { size.command, { { size.key, "abc" } }, "2.50", true },
            { size.command, { { size.key, "" } }, "2.50", true },
            { size.command, { { size.key, "0" } }, "2.50", true },
            { size.command, { { size.key, "-2" } }, "2.50", true },
            { size.command, { { size.key, " 3" } }, "3.00", true },
            { size.command, { { "size", "1" } }, size.missing, false },
        });
        // The value of the last accepted step. The missing key after it must not have touched the
        // attribute.
        EXPECT_EQ(3.0, Value<double>(command::Scene::GetDefaultDisplaySettings(), size.attribute));
        // One report each for "abc", "", "0" and "-2". The missing key fails through its reply and
        // adds none.
        EXPECT_EQ(4, m_Bus->CountReports("invalid"));
    }
}

// Every visibility answers whether the stored visibility changed; only the exact text "false" hides.
TEST_F(SceneSettingsCommandsTest, VisibilitiesAnswerWhetherTheyChanged)
{
    // One row per visibility command. The key is part of the row because the ghosts command reads
    // "visibility" where the others read "visible".
    struct Visibility {
        const char* command;
        const char* key;
        const char* missing;
    };
    const std::vector<Visibility> visibilities = {
        { "setGridVisibility", "visible", "need a visible parameter" },
        { "setGroundVisibility", "visible", "need a visible parameter" },
        { "setJointsVisibility", "visible", "need a visible parameter" },
        { "setLightsVisibility", "visible", "need a visible parameter" },
        { "setMeshesVisibility", "visible", "need a visible parameter" },
        { "setShadowsVisibility", "visible", "need a visible parameter" },
        { "setSkinWeightsVisibility", "visible", "need a visible parameter" },
        { "setTexturesVisibility", "visible", "need a visible parameter" },
        { "setTrajectoryVisibility", "visible", "need a visible parameter" },
        { "setWireframeVisibility", "visible", "need a visible parameter" },
        { "setEffectorsVisibility", "visible", "need a visible parameter" },
        { "setEffTripodsVisibility", "visible", "need a visible parameter" },
        { "setFlashlightVisibility", "visible", "need a visible parameter" },
        { "setGhostsVisibility", "visibility", "need a visibility parameter" },
    };
    for (const Visibility& visibility : visibilities) {
        SCOPED_TRACE(visibility.command);
        // Bring it to hidden whatever the default, then walk it through the readings.
        Send(visibility.command, { { visibility.key, "false" } });
        // The spies are created after the preparing call, so a change made by that call is not
        // counted. They live for one row, which starts each count at zero.
        QSignalSpy display(GlobalSignals::GetInstance(), &GlobalSignals::sceneDisplaySettingsChanged);
        QSignalSpy ghosts(GlobalSignals::GetInstance(), &GlobalSignals::ghostsSettingsChanged);
        // Starting hidden: "false" changes nothing, "False" shows, "no" finds it shown already,
        // "false" hides, and the empty text shows again. The answers are therefore false, true,
        // false, true, true, with three real changes.
        Run({
            { visibility.command, { { visibility.key, "false" } }, "false", true },
            { visibility.command, { { visibility.key, "False" } }, "true", true },
            { visibility.command, { { visibility.key, "no" } }, "false", true },
            { visibility.command, { { visibility.key, "false" } }, "true", true },
            { visibility.command, { { visibility.key, "" } }, "true", true },
            { visibility.command, {}, visibility.missing, false },
        });
        // A change signals; an unchanged visibility and a missing key do not.
        EXPECT_EQ(3, display.count() + ghosts.count());
    }
}

// The scene mode reads the leading integer and answers the mode in force; the layer refuses modes above 1.
TEST_F(SceneSettingsCommandsTest, SceneModeAnswersTheModeInForce)
{
    // "1.9" reads as 1, and "2" is readable but refused, so it succeeds and answers the 1 still in
    // force. "curves" has no leading integer and fails, which is a different outcome from a
    // refused number.
    Run({
        { "setSceneMode", { { "sceneMode", "1.9" } }, "1", true },
        { "setSceneMode", { { "sceneMode", "2" } }, "1", true },
        { "setSceneMode", { { "sceneMode", "0" } }, "0", true },
        { "setSceneMode", { { "sceneMode", "curves" } }, "sceneMode is not a valid integer", false },
        { "setSceneMode", { { "type", "1" } }, "need an sceneMode parameter", false },
    });
    // Set by the third step. The two failing steps after it must leave it alone.
    EXPECT_EQ(0, command::Scene::GetSceneMode());
}

TEST_F(SceneSettingsCommandsTest, StreamingCommandsAnswerTheirValues)
{
    const std::string streaming = command::Scene::GetDefaultStreamingSettings();
    // Created before the steps so that it sees each frame rate sent below.
    QSignalSpy fps(GlobalSignals::GetInstance(), &GlobalSignals::streamingFPSChanged);
    // Joint spaces are matched by exact text, so "world" is refused where "World" answers 0. A
    // frame rate of 61, 0 or -1 is readable but refused and answers the 60 in force. 4294967296 is
    // 2 to the power 32, too large for a 32-bit integer, so it fails as unreadable instead of
    // wrapping to 0.
    Run({
        { "setStreamingJointSpace", { { "jointSpace", "Parent" } }, "3", true },
        { "setStreamingJointSpace", { { "jointSpace", "ParentInWorld" } }, "4", true },
        { "setStreamingJointSpace", { { "jointSpace", "World" } }, "0", true },
        { "setStreamingJointSpace", { { "jointSpace", "world" } },
            "Joint space is not valid: use World, Parent or ParentInWorld", false },
        { "setStreamingJointSpace", { { "jointSpace", "Local" } },
            "Joint space is not valid: use World, Parent or ParentInWorld", false },
        { "setStreamingJointSpace", {}, "need a jointSpace parameter", false },
        { "setStreamingFPS", { { "streamingFPS", "60" } }, "60", true },
        { "setStreamingFPS", { { "streamingFPS", "61" } }, "60", true },
        { "setStreamingFPS", { { "streamingFPS", "0" } }, "60", true },
        { "setStreamingFPS", { { "streamingFPS", "-1" } }, "60", true },
        { "setStreamingFPS", { { "streamingFPS", "24 fps" } }, "24", true },
        { "setStreamingFPS", { { "streamingFPS", "fast" } }, "streamingFPS is not a valid integer", false },
        { "setStreamingFPS", { { "streamingFPS", "4294967296" } }, "streamingFPS is not a valid integer", false },
        { "setStreamingFPS", {}, "need a streamingFPS parameter", false },
        { "setStreamingMode", { { "streamingMode", "1" } }, "1", true },
        { "setStreamingMode", { { "streamingMode", "0" } }, "0", true },
        { "setStreamingMode", { { "streamingMode", "x" } }, "streamingMode is not a valid integer", false },
        { "setStreamingMode", {}, "need a streamingMode parameter", false },
        { "setStreamingJointOrientMode", { { "jointOrientMode", "0" } }, "0", true },
        { "setStreamingJointOrientMode", { { "jointOrientMode", "1" } }, "1", true },
        { "setStreamingJointOrientMode", {}, "need a jointOrientMode parameter", false },
        { "setSendInactive", { { "sendInactive", "no" } }, "true", true },
        { "setSendInactive", { { "sendInactive", "false" } }, "false", true },
        { "setSendInactive", {}, "need a sendInactive parameter", false },
        { "setStreamInactive", { { "streamInactive", "false" } }, "false", true },
        { "setStreamInactive", { { "streamInactive", "TRUE" } }, "true", true },
        { "setStreamInactive", {}, "need a streamInactive parameter", false },
    });
    // The refused joint spaces left "World" in place; the unreadable rates reached no setter.
    EXPECT_EQ(velk::scene::Space(0), Value<velk::scene::Space>(streaming, "StreamingJointSpace"));
    // "24 fps" was the last readable rate. "fast" and the oversized number came later and did not
    // replace it.
    EXPECT_EQ(24, Value<int>(streaming, "StreamingFPS"));
    // The two flags end on opposite values: "no" and then "false" leave this one off, while
    // "false" and then "TRUE" leave the next one on, because a text other than "false" means true.
    EXPECT_EQ(false, Value<bool>(streaming, "SendInactive"));
    EXPECT_EQ(true, Value<bool>(streaming, "StreamInactive"));
    // One signal for each of the five readable rates: 60, 61, 0, -1 and "24 fps". The three
    // refused ones signal as well, although the rate stays at 60.
    EXPECT_EQ(5, fps.count());
}

TEST_F(SceneSettingsCommandsTest, FbxOptionCommandsAnswerTheirValues)
{
    const std::string options = command::Scene::GetDefaultFbxOptionsSettings();
    // A uuid written as text has 36 characters. This asserts because the string is the expected
    // answer of the first step and the address of the reads at the end.
    ASSERT_EQ(36u, options.size());
    QSignalSpy bake(GlobalSignals::GetInstance(), &GlobalSignals::sceneFbxExportBakeModeChanged);
    // The import flags answer "1" or "0" here, not "true" or "false", yet are read by the same
    // rule: "no" and the empty text switch on. Refused numbers answer the value in force, so a
    // scaling of -1 or "abc" gives 0.0254 again, bake modes 5 and -1 give 1, and file version 7
    // gives 0. The string behind options must outlive this call, as the step keeps a bare pointer
    // to it.
    Run({
        { "getDefaultFbxOptionsSettings", {}, options.c_str(), true },
        { "setFbxImportCameras", { { "importCameras", "no" } }, "1", true },
        { "setFbxImportCameras", { { "importCameras", "false" } }, "0", true },
        { "setFbxImportCameras", {}, "need a on/off parameter", false },
        { "setFbxImportLights", { { "importLights", "false" } }, "0", true },
        { "setFbxImportLights", { { "importLights", "" } }, "1", true },
        { "setFbxImportLights", {}, "need a on/off parameter", false },
        { "setFbxImportScaling", { { "importScaling", "0.0254" } }, "0.0254", true },
        { "setFbxImportScaling", { { "importScaling", "-1" } }, "0.0254", true },
        { "setFbxImportScaling", { { "importScaling", "abc" } }, "0.0254", true },
        { "setFbxImportScaling", {}, "need a scale parameter", false },
        { "setFbxExportBakeMode", { { "bakeMode", "1" } }, "1", true },
        { "setFbxExportBakeMode", { { "bakeMode", "5" } }, "1", true },
        { "setFbxExportBakeMode", { { "bakeMode", "-1" } }, "1", true },
        { "setFbxExportBakeMode", { { "bakeMode", "one" } }, "bakeMode is not a valid integer", false },
        { "setFbxExportBakeMode", {}, "need an bakeMode parameter", false },
        { "setFbxExportFileFormat", { { "fileFormat", "0" } }, "0", true },
        { "setFbxExportFileFormat", {}, "need an fileFormat parameter", false },
        { "setFbxExportFramesRangeMode", { { "framesRangeMode", "1" } }, "1", true },
        { "setFbxExportFramesRangeMode", {}, "need an framesRangeMode parameter", false },
        { "setFbxFileVersion", { { "fileVersion", "0" } }, "0", true },
        { "setFbxFileVersion", { { "fileVersion", "7" } }, "0", true },
        { "setFbxFileVersion", {}, "need an fileVersion parameter", false },
    });
    EXPECT_EQ(false, Value<bool>(options, "FbxImportCameras"));
    EXPECT_EQ(true, Value<bool>(options, "FbxImportLights"));
    // 0.0254 has no exact binary form, so the comparison allows the few last-place units that
    // EXPECT_DOUBLE_EQ grants.
    EXPECT_DOUBLE_EQ(0.0254, Value<double>(options, "FbxImportScaling"));
    EXPECT_EQ(1, Value<int>(options, "BakeMode"));
    // A lower bound: the accepted mode has to signal, and whether the refused modes signal too is
    // left open.
    EXPECT_GE(bake.count(), 1);
}

TEST_F(SceneSettingsCommandsTest, ColourCommandsAnswerTheColourTheSetterReturns)
{
    const std::string display = command::Scene::GetDefaultDisplaySettings();
    const std::string settings = command::Scene::GetDefaultSceneSettings();
    // The colours in force before the refused steps. The replies echo what was sent, so comparing
    // with these values is what proves that nothing was stored.
    const velk::scene::Color ambientBefore = Value<velk::scene::Color>(settings, "GlobalAmbient");
    const velk::scene::Color upBefore = Value<velk::scene::Color>(display, "BckgUpColor");
    QSignalSpy changed(GlobalSignals::GetInstance(), &GlobalSignals::sceneDisplaySettingsChanged);
    // A component left out is reported by name, here g, although b was sent. Alpha is optional and
    // becomes 1, which gives the fourth number in each answer.
    Run({
        // A refused ambient colour is echoed as sent; NaN is written as the stream writes it.
        { "setAmbientColor", { { "r", "2" }, { "g", "0.5" }, { "b", "0" } }, "2 0.5 0 1", true },
        { "setAmbientColor", { { "r", "x" }, { "g", "0.5" }, { "b", "0" } }, "nan 0.5 0 1", true },
        { "setBackgroundUpColor", { { "r", "0.2" }, { "b", "0.1" } }, "need a g component for color", false },
        { "setBackgroundUpColor", { { "r", "inf" }, { "g", "0" }, { "b", "0" } }, "inf 0 0 1", true },
    });
    EXPECT_EQ(ambientBefore, Value<velk::scene::Color>(settings, "GlobalAmbient"));
    EXPECT_EQ(upBefore, Value<velk::scene::Color>(display, "BckgUpColor"));
    // One report for the red of 2 and one for the NaN, so an ambient colour is refused both for
    // its range and for not being a number.
    EXPECT_EQ(2, m_Bus->CountReports("Ambient color is not valid"));

    // Valid colours now, answered with the alpha that was sent, or 1 without one. The last two
    // steps leave out r and then b, which with the g above covers all three required components.
    Run({
        { "setAmbientColor", { { "r", "0.5" }, { "g", "0.25" }, { "b", "1" } }, "0.5 0.25 1 1", true },
        { "setBackgroundDownColor", { { "r", "0.1" }, { "g", "0.2" }, { "b", "0.3" }, { "a", "0.5" } },
            "0.1 0.2 0.3 0.5", true },
        { "setBackgroundUpColor", { { "r", "0.4" }, { "g", "0.5" }, { "b", "0.6" } }, "0.4 0.5 0.6 1", true },
        { "setGhostsPrecedingStartColor", { { "r", "1" }, { "g", "0" }, { "b", "0" }, { "a", "0.25" } }, "1 0 0 0.25",
            true },
        { "setGhostsPrecedingEndColor", { { "r", "0" }, { "g", "1" }, { "b", "0" } }, "0 1 0 1", true },
        { "setGhostsFollowingStartColor", { { "r", "0" }, { "g", "0" }, { "b", "1" } }, "0 0 1 1", true },
        { "setGhostsFollowingEndColor", { { "g", "0" }, { "b", "1" } }, "need a r component for color", false },
        { "setGhostsFollowingEndColor", { { "r", "0" }, { "g", "0" } }, "need a b component for color", false },
    });
    EXPECT_EQ(velk::scene::Color(0.5, 0.25, 1.0, 1.0), Value<velk::scene::Color>(settings, "GlobalAmbient"));
    EXPECT_EQ(velk::scene::Color(0.1, 0.2, 0.3, 0.5), Value<velk::scene::Color>(display, "BckgDownColor"));
    EXPECT_EQ(velk::scene::Color(1.0, 0.0, 0.0, 0.25),
        Value<velk::scene::Color>(command::Scene::GetDefaultGhostsSettings(), "PrecedingStartColor"));
    // At least three, so further signals, such as from the ghost colours, do not fail the test.
    EXPECT_GE(changed.count(), 3);
}

TEST_F(SceneSettingsCommandsTest, GhostsNumbersAnswerWithSixSignificantDigits)
{
    const std::string ghosts = command::Scene::GetDefaultGhostsSettings();
    // Start frame and snapping get known values first, so the answers below do not depend on the
    // defaults.
    SetTimeValue("StartFrame", 0.0);
    SetTimeValue("Snapping", 1.0);
    // Refused numbers answer the old value: an intensity of 1.5 gives 0.25, a snapping of 0.001
    // gives 2. A start frame of 3.3 is stored as the whole frame 3, and "abc" leaves that 3 in
    // place.
    Run({
        { "setGhostsIntensity", { { "intensity", "0.25" } }, "0.25", true },
        { "setGhostsIntensity", { { "intensity", "1.5" } }, "0.25", true },
        { "setGhostsIntensity", {}, "need an intensity parameter", false },
        { "setGhostsSnapping", { { "snapping", "2" } }, "2", true },
        { "setGhostsSnapping", { { "snapping", "0.001" } }, "2", true },
        { "setGhostsSnapping", {}, "need a snapping parameter", false },
        { "setGhostsStartFrame", { { "startFrame", "3.3" } }, "3", true },
        { "setGhostsStartFrame", { { "startFrame", "abc" } }, "3", true },
        { "setGhostsStartFrame", {}, "need a startFrame parameter", false },
        { "setGhostsEndFrame", {}, "need a endFrame parameter", false },
        { "setGhostsViewMode", { { "ghostsMode", "1" } }, "1", true },
        { "setGhostsViewMode", { { "ghostsMode", "on keys" } }, "ghostsMode is not a valid integer", false },
        { "setGhostsViewMode", {}, "need a ghostsMode parameter", false },
    });
    EXPECT_EQ(0.25, Value<double>(ghosts, "Intensity"));
    EXPECT_EQ(3.0, Value<double>(ghosts, "StartFrame"));
    // Raised by the 0.001 alone. A missing snapping key fails before a value is judged.
    EXPECT_EQ(1, m_Bus->CountReports("Snapping is not valid"));
}

TEST_F(SceneSettingsCommandsTest, WhiteBackgroundReadsOnlyTheExactTrue)
{
    struct Case {
        const char* checked;
        // The calls the renderer must record, in this order and with no others, since the whole
        // list is compared.
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        { "true", { "SetBackgroundColor(1 1 1 1)" } },
        { "TRUE", { "SetBackgroundColorA(0.1 0.1 0.1 1)", "SetBackgroundColorB(0.6 0.6 0.7 1)" } },
        { "1", { "SetBackgroundColorA(0.1 0.1 0.1 1)", "SetBackgroundColorB(0.6 0.6 0.7 1)" } },
        { "false", { "SetBackgroundColorA(0.1 0.1 0.1 1)", "SetBackgroundColorB(0.6 0.6 0.7 1)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        // The renderer keeps adding to its list of calls, so each case starts from an empty one.
        m_Renderer->ClearCalls();
        // The answer is "true" for every text, so it does not tell which background was chosen.
        // The recorded calls do: one plain white, or the two colours of the gradient.
        Run({ { "whiteBackground", { { "checked", c.checked } }, "true", true } });
        EXPECT_EQ(c.calls, m_Renderer->Calls());
    }
    // Emptied again so that the check below speaks of the failing call and not of the last case.
    m_Renderer->ClearCalls();
    Run({ { "whiteBackground", { { "white", "true" } }, "could not find checked", false } });
    EXPECT_TRUE(m_Renderer->Calls().empty());
}

// Scripts and peers may send JSON numbers and booleans as parameters: they arrive as the empty text, so a JSON
// false shows the grid and a JSON number is no size at all.
TEST_F(SceneSettingsCommandsTest, JsonNumbersAndBooleansArriveAsTheEmptyText)
{
    ExecutionStatus status;
    // Hidden grid and size 1.5 are chosen so that a misreading would show. If the JSON false
    // arrived as "false", the grid would already be hidden and the answer would be "false". If the
    // 2 arrived as a number, the size would answer "2.00".
    Send("setGridVisibility", { { "visible", "false" } });
    Send("setGizmosSize", { { "gizmosSize", "1.5" } });
    EXPECT_EQ(QStringLiteral("true"),
        ExecuteJsonText(R"({"object":"scene","command":"setGridVisibility","parameters":{"visible":false}})", status));
    EXPECT_EQ(QStringLiteral("1.50"),
        ExecuteJsonText(R"({"object":"scene","command":"setGizmosSize","parameters":{"gizmosSize":2}})", status));
    // The empty text has no leading number, so the size set by Send is still stored.
    EXPECT_EQ(1.5, Value<double>(command::Scene::GetDefaultDisplaySettings(), "GizmosSize"));
}

} // namespace
} // namespace velk::jsonengine
