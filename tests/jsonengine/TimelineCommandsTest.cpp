#include "command/AnimCurvesView.h"
#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/Key.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/ScenePlaybackKeyCommands.h"
#include "jsonengine/SceneTimelineCurveViewCommands.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine::timeline_commands_test {

using test::json::RunSteps;
using test::json::Send;
using test::json::Step;
namespace T = velk::scene::NodeTypes;

// The small character keyed over frames 0 to 24 in two layers: the base layer holds every joint at frame 0 and
// the left elbow bending at frames 0, 8, 16 and 24; the layer "Upper" on top holds a turn of the hips at frame
// 12 and is the current layer.
class KeyedCharacterTest : public velk::test::LockedValues<velk::test::CommandHarness> {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ImportCharacter();
        SetTimeValue("EndFrame", 24.0);
        SetTimeValue("PlaybackEndFrame", 24.0);
        m_Elbow = command::Scene::GetJointByName("LeftElbow");
        m_Hips = command::Scene::GetJointByName("Hips");
        ASSERT_EQ(18, command::AnimLayer::KeySelected());
        // Each key is made at its own frame: keying corrects the value for the stack at the current frame.
        for (const double frame : { 0.0, 8.0, 16.0, 24.0 }) {
            SetTimeValue("CurrentFrame", frame);
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            // Frame 0 was keyed with the rest of the character: its key is rewritten.
            ASSERT_EQ(frame != 0.0,
                command::AnimLayerImpl::AddRKey(
                    m_Elbow, "LocalRotation", frame, maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.05 * frame))));
        }
        m_Base = command::AnimLayer::GetCurrent();
        m_Upper = command::AnimLayer::CreateNew("Upper");
        SetTimeValue("CurrentFrame", 12.0);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            ASSERT_TRUE(command::AnimLayerImpl::AddRKey(
                m_Hips, "LocalRotation", 12.0, maths::QuatExpMap(maths::Real3(0.0, 0.3, 0.0))));
        }
        SetTimeValue("CurrentFrame", 0.0);
        command::Scene::CreateVersion();
        m_Bus->Clear();
    }

    double View(const char* attribute) const
    {
        return Value<double>(command::Scene::GetDefaultAnimCurvesViewSettings(), attribute);
    }
    std::size_t NodesOfType(int type) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return m_Graph->GetNodesOfType(type).size();
    }
    // The elbow's rotation keys in the base layer, in time order.
    std::vector<std::string> ElbowKeys() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::vector<std::string> curves = m_Graph->GetConnectedNodes(m_Elbow, "LocalRotation", std::string());
        return curves.size() == 1 ? command::AnimLayerImpl::GetKeys(curves.front()) : std::vector<std::string>();
    }
    // The elbow's keys selected in the curve view, with the components of `mode`.
    std::vector<std::string> ElbowKeysSelectedInCurveView(velk::scene::KeyManipulationMode mode)
    {
        const std::vector<std::string> keys = ElbowKeys();
        EXPECT_EQ(4u, keys.size());
        for (const std::string& key : keys) {
            SetValue(key, "KeyManipulationMode", mode);
        }
        SetValue(AcvGroup(), "Nodes", keys);
        SetValue(AcvGroup(), "Leader", keys.empty() ? std::string() : keys.back());
        return keys;
    }
    std::string AcvGroup() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::SceneImpl::GetDefaultKeysInACVSelectionGroup();
    }
    maths::Real3 KeyValue(const std::string& key) const
    {
        std::string transform;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            transform = command::NodeImpl::GetUpstreamTransformNode(key);
        }
        return Value<maths::QuatExpMap>(transform, "LocalRotation").GetExpMap();
    }

    std::string m_Elbow;
    std::string m_Hips;
    std::string m_Base;
    std::string m_Upper;
};

