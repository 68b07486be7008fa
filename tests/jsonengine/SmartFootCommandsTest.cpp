/*
 * Drives one smart foot through JSON commands and checks three things apart: the answer text, the
 * value the foot then holds, and the reports and events on the bus. The fixture builds the foot,
 * gives its scalars known values and clears the traces of doing so. Refused commands can therefore
 * be recognised by those values coming back. Scalars answer what is in force, while pivots and the
 * up influence echo what was sent, so the tests read the latter back from the foot. The last test
 * adds a render update and an undo.
 */
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SmartFoot.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::jsonengine {
namespace smartfootcommands {

using namespace test::json;

using List = std::vector<std::string>;
using command::SmartFoot;

// A smart foot on the left ankle (depth 3) and ball, with known scalar settings.
class SmartFootCommandsTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    void SetUp() override
    {
        // The base set-up creates the scene, which the joint lookups and the graph and bus calls
        // below rely on.
        test::LockedValues<test::CharacterSceneHarness>::SetUp();
        // Attaching takes no arguments and works from the selection, so both joints must be
        // selected before it.
        command::Scene::SelectByUuids(
            { command::Scene::GetJointByName("LeftAnkle"), command::Scene::GetJointByName("LeftBall") }, true, false);
        m_Foot = command::Joint::AttachSmartFoot();
        // A fatal failure here keeps the test body from running with an empty uuid.
        ASSERT_FALSE(m_Foot.empty());
        // These numbers are what refused commands answer later: a roll of 250 gives "0.00", a heel
        // angle of 181 gives "30.00".
        SetValue(m_Foot, "Roll", 0.0);
        SetValue(m_Foot, "FootprintScale", 1.0);
        SetValue(m_Foot, "HeelStraightAngle", 30.0);
        SetValue(m_Foot, "ToeStraightAngle", 30.0);
        SetValue(m_Foot, "MaxBendAngle", 45.0);
        // The order counts: the version closes the set-up's changes, then the flag is lowered and
        // the bus emptied, so a raised flag or an event seen later comes from the test's own
        // commands.
        command::Scene::CreateVersion();
        m_Graph->SetModified(false);
        m_Bus->Clear();
    }

    // Compares each axis by itself, so a failure names the axis. A NaN on either side fails as
    // well, since no difference with NaN lies within the tolerance.
    static void ExpectNear(const maths::Real3& expected, const maths::Real3& actual)
    {
        EXPECT_NEAR(expected.x, actual.x, 1e-12);
        EXPECT_NEAR(expected.y, actual.y, 1e-12);
        EXPECT_NEAR(expected.z, actual.z, 1e-12);
    }

    // Uuid of the foot under test, sent as the "uuid" key and passed to the SmartFoot getters.
    std::string m_Foot;
};

// Missing texts, with the one "need an UUID" of the pivot commands, the first missing component named even when
// a later one is missing too, and integers that do not read.
TEST_F(SmartFootCommandsTest, MissingKeysAndUnreadableIntegersChangeNothing)
{
    const std::string& f = m_Foot;
    // A complete translation without a uuid, so the uuid is the one thing the first step can
    // complain about.
    const Keys xyz = { { "tx", "1" }, { "ty", "1" }, { "tz", "1" } };
    // Keys are matched by case: "UUID", "Tz" and "maxbendAngle" all count as missing. The error
    // texts are compared in full, so "an UUID" for pivots and "a UUID" for the others must both
    // stay. 9999999999 is above 2147483647, the largest 32-bit integer, and must be refused, not
    // wrapped.
    RunSteps("smartFoot",
        {
            { "setBallPivotTranslation", xyz, "need an UUID", false },
            { "setHeelPivotTranslation", { { "UUID", f }, { "tx", "1" }, { "ty", "1" }, { "tz", "1" } }, "need an UUID",
                false },
            { "setToePivotTranslation", { { "uuid", f }, { "ty", "1" }, { "tz", "1" } }, "need a tx value", false },
            { "setToePivotTranslation", { { "uuid", f }, { "tx", "1" } }, "need a ty value", false },
            { "setBallPivotTranslation", { { "uuid", f }, { "tx", "1" }, { "ty", "1" }, { "Tz", "1" } },
                "need a tz value", false },
            { "setFootprintScale", { { "footprintScale", "1" } }, "need a UUID", false },
            { "setFootprintScale", { { "uuid", f } }, "need a footprintScale", false },
            { "setHeelStraightAngle", { { "uuid", f } }, "need a heelStraightAngle", false },
            { "setMaxBendAngle", { { "uuid", f }, { "maxbendAngle", "1" } }, "need a maxBendAngle", false },
            { "setRoll", { { "roll", "1" } }, "need a UUID", false },
            { "setRoll", { { "uuid", f } }, "need a roll", false },
            { "setToeStraightAngle", { { "uuid", f } }, "need a toeStraightAngle", false },
            { "setPinningMode", { { "uuid", f } }, "need a pinningMode", false },
            { "setPinningMode", { { "uuid", f }, { "pinningMode", "R" } }, "pinningMode is not a valid integer",
                false },
            { "setUpInfluence", { { "pinningMode", "1" } }, "need a UUID", false },
            { "setUpInfluence", { { "uuid", f } }, "need a upInfluence", false },
            { "setUpInfluence", { { "uuid", f }, { "upInfluence", "9999999999" } },
                "upInfluence is not a valid integer", false },
        });
    // No event and no raised flag: these commands have to fail before they touch the foot.
    EXPECT_EQ(m_Bus->Events(), List {});
    EXPECT_FALSE(m_Graph->IsModified());
}

// The scalars answer the value in force: out of range, NaN and equal values keep it.
TEST_F(SmartFootCommandsTest, ScalarsAnswerTheValueInForce)
{
    const std::string& f = m_Foot;
    // Each step builds on the one before. Roll 250 is refused and answers the 0 of the set-up,
    // -100 is taken, and "abc" then answers -100. The limits themselves are allowed: a scale of 0
    // and an angle of 180 pass, -1 and 181 do not. An empty text keeps 45, and "90deg" reads as
    // 90.
    RunSteps("smartFoot",
        {
            { "setRoll", { { "uuid", f }, { "roll", "250" } }, "0.00", true },
            { "setRoll", { { "uuid", f }, { "roll", "-100" } }, "-100.00", true },
            { "setRoll", { { "uuid", f }, { "roll", "abc" } }, "-100.00", true },
            { "setFootprintScale", { { "uuid", f }, { "footprintScale", "-1" } }, "1.00", true },
            { "setFootprintScale", { { "uuid", f }, { "footprintScale", "0" } }, "0.00", true },
            { "setHeelStraightAngle", { { "uuid", f }, { "heelStraightAngle", "181" } }, "30.00", true },
            { "setHeelStraightAngle", { { "uuid", f }, { "heelStraightAngle", "180" } }, "180.00", true },
            { "setToeStraightAngle", { { "uuid", f }, { "toeStraightAngle", "-0.5" } }, "30.00", true },
            { "setToeStraightAngle", { { "uuid", f }, { "toeStraightAngle", "12.345" } }, "12.35", true },
            { "setMaxBendAngle", { { "uuid", f }, { "maxBendAngle", "" } }, "45.00", true },
            { "setMaxBendAngle", { { "uuid", f }, { "maxBendAngle", "90deg" } }, "90.00", true },
        });
    EXPECT_EQ(-100.0, SmartFoot::GetRoll(f));
    EXPECT_EQ(0.0, SmartFoot::GetFootprintScale(f));
    EXPECT_EQ(180.0, SmartFoot::GetHeelStraightAngle(f));
    // The answer was rounded to "12.35", but the foot must hold the full 12.345.
    EXPECT_EQ(12.345, SmartFoot::GetToeStraightAngle(f));
    EXPECT_EQ(90.0, SmartFoot::GetMaxBendAngle(f));
    // Two reports, for 250 and for "abc": a roll that cannot be read is reported just like one out
    // of range.
    EXPECT_EQ(2, m_Bus->CountReports("Cannot set roll"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set footprint scale"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set heel straight angle"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set toe straight angle"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set max bend angle"));
}

// The pivots answer the numbers sent, also when they equal the pivot or cannot be stored.
TEST_F(SmartFootCommandsTest, PivotsAnswerTheTranslationSent)
{
    const std::string& f = m_Foot;
    // Taken before the commands, to show afterwards that the refused NaN left the ball pivot in
    // place.
    const maths::Real3 ball = SmartFoot::GetBallPivotTranslation(f);
    // The second heel step repeats the first and must answer the same, although there is nothing
    // left to change. In the last step "x" reads as NaN and is echoed as "nan", so the answer
    // alone does not show the refusal.
    RunSteps("smartFoot",
        {
            { "setHeelPivotTranslation", { { "uuid", f }, { "tx", "1" }, { "ty", "0" }, { "tz", "0" } },
                "[1.00, 0.00, 0.00]", true },
            { "setHeelPivotTranslation", { { "uuid", f }, { "tx", "1" }, { "ty", "0" }, { "tz", "0" } },
                "[1.00, 0.00, 0.00]", true },
            { "setToePivotTranslation", { { "uuid", f }, { "tx", "1" }, { "ty", "2.5" }, { "tz", "-3" } },
                "[1.00, 2.50, -3.00]", true },
            { "setBallPivotTranslation", { { "uuid", f }, { "tx", "x" }, { "ty", "0" }, { "tz", "0" } },
                "[nan, 0.00, 0.00]", true },
        });
    ExpectNear(maths::Real3(1.0, 0.0, 0.0), SmartFoot::GetHeelPivotTranslation(f));
    ExpectNear(maths::Real3(1.0, 2.5, -3.0), SmartFoot::GetToePivotTranslation(f));
    // This would also fail if the NaN had been stored, because ExpectNear does not accept one.
    ExpectNear(ball, SmartFoot::GetBallPivotTranslation(f));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set pivot translation to a value that is not a number"));
}

// The effector settings of the foot answer as the effector commands do.
TEST_F(SmartFootCommandsTest, EffectorSettingsAnswerAsAnEffector)
{
    const std::string& f = m_Foot;
    // The fixture sets no pinning mode, so the answer expected for the refused 7 is built from the
    // current one: a mode of 1 would give "1.00".
    const std::string pinning = std::to_string(SmartFoot::GetPinningMode(f)) + ".00";
    RunSteps("smartFoot",
        {
            { "setPinningMode", { { "uuid", f }, { "pinningMode", "7" } }, pinning, true },
            { "setPinningMode", { { "uuid", f }, { "pinningMode", "2" } }, "2.00", true },
            { "setUpInfluence", { { "uuid", f }, { "upInfluence", "99" } }, "99.00", true },
        });
    EXPECT_EQ(scene::PinningMode::R, Value<scene::PinningMode>(f, "PinningMode"));
    // 99 is echoed in the answer, but the foot stores 3, the depth of its ankle, as there are no
    // more joints above to influence.
    EXPECT_EQ(3, Value<int>(f, "UpInfluence"));
    EXPECT_EQ(1, m_Bus->CountReports("Pinning mode is not valid"));
    // The refusal signals too, so the interface shows the mode kept.
    EXPECT_EQ(2, m_Bus->Count("effectorPinningModeChanged"));
}

// A wrong uuid must be harmless: the commands still succeed, raise no fatal message and leave the
// scene unmodified.
TEST_F(SmartFootCommandsTest, AUuidThatNamesNoSmartFootNeverStops)
{
    // Has to exist before the first command is sent, so that a fatal message from any of them is
    // collected and can be compared at the end.
    test::FatalCapture fatal;
    const char* pivots[] = { "setBallPivotTranslation", "setHeelPivotTranslation", "setToePivotTranslation" };
    // Each command is paired with the key of its one value, so a single loop can send them all.
    const std::vector<std::pair<std::string, std::string>> scalars = {
        { "setFootprintScale", "footprintScale" },
        { "setHeelStraightAngle", "heelStraightAngle" },
        { "setMaxBendAngle", "maxBendAngle" },
        { "setRoll", "roll" },
        { "setToeStraightAngle", "toeStraightAngle" },
        { "setPinningMode", "pinningMode" },
        { "setUpInfluence", "upInfluence" },
    };
    // Three different cases: a text that names no node, an empty text, and a real node of another
    // type. The ankle exists, so looking the node up is not enough to turn it away.
    for (const std::string& uuid :
        { std::string("not-a-node"), std::string(), command::Scene::GetJointByName("LeftAnkle") }) {
        SCOPED_TRACE(uuid);
        for (const char* command : pivots) {
            // Pivots echo the numbers even without a foot, so this answer does not mean that
            // anything was stored.
            EXPECT_EQ("[1.00, 2.00, 3.00]",
                Send("smartFoot", command, { { "uuid", uuid }, { "tx", "1" }, { "ty", "2" }, { "tz", "3" } }).response);
        }
        for (const auto& [command, key] : scalars) {
            // "1" reads both as an integer and as a decimal number, so a failure here could not be
            // blamed on the value.
            EXPECT_TRUE(Send("smartFoot", command, { { "uuid", uuid }, { key, "1" } }).succeeded) << command;
        }
    }
    EXPECT_EQ(List {}, fatal.Messages());
    // Covers the ankle too: a command that wrote to the joint would have raised the flag.
    EXPECT_FALSE(m_Graph->IsModified());
}

// A foot rolled and reshaped through JSON alone: the settings land on the foot, the solver runs with them, and
// undo takes the last change back.
TEST_F(SmartFootCommandsTest, FootTunedThroughJsonAlone)
{
    const std::string& f = m_Foot;
    // The roll is sent last because the undo below takes back just the latest change.
    RunSteps("smartFoot",
        {
            { "setToePivotTranslation", { { "uuid", f }, { "tx", "0" }, { "ty", "0" }, { "tz", "0.25" } },
                "[0.00, 0.00, 0.25]", true },
            { "setFootprintScale", { { "uuid", f }, { "footprintScale", "1.5" } }, "1.50", true },
            { "setPinningMode", { { "uuid", f }, { "pinningMode", "1" } }, "1.00", true },
            { "setRoll", { { "uuid", f }, { "roll", "50" } }, "50.00", true },
        });
    ExpectNear(maths::Real3(0.0, 0.0, 0.25), SmartFoot::GetToePivotTranslation(f));
    EXPECT_EQ(1.5, SmartFoot::GetFootprintScale(f));
    EXPECT_EQ(1, SmartFoot::GetPinningMode(f));
    EXPECT_EQ(50.0, SmartFoot::GetRoll(f));
    // Lets the solver run with the new settings before the undo, so the undo starts from an
    // evaluated scene.
    m_Renderer->RenderUpdate();

    // Stops the test if there was nothing to undo, as the two readings below would then mean
    // little.
    ASSERT_TRUE(command::Scene::Undo());
    // The roll returns from 50 to the 0 of the set-up while the scale stays at 1.5, so each
    // command is its own step in the history.
    EXPECT_EQ(0.0, SmartFoot::GetRoll(f));
    EXPECT_EQ(1.5, SmartFoot::GetFootprintScale(f));
}

} // namespace smartfootcommands
} // namespace velk::jsonengine
