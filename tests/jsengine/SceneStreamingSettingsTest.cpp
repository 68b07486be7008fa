/*
 * Scripts change the streaming settings of the current scene, and the tests follow a change from
 * the command text sent to the value stored in the default streaming settings node. The joint
 * space is passed by name, so texts that name no space are tried as well. The last test covers the
 * request to send joint values at once, which travels as a signal and not as a command.
 */
#include "jsengine/SceneCallFixture.h"

#include "command/Scene.h"
#include "scene/SceneEnumerations.h"

namespace velk::test {

namespace scene_streaming_settings_test {

using SceneStreamingSettingsTest = SceneCallFixture;

// This checks the sending side alone. The name Local is sent on unchanged although the settings do
// not take it, so the refusal happens after the command has been sent.
TEST_F(SceneStreamingSettingsTest, SettersSendTheirCommandWithTheirKeys)
{
    ExpectSends({
        { "currentScene.setStreamingMode(2)", "scene.setStreamingMode streamingMode:2 " },
        { "currentScene.setStreamingFPS(30)", "scene.setStreamingFPS streamingFPS:30 " },
        { "currentScene.setSendInactive(false)", "scene.setSendInactive sendInactive:false " },
        { "currentScene.setStreamInactive(true)", "scene.setStreamInactive streamInactive:true " },
        { "currentScene.setStreamingJointOrientMode(1)", "scene.setStreamingJointOrientMode jointOrientMode:1 " },
        { "currentScene.setStreamingJointSpace('Parent')", "scene.setStreamingJointSpace jointSpace:Parent " },
        { "currentScene.setStreamingJointSpace('Local')", "scene.setStreamingJointSpace jointSpace:Local " },
    });
    // The table asked for mode 2, so streaming is put back to 0 before the test ends.
    Qml("currentScene.setStreamingMode(0)");
}

// Reads the values from the node itself, so a setter that sent the right text but stored nothing
// would fail here.
TEST_F(SceneStreamingSettingsTest, SettingsReachTheStreamingSettingsNode)
{
    const std::string settings = command::Scene::GetDefaultStreamingSettings();
    Qml("currentScene.setStreamingFPS(24); currentScene.setStreamInactive(true); currentScene.setSendInactive(true)");
    EXPECT_EQ(Value<int>(settings, "StreamingFPS"), 24);
    EXPECT_TRUE(Value<bool>(settings, "StreamInactive"));
    EXPECT_TRUE(Value<bool>(settings, "SendInactive"));
    // 0 stands for Discard in the enumeration, and the change is announced exactly once.
    Qml("currentScene.setStreamingJointOrientMode(0)");
    EXPECT_EQ(
        Value<scene::StreamingJointOrientMode>(settings, "JointOrientMode"), scene::StreamingJointOrientMode::Discard);
    EXPECT_EQ(m_Bus->Count("streamingJointOrientModeChanged"), 1);
}

TEST_F(SceneStreamingSettingsTest, JointSpaceIsTakenByNameAndAnyOtherTextIsRefused)
{
    const std::string settings = command::Scene::GetDefaultStreamingSettings();
    // The order of the rows carries the test. Local and parent come right after ParentInWorld and
    // expect that same value, which shows that a refused text keeps the space in force. The last
    // row then takes Parent, so the match depends on upper and lower case.
    const std::pair<const char*, scene::Space> cases[] = {
        { "World", scene::Space::World },
        { "ParentInWorld", scene::Space::ParentInWorld },
        { "Local", scene::Space::ParentInWorld },
        { "parent", scene::Space::ParentInWorld },
        { "Parent", scene::Space::Parent },
    };
    for (const auto& [text, space] : cases) {
        Qml(QStringLiteral("currentScene.setStreamingJointSpace('%1')").arg(QLatin1String(text)));
        EXPECT_EQ(Value<scene::Space>(settings, "StreamingJointSpace"), space) << text;
    }
}

// With no peer connected the call still raises its two signals in this order, sends no command and
// leaves the streaming mode as it was.
TEST_F(SceneStreamingSettingsTest, SendJointsValuesWithoutPeerOnlyAsksAndRedraws)
{
    const std::string settings = command::Scene::GetDefaultStreamingSettings();
    // Read before the call, so the comparison at the end does not depend on which mode is the
    // default.
    const auto mode = Value<scene::StreamingMode>(settings, "StreamingMode");
    EXPECT_TRUE(SentBy(QStringLiteral("currentScene.sendJointsValues(true)")).isEmpty());
    EXPECT_EQ(m_Bus->Signals(), (std::vector<std::string> { "streamingSendNow", "glViewportChanged" }));
    EXPECT_EQ(Value<scene::StreamingMode>(settings, "StreamingMode"), mode);
}

} // namespace scene_streaming_settings_test

} // namespace velk::test
