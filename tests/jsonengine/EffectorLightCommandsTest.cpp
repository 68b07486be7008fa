/*
 * Drives the JSON commands of the "effector" and "light" objects against a real scene and checks
 * both the reply text and what the scene then holds. Each test starts from the effector and light
 * that SetUp leaves in a known state, with the modified flag cleared and the bus emptied. Commands
 * go out through RunSteps or Send; the stored values are then read back with Value, and the
 * signals and error reports are counted on m_Bus. The cases run from malformed requests, through
 * refused and clamped values, to identifiers of the wrong kind and undo.
 */
#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/Color.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine {
namespace effectorlightcommands {

using namespace test::json;

using List = std::vector<std::string>;
using velk::scene::Color;

// An effector on the spine (depth 1) and the default directional light, white, directional, without shadows.
class EffectorLightCommandsTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    void SetUp() override
    {
        test::LockedValues<test::CharacterSceneHarness>::SetUp();
        // The effector is attached to whatever is selected, so the joint has to be selected first.
        // The joint chosen matters: its depth is the upper bound the up influence is tested
        // against.
        command::Scene::SelectByUuids({ command::Scene::GetJointByName("Spine") }, true, false);
        const List effectors = command::Joint::AttachNumIKEffector();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs with an empty effector identifier.
        ASSERT_EQ(1u, effectors.size());
        m_Effector = effectors.front();
        {
            // SceneImpl is called with the scene mutex held, unlike the command::Scene calls
            // around it. The inner braces release the lock before the SetValue calls below.
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Light = command::SceneImpl::GetDefaultDirectional();
        }
        ASSERT_FALSE(m_Light.empty());
        // These four values are the baseline that later expectations spell out: a refused colour
        // answers "1 1 1 1" and a refused type answers "0" because of what is written here.
        SetValue(m_Light, "Color", Color(1.0, 1.0, 1.0, 1.0));
        SetValue(m_Light, "LightType", scene::LightType::Directional);
        SetValue(m_Light, "CastLight", true);
        SetValue(m_Light, "CastShadows", false);
        // Closes the setup as a version of its own, so that undoing a change made by a test does
        // not also take back these writes.
        command::Scene::CreateVersion();
        // Resetting the flag and the bus comes last, because attaching the effector and writing
        // the light are themselves edits. The tests' exact signal counts, and their checks that
        // nothing was modified, start from this point.
        m_Graph->SetModified(false);
        m_Bus->Clear();
    }

    std::string m_Effector;
    std::string m_Light;
};