// Each step answers the frame it chose with two decimals, also when the timeline refuses it; parameters are
// ignored.
TEST_F(KeyedCharacterTest, StepsAnswerTheFrameTheyChose)
{
    struct Case {
        const char* command;
        double current;
        const char* response;
        double stored;
    };
    SetTimeValue("PlaybackStartFrame", 2.0);
    SetValue(command::Scene::GetDefaultAnimCurvesViewSettings(), "AcvPlaybackStart", 4.0);
    SetValue(command::Scene::GetDefaultAnimCurvesViewSettings(), "AcvPlaybackEnd", 20.0);
    const std::vector<Case> cases = {
        { "goToNextFrame", 11.0, "12.00", 12.0 },
        { "goToNextFrame", 24.0, "2.00", 2.0 },
        { "goToPreviousFrame", 12.0, "11.00", 11.0 },
        { "goToPlaybackStartFrame", 12.0, "2.00", 2.0 },
        { "goToPlaybackEndFrame", 12.0, "24.00", 24.0 },
        { "goToNextFrameInACV", 20.0, "4.00", 4.0 },
        { "goToPreviousFrameInACV", 7.0, "6.00", 6.0 },
        { "goToPlaybackStartFrameInACV", 12.0, "4.00", 4.0 },
        { "goToPlaybackEndFrameInACV", 12.0, "20.00", 20.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + std::to_string(c.current));
        SetTimeValue("CurrentFrame", c.current);
        RunSteps({
            { c.command, {}, c.response, true },
        });
        EXPECT_EQ(c.stored, TimeValue("CurrentFrame"));
        SetTimeValue("CurrentFrame", c.current);
        RunSteps({ { c.command, { { "frame", "3" }, { "currentFrame", "x" } }, c.response, true } });
    }

    // A playback end beyond the end frame is chosen, refused with a Warning, and still answered.
    SetTimeValue("PlaybackEndFrame", 30.0);
    SetTimeValue("CurrentFrame", 5.0);
    m_Bus->Clear();
    RunSteps({ { "goToPlaybackEndFrame", {}, "30.00", true } });
    EXPECT_EQ(5.0, TimeValue("CurrentFrame"));
    EXPECT_EQ(1, m_Bus->CountReports("not in animation frame interval"));
}

// A tick of playback moves the pose: the elbow follows its base-layer curve, the hips the upper layer's key.
TEST_F(KeyedCharacterTest, SteppingPlaysTheKeyedMotion)
{
    SetTimeValue("CurrentFrame", 7.0);
    RunSteps({ { "goToNextFrame", {}, "8.00", true } });
    EXPECT_NEAR(0.4, Value<maths::QuatExpMap>(m_Elbow, "LocalRotation").GetExpMap().z, 1e-9);
    RunSteps({ { "setCurrentFrame", { { "currentFrame", "12" } }, "12.00", true } });
    EXPECT_NEAR(0.3, Value<maths::QuatExpMap>(m_Hips, "LocalRotation").GetExpMap().y, 1e-6);
}

