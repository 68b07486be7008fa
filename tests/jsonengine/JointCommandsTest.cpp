#include "command/Scene.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::jsonengine {
namespace jointcommands {

using namespace test::json;

using List = std::vector<std::string>;

class JointCommandsTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    void SetUp() override
    {
        test::LockedValues<test::CharacterSceneHarness>::SetUp();
        // The down-influence steps are refused under a sketch brush; start from a drag brush.
        SetValue(command::Scene::GetDefaultToolSettings(), "Brush", scene::Brush::TranslateIK);
        m_Bus->Clear();
    }

    std::string J(const std::string& name) { return command::Scene::GetJointByName(name); }

    int Count(const char* signal) const { return m_Bus->Count(signal); }
};

// Every key's missing text (typos and all), a key in another case, and integer texts that do not read: each
// fails, names its key, and leaves the scene and the bus alone.
TEST_F(JointCommandsTest, MissingKeysAndUnreadableIntegersChangeNothing)
{
    const std::string spine = J("Spine");
    const std::string wrist = J("LeftWrist");
    m_Graph->SetModified(false);
    RunSteps("joint",
        {
            { "decreaseDownInfluence", {}, "need a UUID to DecreaseDownInfluence", false },
            { "decreaseUpInfluence", { { "UUID", wrist } }, "need a UUID to DecreaseUpInfluence", false },
            { "increaseDownInfluence", { { "uid", wrist } }, "need a UUID to IncreaseDownInfluence", false },
            { "increaseUpInfluence", {}, "need a UUID to IncreaseUpInfluence", false },
            { "setAnatomicalType", { { "anatomicalType", "7" } }, "need a UUID", false },
            { "setAnatomicalType", { { "uuid", spine }, { "type", "7" } }, "need a type", false },
            { "setDownInfluence", { { "downInfluence", "1" } }, "need a UUID", false },
            { "setDownInfluence", { { "uuid", spine } }, "need a downInfluence", false },
            { "setDownPinningMode", { { "uuid", spine } }, "need a downPinningMode", false },
            { "setRotWeight", { { "uuid", spine }, { "rotWeight", "5" } }, "need a weight", false },
            { "setTransWeight", { { "uuid", spine }, { "transweight", "5" } }, "need a weight", false },
            { "setSketchable", { { "uuid", spine } }, "need a sketchable parameter", false },
            { "setUpInfluence", { { "uuid", wrist }, { "UpInfluence", "1" } }, "need a upInfluence", false },
            { "setUpInfluence", { { "uuid", wrist }, { "upInfluence", "two" } }, "upInfluence is not a valid integer",
                false },
            { "setDownInfluence", { { "uuid", spine }, { "downInfluence", "2147483648" } },
                "downInfluence is not a valid integer", false },
            { "setAnatomicalType", { { "uuid", spine }, { "anatomicalType", "" } },
                "anatomicalType is not a valid integer", false },
            { "setDownPinningMode", { { "uuid", spine }, { "downPinningMode", "T" } },
                "downPinningMode is not a valid integer", false },
        });
    EXPECT_EQ(m_Bus->Events(), List {});
    EXPECT_FALSE(m_Graph->IsModified());
    EXPECT_EQ(5, Value<int>(spine, "AnatomicalType"));
}