TEST_F(EffectorLightCommandsTest, MissingKeysAndUnreadableIntegersChangeNothing)
{
    const std::string& e = m_Effector;
    const std::string& l = m_Light;
    // Each step gives the command, its parameters, the expected response and whether it succeeds.
    // Keys are case sensitive: "PinningMode" and "UUID" count as absent. With no parameters at
    // all, setUpInfluence complains of the UUID, so that is checked before the value.
    RunSteps("effector",
        {
            { "setPinningMode", { { "pinningMode", "1" } }, "need a UUID", false },
            { "setPinningMode", { { "uuid", e }, { "PinningMode", "1" } }, "need a pinningMode", false },
            { "setPinningMode", { { "uuid", e }, { "pinningMode", "T" } }, "pinningMode is not a valid integer",
                false },
            { "setPriority", { { "UUID", e }, { "priority", "1" } }, "need a UUID", false },
            { "setPriority", { { "uuid", e } }, "need an priority", false },
            { "setPriority", { { "uuid", e }, { "priority", "-" } }, "priority is not a valid integer", false },
            { "setUpInfluence", {}, "need a UUID", false },
            { "setUpInfluence", { { "uuid", e }, { "upinfluence", "1" } }, "need an upInfluence", false },
        });
    // Colour components are checked in the order r, g, b, and the first one absent is named: with
    // only r given, the reply asks for g although b is missing too. An alpha does not stand in for
    // b.
    RunSteps("light",
        {
            { "setCastLight", { { "castLight", "false" } }, "need a UUID", false },
            { "setCastLight", { { "uuid", l } }, "need a castLight parameter", false },
            { "setCastShadows", { { "uuid", l }, { "castshadows", "true" } }, "need a castShadows parameter", false },
            { "setColor", { { "r", "0" }, { "g", "0" }, { "b", "0" } }, "need a UUID", false },
            { "setColor", { { "uuid", l }, { "g", "0" }, { "b", "0" } }, "need a r component for light color", false },
            { "setColor", { { "uuid", l }, { "r", "0" } }, "need a g component for light color", false },
            { "setColor", { { "uuid", l }, { "r", "0" }, { "g", "0" }, { "a", "0" } },
                "need a b component for light color", false },
            { "setType", { { "lightType", "1" } }, "need a UUID to set lightType", false },
            { "setType", { { "uuid", l }, { "type", "1" } }, "need a lightType", false },
            { "setType", { { "uuid", l }, { "lightType", "spot" } }, "lightType is not a valid integer", false },
        });
    // A request refused for its keys or its integer text must send no signal at all, unlike a
    // well-formed value out of range, which the next tests show does signal.
    EXPECT_EQ(m_Bus->Events(), List {});
    EXPECT_FALSE(m_Graph->IsModified());
}