// The timeline's values answer the value in force with two decimals: the value sent when applied, the old one
// when refused (a Warning tells why) or within 1e-5 of it. A missing key names itself.
TEST_F(KeyedCharacterTest, TimelineValuesAnswerTheValueInForce)
{
    struct Case {
        const char* command;
        const char* key;
        const char* text;
        const char* response;
        const char* attribute;
        double stored;
        const char* warning; // nullptr: none
    };
    SetTimeValue("CurrentFrame", 10.0);
    const std::vector<Case> cases = {
        { "setCurrentFrame", "currentFrame", "12.4", "12.00", "CurrentFrame", 12.0, nullptr },
        { "setCurrentFrame", "currentFrame", "30", "12.00", "CurrentFrame", 12.0, "not in animation frame interval" },
        { "setCurrentFrame", "currentFrame", "abc", "12.00", "CurrentFrame", 12.0, "current frame" },
        { "setEndFrame", "endFrame", "40", "40.00", "EndFrame", 40.0, nullptr },
        { "setEndFrame", "endFrame", "11", "40.00", "EndFrame", 40.0, "End frame is invalid" },
        { "setEndFrame", "endFrame", "", "40.00", "EndFrame", 40.0, "end frame" },
        { "setStartFrame", "startFrame", "2", "2.00", "StartFrame", 2.0, nullptr },
        { "setStartFrame", "startFrame", "13", "2.00", "StartFrame", 2.0, "Start frame is invalid" },
        { "setPlaybackStartFrame", "playbackStartFrame", "4.5", "4.50", "PlaybackStartFrame", 4.5, nullptr },
        { "setPlaybackStartFrame", "playbackStartFrame", "1", "4.50", "PlaybackStartFrame", 4.5,
            "Playback start frame is invalid" },
        { "setPlaybackEndFrame", "playbackEndFrame", "20", "20.00", "PlaybackEndFrame", 20.0, nullptr },
        { "setPlaybackEndFrame", "playbackEndFrame", "4", "20.00", "PlaybackEndFrame", 20.0,
            "Playback end frame is invalid" },
        { "setSnapping", "snapping", "0.5", "0.50", "Snapping", 0.5, nullptr },
        { "setSnapping", "snapping", "0.005", "0.50", "Snapping", 0.5, "Snapping is not valid" },
        { "setSnapping", "snapping", "0.500001", "0.50", "Snapping", 0.5, nullptr },
        { "setFPS", "fps", "30", "30.00", "FPS", 30.0, nullptr },
        { "setFPS", "fps", "0", "30.00", "FPS", 30.0, "FPS cannot be negative" },
        { "setFPS", "fps", "-1", "30.00", "FPS", 30.0, "Please choose a positive FPS" },
        { "setFPS", "fps", "nan", "30.00", "FPS", 30.0, "FPS cannot be negative" },
        { "setPlaybackSpeedFactor", "playbackSpeedFactor", "0.5", "0.50", "PlaybackSpeedFactor", 0.5, nullptr },
        { "setPlaybackSpeedFactor", "playbackSpeedFactor", "-1", "0.50", "PlaybackSpeedFactor", 0.5,
            "Please choose a positive playback speed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.text);
        m_Bus->Clear();
        RunSteps({ { c.command, { { c.key, c.text } }, c.response, true } });
        EXPECT_EQ(c.stored, TimeValue(c.attribute));
        if (c.warning != nullptr) {
            EXPECT_EQ(1, m_Bus->CountReports(c.warning)) << ::testing::PrintToString(m_Bus->Reports());
        } else {
            EXPECT_TRUE(m_Bus->Reports().empty()) << ::testing::PrintToString(m_Bus->Reports());
        }
    }
    RunSteps({
        { "setCurrentFrame", { { "frame", "3" } }, "need a currentFrame value", false },
        { "setEndFrame", { { "EndFrame", "3" } }, "need a endFrame value", false },
        { "setStartFrame", {}, "need a startFrame value", false },
        { "setPlaybackStartFrame", {}, "need a playbackStartFrame value", false },
        { "setPlaybackEndFrame", {}, "need a playbackEndFrame value", false },
        { "setSnapping", { { "setSnapping", "2" } }, "need a snapping value", false },
        { "setFPS", { { "FPS", "12" } }, "need a FPS value", false },
        { "setPlaybackSpeedFactor", {}, "need a playbackSpeedFactor value", false },
    });
    EXPECT_EQ(12.0, TimeValue("CurrentFrame"));
    EXPECT_EQ(30.0, TimeValue("FPS"));
}

// The frame rate and the speed factor go out once more on the command object's own signal, after the command
// layer has released the scene mutex and told the bus, with the value in force; a missing key emits nothing.
TEST_F(KeyedCharacterTest, RateCommandsEmitTheirOwnSignalWithTheValueInForce)
{
    JsonEngine* engine = JsonEngine::GetInstance();
    auto* setFps = qobject_cast<scene::SetFPS*>(engine->FindCallback("scene", "setFPS"));
    auto* setSpeed
        = qobject_cast<scene::SetPlaybackSpeedFactor*>(engine->FindCallback("scene", "setPlaybackSpeedFactor"));
    ASSERT_NE(nullptr, setFps);
    ASSERT_NE(nullptr, setSpeed);
    std::vector<double> emitted;
    // The receiver queries the scene, which takes the scene mutex: it must be free by then.
    const auto record = [this, &emitted](const QVariant& value) {
        command::Scene::GetCurrentFrame();
        m_Bus->Add("own signal");
        emitted.push_back(value.toDouble());
    };
    const QMetaObject::Connection fpsConnection = QObject::connect(setFps, &scene::SetFPS::FPSChanged, record);
    const QMetaObject::Connection speedConnection
        = QObject::connect(setSpeed, &scene::SetPlaybackSpeedFactor::PlaybackSpeedFactorChanged, record);

    RunSteps({
        { "setFPS", { { "fps", "30" } }, "30.00", true },
        { "setFPS", { { "fps", "-1" } }, "30.00", true },
        { "setFPS", { { "fps", "0" } }, "30.00", true },
        { "setFPS", { { "fps", "30.000001" } }, "30.00", true },
        { "setFPS", {}, "need a FPS value", false },
        { "setPlaybackSpeedFactor", { { "playbackSpeedFactor", "2" } }, "2.00", true },
        { "setPlaybackSpeedFactor", { { "playbackSpeedFactor", "-1" } }, "2.00", true },
        { "setPlaybackSpeedFactor", { { "playbackSpeedFactor", "" } }, "2.00", true },
    });
    EXPECT_EQ((std::vector<double> { 30.0, 30.0, 30.0, 30.0, 2.0, 2.0, 2.0 }), emitted);
    const std::vector<std::string> events = m_Bus->Signals();
    const std::vector<std::string> firstFour(events.begin(), events.begin() + 4);
    EXPECT_EQ((std::vector<std::string> { "timelineFPSChanged", "own signal", "timelineFPSChanged", "own signal" }),
        firstFour);
    QObject::disconnect(fpsConnection);
    QObject::disconnect(speedConnection);
}

// Keying answers how many keys it made; the key commands without keys answer "Done" whatever there was to do.
TEST_F(KeyedCharacterTest, KeyCommandsKeyDeleteAndDeselect)
{
    SetTimeValue("CurrentFrame", 4.0);
    // Nothing selected: every joint of the character is keyed into the current layer.
    RunSteps({ { "keySelected", { { "ignored", "1" } }, "18", true } });
    RunSteps({ { "keySelected", {}, "0", true } });
    // A layer that takes no keys answers 0.
    command::AnimLayer::SetWeight(m_Upper, 0.0);
    SetTimeValue("CurrentFrame", 5.0);
    RunSteps({ { "keySelected", {}, "0", true } });
    EXPECT_EQ(1, m_Bus->CountReports("weight is > 0"));

    // The keys of the timeline's selection go.
    const auto keyframes = command::AnimLayer::GetKeyframes();
    ASSERT_EQ(1u, keyframes.count(4.0));
    command::AnimLayer::SelectKeyframe(keyframes.at(4.0).keys, true, false);
    const std::size_t rotationKeys = NodesOfType(T::ExpMapKey);
    RunSteps({ { "deleteSelectedKeys", {}, "Done", true } });
    EXPECT_EQ(rotationKeys - 17, NodesOfType(T::ExpMapKey));
    EXPECT_EQ(0u, command::AnimLayer::GetKeyframes().count(4.0));
    RunSteps({
        { "deleteSelectedKeys", {}, "Done", true },
        { "deselectAllKeys", {}, "Done", true },
        { "clearDefaultKeysInACVSelectionGroup", {}, "Done", true },
    });
    EXPECT_EQ(rotationKeys - 17, NodesOfType(T::ExpMapKey));

    // The curve view's selection is cleared by its own command, the timeline's by deselectAllKeys.
    ElbowKeysSelectedInCurveView(velk::scene::KeyManipulationMode(7));
    const std::vector<std::string> timelineKeys = ElbowKeys();
    command::AnimLayer::SelectKeyframe(timelineKeys, true, false);
    RunSteps({ { "clearDefaultKeysInACVSelectionGroup", {}, "Done", true } });
    EXPECT_TRUE(command::AnimCurvesView::GetSelectedKeys().empty());
    EXPECT_TRUE(command::AnimLayer::IsKeySelected(timelineKeys.front()));
    RunSteps({ { "deselectAllKeys", {}, "Done", true } });
    EXPECT_FALSE(command::AnimLayer::IsKeySelected(timelineKeys.front()));
}

// A drag in the curve view moves the selected components of the selected keys; a delta that is not a finite
// number is refused by name and moves nothing.
TEST_F(KeyedCharacterTest, KeyDragMovesTheSelectedComponentsOnly)
{
    SetValue(command::Scene::GetDefaultAnimCurvesViewSettings(), "UnprojectRotation", 0.01);
    const std::vector<std::string> keys = ElbowKeysSelectedInCurveView(velk::scene::KeyManipulationMode(4));
    const maths::Real3 before = KeyValue(keys[1]);
    RunSteps({
        { "manipulateSelectedKeysAndTangents", { { "deltaX", "nan" }, { "deltaY", "-10" } }, "deltaX is not a number",
            false },
        { "manipulateSelectedKeysAndTangents", { { "deltaX", "0" }, { "deltaY", "abc" } }, "deltaY is not a number",
            false },
        { "manipulateSelectedKeysAndTangents", { { "deltaX", "0" }, { "deltaY", "-inf" } }, "deltaY is not a number",
            false },
        { "manipulateSelectedKeysAndTangents", { { "deltaY", "-10" } }, "need a deltaX value", false },
        { "manipulateSelectedKeysAndTangents", { { "deltaX", "abc" } }, "deltaX is not a number", false },
        { "manipulateSelectedKeysAndTangents", { { "deltaX", "1" } }, "need a deltaY value", false },
    });
    EXPECT_EQ(before, KeyValue(keys[1]));
    EXPECT_EQ(0, m_Bus->Count("sceneKeysAndTangentsChanged"));

    RunSteps({ { "manipulateSelectedKeysAndTangents", { { "deltaX", "5" }, { "deltaY", "-10" } }, "Done", true } });
    const maths::Real3 after = KeyValue(keys[1]);
    EXPECT_NEAR(before.x, after.x, 1e-12);
    EXPECT_NEAR(before.y, after.y, 1e-12);
    EXPECT_NEAR(before.z + 0.1, after.z, 1e-9);
    EXPECT_EQ(1, m_Bus->Count("sceneKeysAndTangentsChanged"));
}

// The tangent modes go to every key selected in the curve view, whatever the integer; without a selection
// nothing changes.
TEST_F(KeyedCharacterTest, TangentModesGoToTheKeysSelectedInTheCurveView)
{
    const std::vector<std::string> keys = ElbowKeysSelectedInCurveView(velk::scene::KeyManipulationMode(7));
    RunSteps({
        { "setSelectedKeysXTangentMode", { { "tangentMode", "3" } }, "Done", true },
        { "setSelectedKeysYTangentMode", { { "tangentMode", "1px" } }, "Done", true },
        { "setSelectedKeysZTangentMode", { { "tangentMode", "2" } }, "Done", true },
        { "setSelectedKeysZTangentMode", { { "tangentMode", "spline" } }, "tangentMode is not a valid integer", false },
        { "setSelectedKeysXTangentMode", { { "mode", "1" } }, "need a tangentMode parameter", false },
        { "setSelectedKeysYTangentMode", {}, "need a tangentMode parameter", false },
        { "setSelectedKeysZTangentMode", {}, "need a tangentMode parameter", false },
    });
    for (const std::string& key : keys) {
        EXPECT_EQ(3, command::Key::GetXTangentMode(key));
        EXPECT_EQ(1, command::Key::GetYTangentMode(key));
        EXPECT_EQ(2, command::Key::GetZTangentMode(key));
    }
    RunSteps({ { "clearDefaultKeysInACVSelectionGroup", {}, "Done", true } });
    RunSteps({ { "setSelectedKeysYTangentMode", { { "tangentMode", "0" } }, "Done", true } });
    EXPECT_EQ(1, command::Key::GetYTangentMode(keys.front()));
}

// Navigation answers the view's value in force with up to six significant digits; a delta that is not a
// number leaves the view as it was.
TEST_F(KeyedCharacterTest, CurveViewNavigationAnswersSixSignificantDigits)
{
    const std::string view = command::Scene::GetDefaultAnimCurvesViewSettings();
    RunSteps({
        { "scaleAnimCurvesView", { { "deltaX", "0" }, { "deltaY", "0" } }, "1", true },
        { "offsetAnimCurvesView", { { "deltaX", "0" }, { "deltaY", "-1234567" } }, "1.23457e+06", true },
        { "offsetAnimCurvesView", { { "deltaX", "0" }, { "deltaY", "1234566.5" } }, "0.5", true },
        { "offsetAnimCurvesView", { { "deltaX", "abc" }, { "deltaY", "1" } }, "0.5", true },
        { "offsetAnimCurvesView", { { "deltaY", "1" } }, "need a deltaX value", false },
        { "offsetAnimCurvesView", { { "deltaX", "1" } }, "need a deltaY value", false },
        { "scaleAnimCurvesView", { { "deltaX", "nan" }, { "deltaY", "0" } }, "1", true },
        { "scaleAnimCurvesView", { { "deltaX", "1" } }, "need a deltaY value", false },
        { "scaleAnimCurvesView", {}, "need a deltaX value", false },
        { "setPlaybackEndInACV", { { "playbackEnd", "12.3456789" } }, "12.3457", true },
        { "setPlaybackStartInACV", { { "playbackStart", "2" } }, "2", true },
        { "setPlaybackStartInACV", { { "playbackStart", "nan" } }, "2", true },
        { "setPlaybackStartInACV", {}, "need a playbackStart parameter", false },
        { "setPlaybackEndInACV", { { "end", "3" } }, "need a playbackEnd parameter", false },
        { "scalePlaybackInACV", { { "playbackZoom", "x" } }, "1", true },
        { "scalePlaybackInACV", {}, "need a playbackZoom parameter", false },
    });
    EXPECT_EQ(0.5, View("Offset"));
    EXPECT_EQ(1.0, View("Scale"));
    EXPECT_NEAR(12.3456789, View("AcvPlaybackEnd"), 1e-12);
    EXPECT_EQ(2.0, View("AcvPlaybackStart"));
    // A zoom step answers the zoom in force, within the view's limits.
    const test::json::Reply zoom = Send("scene", "scalePlaybackInACV", { { "playbackZoom", "0.25" } });
    EXPECT_TRUE(zoom.succeeded);
    EXPECT_EQ(SixSignificant(View("AcvPlaybackZoom")), zoom.response);
}

// The layer opacity is clamped to 0..100 in single precision before the command layer takes it; a value that
// is not a number is refused by name and the opacity stays.
TEST_F(KeyedCharacterTest, LayerOpacityIsClampedToAPercentage)
{
    RunSteps({
        { "setAcvLayerOpacity", { { "layerOpacity", "150" } }, "100", true },
        { "setAcvLayerOpacity", { { "layerOpacity", "-3" } }, "0", true },
        { "setAcvLayerOpacity", { { "layerOpacity", "1e300" } }, "100", true },
        { "setAcvLayerOpacity", { { "layerOpacity", "-1e300" } }, "0", true },
        { "setAcvLayerOpacity", { { "layerOpacity", "50.5" } }, "50.5", true },
        { "setAcvLayerOpacity", { { "layerOpacity", "33.3" } }, "33.3", true },
        { "setAcvLayerOpacity", { { "layerOpacity", "abc" } }, "layerOpacity is not a number", false },
        { "setAcvLayerOpacity", { { "layerOpacity", "nan" } }, "layerOpacity is not a number", false },
        { "setAcvLayerOpacity", { { "opacity", "10" } }, "need a layerOpacity parameter", false },
    });
    // Stored as the single-precision value, widened.
    EXPECT_EQ(static_cast<double>(33.3f), View("AcvLayerOpacity"));
}

// The six channels answer the switch sent: only the exact text "false" hides one.
TEST_F(KeyedCharacterTest, ChannelVisibilitiesAnswerTheSwitchSent)
{
    struct Channel {
        const char* command;
        bool (*get)();
    };
    const std::vector<Channel> channels = {
        { "setRxVisibilityInACV", &command::AnimCurvesView::GetRxVisibility },
        { "setRyVisibilityInACV", &command::AnimCurvesView::GetRyVisibility },
        { "setRzVisibilityInACV", &command::AnimCurvesView::GetRzVisibility },
        { "setTxVisibilityInACV", &command::AnimCurvesView::GetTxVisibility },
        { "setTyVisibilityInACV", &command::AnimCurvesView::GetTyVisibility },
        { "setTzVisibilityInACV", &command::AnimCurvesView::GetTzVisibility },
    };
    for (const Channel& channel : channels) {
        SCOPED_TRACE(channel.command);
        RunSteps({ { channel.command, { { "visibility", "false" } }, "false", true } });
        EXPECT_FALSE(channel.get());
        RunSteps({ { channel.command, { { "visibility", "false" } }, "false", true } });
        RunSteps({ { channel.command, { { "visibility", "off" } }, "true", true } });
        EXPECT_TRUE(channel.get());
        RunSteps({
            { channel.command, { { "visibility", "" } }, "true", true },
            { channel.command, { { "visible", "false" } }, "need a visibility parameter", false },
        });
        EXPECT_TRUE(channel.get());
    }
}

TEST_F(KeyedCharacterTest, UpdateSceneGhostsAsksTheRendererAndRedraws)
{
    m_Renderer->ClearCalls();
    RunSteps({ { "updateSceneGhosts", { { "anything", "1" } }, "true", true } });
    EXPECT_EQ(1u, m_Renderer->CallsTo("RequestGhostsUpdate").size());
    EXPECT_EQ(1, m_Bus->Count("glViewportChanged"));
}

} // namespace velk::jsonengine::timeline_commands_test