// The influence setters answer the value sent while the joint keeps the clamped or old one; the steps answer
// the influence they leave.
TEST_F(JointCommandsTest, InfluenceSettersEchoTheRequestAndStepsTheResult)
{
    const std::string wrist = J("LeftWrist"); // depth 5
    const std::string knee = J("LeftKnee"); // two joints below
    SetValue(wrist, "UpInfluence", 3);
    m_Bus->Clear();
    RunSteps("joint",
        {
            { "setUpInfluence", { { "uuid", wrist }, { "upInfluence", "-2" } }, "-2.00", true },
            { "setUpInfluence", { { "uuid", wrist }, { "upInfluence", "10" } }, "10.00", true },
            { "increaseUpInfluence", { { "uuid", wrist } }, "5.00", true },
            { "decreaseUpInfluence", { { "uuid", wrist } }, "4.00", true },
        });
    EXPECT_EQ(4, Value<int>(wrist, "UpInfluence"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set up influence as it is negative."));
    // The clamp, and the step at the depth.
    EXPECT_EQ(2, m_Bus->CountReports("Up influence exceeded attached joint depth"));
    // The unchanged step announces nothing.
    EXPECT_EQ(3, Count("jointUpInfluenceChanged"));

    m_Bus->Clear();
    RunSteps("joint",
        {
            { "setDownInfluence", { { "uuid", knee }, { "downInfluence", "3" } }, "3.00", true },
            { "increaseDownInfluence", { { "uuid", knee } }, "1.00", true },
            { "decreaseDownInfluence", { { "uuid", knee } }, "0.00", true },
            { "decreaseDownInfluence", { { "uuid", knee } }, "0.00", true },
            { "setDownInfluence", { { "uuid", knee }, { "downInfluence", " 2 joints" } }, "2.00", true },
        });
    EXPECT_EQ(2, Value<int>(knee, "DownInfluence"));
    // The value above the joints below, and the step below 0.
    EXPECT_EQ(2, m_Bus->CountReports("Cannot set down influence as it is not in [0..jointDepth] range"));
    EXPECT_GE(Count("jointDownInfluenceChanged"), 3);

    // Under a sketch brush the steps keep the influence and say why.
    SetValue(command::Scene::GetDefaultToolSettings(), "Brush", scene::Brush::Sketch);
    m_Bus->Clear();
    RunSteps("joint",
        {
            { "increaseDownInfluence", { { "uuid", knee } }, "2.00", true },
            { "decreaseDownInfluence", { { "uuid", knee } }, "2.00", true },
        });
    EXPECT_EQ(2, Value<int>(knee, "DownInfluence"));
    EXPECT_EQ(2, m_Bus->CountReports("Cannot change down influence while sketching."));
    EXPECT_EQ(0, Count("jointDownInfluenceChanged"));
}

// Type and weights answer the value in force; the down pinning mode the mode sent; sketchable whether the flag
// was stored, as "1" or "0".
TEST_F(JointCommandsTest, SettingsAnswerTheirOwnForms)
{
    const std::string spine = J("Spine");
    SetValue(spine, "RotWeight", 100.0);
    SetValue(spine, "TransWeight", 100.0);
    m_Bus->Clear();
    RunSteps("joint",
        {
            { "setAnatomicalType", { { "uuid", spine }, { "anatomicalType", "1" } }, "5", true },
            { "setAnatomicalType", { { "uuid", spine }, { "anatomicalType", "7.9" } }, "7", true },
            { "setDownPinningMode", { { "uuid", spine }, { "downPinningMode", "-1" } }, "-1.00", true },
            { "setDownPinningMode", { { "uuid", spine }, { "downPinningMode", "1" } }, "1.00", true },
            { "setRotWeight", { { "uuid", spine }, { "RotWeight", "abc" } }, "100.00", true },
            { "setRotWeight", { { "uuid", spine }, { "RotWeight", " 2.5e1" } }, "25.00", true },
            { "setRotWeight", { { "uuid", spine }, { "RotWeight", "100.5" } }, "25.00", true },
            { "setTransWeight", { { "uuid", spine }, { "TransWeight", "" } }, "100.00", true },
            { "setTransWeight", { { "uuid", spine }, { "TransWeight", "60kg" } }, "60.00", true },
            { "setSketchable", { { "uuid", spine }, { "sketchable", "False" } }, "1", true },
            { "setSketchable", { { "uuid", command::Scene::GetDefaultTime() }, { "sketchable", "true" } }, "0", true },
        });
    EXPECT_EQ(7, Value<int>(spine, "AnatomicalType"));
    EXPECT_EQ(scene::PinningMode::T, Value<scene::PinningMode>(spine, "DownPinningMode"));
    EXPECT_EQ(25.0, Value<double>(spine, "RotWeight"));
    EXPECT_EQ(60.0, Value<double>(spine, "TransWeight"));
    EXPECT_TRUE(Value<bool>(spine, "Sketchable"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set joint type"));
    EXPECT_EQ(1, m_Bus->CountReports("Down pinning mode is not valid"));
    EXPECT_EQ(2, Count("jointAnatomicalTypeChanged"));
    EXPECT_EQ(2, Count("jointDownPinningModeChanged"));
    EXPECT_EQ(5, Count("jointWeightChanged"));

    // A value sent as a JSON number arrives as the empty text: a decimal then reads NaN and is refused, a
    // lenient switch reads true.
    const std::string uuid = "\"uuid\":\"" + spine + "\"";
    EXPECT_EQ("25.00",
        SendText(R"({"object":"joint","command":"setRotWeight","parameters":{)" + uuid + R"(,"RotWeight":50}})")
            .response);
    SetValue(spine, "Sketchable", false);
    EXPECT_EQ("1",
        SendText(R"({"object":"joint","command":"setSketchable","parameters":{)" + uuid + R"(,"sketchable":false}})")
            .response);
    EXPECT_TRUE(Value<bool>(spine, "Sketchable"));
}

// A uuid that names no joint reaches the command layer unchecked; it refuses with its neutral value and the
// reply keeps its row's success form.
TEST_F(JointCommandsTest, AUuidThatNamesNoJointNeverStops)
{
    test::FatalCapture fatal;
    m_Graph->SetModified(false);
    for (const std::string& uuid : { std::string("not-a-node"), std::string(), command::Scene::GetDefaultCamera() }) {
        SCOPED_TRACE(uuid);
        const std::vector<std::pair<std::string, Keys>> commands = {
            { "decreaseDownInfluence", { { "uuid", uuid } } },
            { "decreaseUpInfluence", { { "uuid", uuid } } },
            { "increaseDownInfluence", { { "uuid", uuid } } },
            { "increaseUpInfluence", { { "uuid", uuid } } },
            { "setAnatomicalType", { { "uuid", uuid }, { "anatomicalType", "7" } } },
            { "setDownInfluence", { { "uuid", uuid }, { "downInfluence", "1" } } },
            { "setDownPinningMode", { { "uuid", uuid }, { "downPinningMode", "1" } } },
            { "setRotWeight", { { "uuid", uuid }, { "RotWeight", "50" } } },
            { "setTransWeight", { { "uuid", uuid }, { "TransWeight", "50" } } },
            { "setSketchable", { { "uuid", uuid }, { "sketchable", "true" } } },
            { "setUpInfluence", { { "uuid", uuid }, { "upInfluence", "1" } } },
        };
        for (const auto& [command, parameters] : commands) {
            const Reply reply = Send("joint", command, parameters);
            EXPECT_TRUE(reply.succeeded) << command;
        }
    }
    EXPECT_EQ(List {}, fatal.Messages());
    EXPECT_FALSE(m_Graph->IsModified());
}

// A wrist rigged through JSON alone: every setting lands on the joint, the solver runs with it, and one undo
// takes back the last change only.
TEST_F(JointCommandsTest, WristRiggedThroughJsonAlone)
{
    const std::string wrist = J("LeftWrist");
    RunSteps("joint",
        {
            { "setAnatomicalType", { { "uuid", wrist }, { "anatomicalType", "5" } }, "5", true },
            { "setUpInfluence", { { "uuid", wrist }, { "upInfluence", "2" } }, "2.00", true },
            { "increaseUpInfluence", { { "uuid", wrist } }, "3.00", true },
            { "setRotWeight", { { "uuid", wrist }, { "RotWeight", "30" } }, "30.00", true },
            { "setTransWeight", { { "uuid", wrist }, { "TransWeight", "60" } }, "60.00", true },
            { "setDownPinningMode", { { "uuid", wrist }, { "downPinningMode", "0" } }, "0.00", true },
            { "setSketchable", { { "uuid", wrist }, { "sketchable", "false" } }, "1", true },
        });
    EXPECT_EQ(5, Value<int>(wrist, "AnatomicalType"));
    EXPECT_EQ(3, Value<int>(wrist, "UpInfluence"));
    EXPECT_EQ(30.0, Value<double>(wrist, "RotWeight"));
    EXPECT_EQ(60.0, Value<double>(wrist, "TransWeight"));
    EXPECT_EQ(scene::PinningMode(0), Value<scene::PinningMode>(wrist, "DownPinningMode"));
    EXPECT_FALSE(Value<bool>(wrist, "Sketchable"));
    EXPECT_TRUE(m_Graph->IsModified());
    m_Renderer->RenderUpdate();

    ASSERT_TRUE(command::Scene::Undo());
    EXPECT_EQ(scene::PinningMode::TR, Value<scene::PinningMode>(wrist, "DownPinningMode"));
    EXPECT_EQ(60.0, Value<double>(wrist, "TransWeight"));
}

} // namespace jointcommands
} // namespace velk::jsonengine