// Pinning mode and priority answer the value in force; the up influence the value sent, while the effector
// keeps it within its joint's depth.
TEST_F(EffectorLightCommandsTest, EffectorSettersAnswerTheirValues)
{
    const std::string& e = m_Effector;
    // Read from the effector instead of being assumed, since SetUp does not set it. The two
    // refused modes, 7 and -1, must both answer this value, written with two decimals as the
    // effector's numeric replies are.
    const int pinning = static_cast<int>(Value<scene::PinningMode>(e, "PinningMode"));
    const std::string pinningText = std::to_string(pinning) + ".00";
    RunSteps("effector",
        {
            { "setPinningMode", { { "uuid", e }, { "pinningMode", "7" } }, pinningText, true },
            { "setPinningMode", { { "uuid", e }, { "pinningMode", "-1" } }, pinningText, true },
            { "setPinningMode", { { "uuid", e }, { "pinningMode", "1" } }, "1.00", true },
            { "setPriority", { { "uuid", e }, { "priority", "3" } }, "3.00", true },
            { "setPriority", { { "uuid", e }, { "priority", "-1" } }, "3.00", true },
            { "setUpInfluence", { { "uuid", e }, { "upInfluence", "4" } }, "4.00", true },
            { "setUpInfluence", { { "uuid", e }, { "upInfluence", "0" } }, "0.00", true },
        });
    EXPECT_EQ(scene::PinningMode::T, Value<scene::PinningMode>(e, "PinningMode"));
    EXPECT_EQ(3, Value<int>(e, "Priority"));
    // Zero is the last value sent, so this says nothing about the 4 before it; the clamp needs the
    // separate step further down.
    EXPECT_EQ(0, Value<int>(e, "UpInfluence"));
    EXPECT_EQ(2, m_Bus->CountReports("Pinning mode is not valid"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot set negative priority"));
    // Three requests give three signals: the refused 7 and -1, and the accepted 1.
    EXPECT_EQ(3, m_Bus->Count("effectorPinningModeChanged"));
    // Refusals signal too, so the interface shows the value kept.
    EXPECT_EQ(2, m_Bus->Count("effectorPriorityChanged"));
    EXPECT_EQ(2, m_Bus->Count("effectorUpInfluenceChanged"));

    // The clamp to the depth of the joint.
    RunSteps("effector", { { "setUpInfluence", { { "uuid", e }, { "upInfluence", "9" } }, "9.00", true } });
    // The reply said 9.00, yet the effector holds 1, the depth of the spine. A caller that needs
    // the effective influence has to read the attribute back.
    EXPECT_EQ(1, Value<int>(e, "UpInfluence"));
}

// Flags and type answer the value in force; the colour the colour in force as a stream writes it, always
// opaque.
TEST_F(EffectorLightCommandsTest, LightSettersAnswerTheValueInForce)
{
    const std::string& l = m_Light;
    // A component above 1 and one that is not a number are refused alike, leaving the whole colour
    // as it was. The alpha of 0 is accepted but ignored. For the flags, "yes" reads as true
    // instead of being an error.
    RunSteps("light",
        {
            { "setColor", { { "uuid", l }, { "r", "2" }, { "g", "1" }, { "b", "1" } }, "1 1 1 1", true },
            { "setColor", { { "uuid", l }, { "r", "abc" }, { "g", "1" }, { "b", "1" } }, "1 1 1 1", true },
            { "setColor", { { "uuid", l }, { "r", "0.5" }, { "g", "0.5" }, { "b", "0.5" }, { "a", "0" } },
                "0.5 0.5 0.5 1", true },
            { "setCastShadows", { { "uuid", l }, { "castShadows", "yes" } }, "true", true },
            { "setCastLight", { { "uuid", l }, { "castLight", "false" } }, "false", true },
            { "setCastLight", { { "uuid", l }, { "castLight", "" } }, "true", true },
            { "setType", { { "uuid", l }, { "lightType", "3" } }, "0", true },
            { "setType", { { "uuid", l }, { "lightType", "-1" } }, "0", true },
            { "setType", { { "uuid", l }, { "lightType", "2" } }, "2", true },
        });
    EXPECT_EQ(Color(0.5, 0.5, 0.5, 1.0), Value<Color>(l, "Color"));
    EXPECT_TRUE(Value<bool>(l, "CastShadows"));
    EXPECT_TRUE(Value<bool>(l, "CastLight"));
    EXPECT_EQ(scene::LightType::Spot, Value<scene::LightType>(l, "LightType"));
    // One report for the red of 2 and one for "abc". The lightColorChanged count below is 3, since
    // the accepted grey signals as well.
    EXPECT_EQ(2, m_Bus->CountReports("Light color is not valid"));
    EXPECT_EQ(2, m_Bus->CountReports("Light type is not valid"));
    EXPECT_EQ(3, m_Bus->Count("lightColorChanged"));
    EXPECT_EQ(1, m_Bus->Count("lightCastShadowsChanged"));
    EXPECT_EQ(2, m_Bus->Count("lightCastLightChanged"));
    EXPECT_EQ(3, m_Bus->Count("lightTypeChanged"));

    // The whole reply, byte for byte, for a colour and for a missing component.
    EXPECT_EQ(R"({"command":"setColor","object":"light","response":"0.5 0.5 0.5 1","succeeded":true})",
        Send("light", "setColor", { { "uuid", l }, { "r", "0.5" }, { "g", "0.5" }, { "b", "0.5" } }).text);
    // A failed reply keeps the same four members as a successful one, with the error text in
    // "response".
    EXPECT_EQ(
        R"({"command":"setColor","object":"light","response":"need a g component for light color","succeeded":false})",
        Send("light", "setColor", { { "uuid", l }, { "r", "0.5" } }).text);
}

// A well-formed request whose target is unsuitable still answers success, raises no fatal message
// and edits nothing. The spine is the telling case: the node exists, but it is a joint, so finding
// the node is not enough and its kind matters too.
TEST_F(EffectorLightCommandsTest, AUuidThatNamesNoEffectorOrLightNeverStops)
{
    // Declared ahead of the loop so that one capture covers all the identifiers and commands; it
    // is examined once at the end.
    test::FatalCapture fatal;
    for (const std::string& uuid :
        { std::string("not-a-node"), std::string(), command::Scene::GetJointByName("Spine") }) {
        SCOPED_TRACE(uuid);
        for (const char* command : { "setPinningMode", "setPriority", "setUpInfluence" }) {
            // The comparison goes through std::string because comparing two const char* would
            // compare addresses, not text.
            const std::string key = command == std::string("setPinningMode") ? "pinningMode"
                : command == std::string("setPriority")                      ? "priority"
                                                                             : "upInfluence";
            EXPECT_TRUE(Send("effector", command, { { "uuid", uuid }, { key, "1" } }).succeeded) << command;
        }
        // The values sent to the light commands all differ from what SetUp gave the default light,
        // so a command that fell back to that light would make a real change, not rewrite the same
        // value.
        EXPECT_TRUE(Send("light", "setCastLight", { { "uuid", uuid }, { "castLight", "false" } }).succeeded);
        EXPECT_TRUE(Send("light", "setCastShadows", { { "uuid", uuid }, { "castShadows", "true" } }).succeeded);
        EXPECT_TRUE(
            Send("light", "setColor", { { "uuid", uuid }, { "r", "0" }, { "g", "0" }, { "b", "0" } }).succeeded);
        EXPECT_TRUE(Send("light", "setType", { { "uuid", uuid }, { "lightType", "1" } }).succeeded);
    }
    EXPECT_EQ(List {}, fatal.Messages());
    EXPECT_FALSE(m_Graph->IsModified());
}

// An effector pinned and a light set up through JSON alone; the solver runs with the new pinning, and undo
// steps back through the light's changes one at a time.
TEST_F(EffectorLightCommandsTest, EffectorAndLightThroughJsonAlone)
{
    const std::string& e = m_Effector;
    const std::string& l = m_Light;
    RunSteps("effector",
        {
            { "setPinningMode", { { "uuid", e }, { "pinningMode", "0" } }, "0.00", true },
            { "setPriority", { { "uuid", e }, { "priority", "2" } }, "2.00", true },
            { "setUpInfluence", { { "uuid", e }, { "upInfluence", "1" } }, "1.00", true },
        });
    // Type first, then colour: the undo checks below rely on this order. The components 0.25, 0.5
    // and 0.75 are exact in binary, so the colour can be compared for equality after its trip
    // through text.
    RunSteps("light",
        {
            { "setType", { { "uuid", l }, { "lightType", "1" } }, "1", true },
            { "setColor", { { "uuid", l }, { "r", "0.25" }, { "g", "0.5" }, { "b", "0.75" } }, "0.25 0.5 0.75 1",
                true },
        });
    EXPECT_EQ(scene::PinningMode::None, Value<scene::PinningMode>(e, "PinningMode"));
    EXPECT_EQ(2, Value<int>(e, "Priority"));
    EXPECT_EQ(1, Value<int>(e, "UpInfluence"));
    EXPECT_EQ(scene::LightType::Point, Value<scene::LightType>(l, "LightType"));
    EXPECT_EQ(Color(0.25, 0.5, 0.75, 1.0), Value<Color>(l, "Color"));
    // Runs an update with pinning None, priority 2 and up influence 1 in place, before any undo.
    m_Renderer->RenderUpdate();

    // The test creates no version between the two light commands, yet the first undo takes back
    // the colour alone and leaves the type at Point. Each setter therefore makes its own undo
    // step, and the second undo restores Directional.
    ASSERT_TRUE(command::Scene::Undo());
    EXPECT_EQ(Color(1.0, 1.0, 1.0, 1.0), Value<Color>(l, "Color"));
    EXPECT_EQ(scene::LightType::Point, Value<scene::LightType>(l, "LightType"));
    ASSERT_TRUE(command::Scene::Undo());
    EXPECT_EQ(scene::LightType::Directional, Value<scene::LightType>(l, "LightType"));
}

} // namespace effectorlightcommands
} // namespace velk::jsonengine
