/*
 * Exercises the light setters and the light listing against a known default directional light. The
 * fixture writes a white, shadow-casting light, resets the undo baseline and clears the recorded
 * signals, so the tests see just what their own calls cause. The table test checks returned
 * values, signals and messages for changes, refusals and repeats, and the others cover undo, nodes
 * that are not lights and the list of lights.
 */
#include "SettingCases.h"
#include "command/Light.h"
#include "command/LightImpl.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"

#include <gtest/gtest.h>

#include <limits>

namespace velk::command {
namespace {

using scene::Color;
using test::SettingCase;
using test::Text;

class LightSettingsTest : public test::SettingsHarness {
protected:
    void SetUp() override
    {
        SettingsHarness::SetUp();
        m_Light = SceneImpl::GetDefaultDirectional();
        // The starting values are written explicitly because the expectations depend on them: undo
        // must come back to white and Directional, and switching the casts off must count as a
        // change.
        Store(m_Light, "Color", Color(1, 1, 1, 1));
        Store(m_Light, "LightType", scene::LightType::Directional);
        Store(m_Light, "CastLight", true);
        Store(m_Light, "CastShadows", true);
        {
            // The graph is called directly here, so the mutex is taken for this block; the Light
            // setters in the tests are called without it.
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            m_Graph->ResetUndoBaseline();
        }
        // Cleared last, so that signals from preparing the light do not count in a test's expected
        // list.
        m_Bus->Clear();
    }

    // A change: one undo step, then the signal, then the redraw.
    static std::vector<std::string> Changed(const char* signal)
    {
        return { "sceneModified", signal, "glViewportChanged" };
    }
    // A refusal has no sceneModified, as nothing is stored and no undo step is made, yet the
    // setting's signal and the redraw are still expected.
    static std::vector<std::string> Refused(const char* signal) { return { signal, "glViewportChanged" }; }

    std::string m_Light;
};

TEST_F(LightSettingsTest, SettersAreUndoStepsAndRefusalsRedraw)
{
    const std::string light = m_Light;
    auto colour = [this] { return Text(Stored<Color>(m_Light, "Color")); };
    auto type = [this] { return test::EnumText(Stored<scene::LightType>(m_Light, "LightType")); };
    // Rows run in order on one light and build on each other: a refused colour returns the (1,
    // 0.5, 0, 1) set by the first row, and "cast light again" is silent because the row before it
    // switched the light off. The range is checked before the tolerance: 1.0000001 is refused
    // although it is just 0.0000001 from the stored 1.0, while 0.999995 is in range, counts as
    // equal and leaves 1.0 stored without a signal.
    Run({
        { "colour component 1", [light] { return Text(Light::SetColor(light, Color(1.0, 0.5, 0, 1))); },
            Text(Color(1.0, 0.5, 0, 1)), Changed("lightColorChanged"), nullptr, colour, Text(Color(1.0, 0.5, 0, 1)) },
        { "colour above 1", [light] { return Text(Light::SetColor(light, Color(1.0000001, 0.5, 0, 1))); },
            Text(Color(1.0, 0.5, 0, 1)), Refused("lightColorChanged"), "Light color is not valid", colour,
            Text(Color(1.0, 0.5, 0, 1)) },
        { "colour below 0", [light] { return Text(Light::SetColor(light, Color(1, 0.5, -0.0001, 1))); },
            Text(Color(1.0, 0.5, 0, 1)), Refused("lightColorChanged"), "Please use a valid light color" },
        { "colour NaN",
            [light] { return Text(Light::SetColor(light, Color(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1))); },
            Text(Color(1.0, 0.5, 0, 1)), Refused("lightColorChanged"), "Light color is not valid" },
        { "colour within the tolerance", [light] { return Text(Light::SetColor(light, Color(0.999995, 0.5, 0, 1))); },
            Text(Color(1.0, 0.5, 0, 1)), test::kNoSignals },
        { "type 3", [light] { return Text(Light::SetType(light, 3)); }, "0", Refused("lightTypeChanged"),
            "Light type is not valid", type, "0" },
        { "type huge", [light] { return Text(Light::SetType(light, 4294967295U)); }, "0", Refused("lightTypeChanged"),
            "Please use a valid light type" },
        { "type again", [light] { return Text(Light::SetType(light, 0)); }, "0", test::kNoSignals },
        { "type spot", [light] { return Text(Light::SetType(light, 2)); }, "2", Changed("lightTypeChanged"), nullptr,
            type, "2" },
        { "cast light off", [light] { return Text(Light::SetCastLight(light, false)); }, "0",
            Changed("lightCastLightChanged") },
        { "cast light again", [light] { return Text(Light::SetCastLight(light, false)); }, "0", test::kNoSignals },
        { "shadows off", [light] { return Text(Light::SetCastShadows(light, false)); }, "0",
            Changed("lightCastShadowsChanged") },
    });
}

TEST_F(LightSettingsTest, ChangesAreUndone)
{
    Light::SetColor(m_Light, Color(0.2, 0.3, 0.4, 1));
    Light::SetType(m_Light, 1);
    EXPECT_EQ(Stored<Color>(m_Light, "Color"), Color(0.2, 0.3, 0.4, 1));
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Undo goes back from the latest step: the first call reverts the type, the second the
        // colour. Two calls suffice because each setter made one step.
        ASSERT_TRUE(m_Graph->Undo());
        ASSERT_TRUE(m_Graph->Undo());
    }
    EXPECT_EQ(Stored<Color>(m_Light, "Color"), Color(1, 1, 1, 1));
    EXPECT_EQ(Stored<scene::LightType>(m_Light, "LightType"), scene::LightType::Directional);
}

// Only lights are written: another node with the same attribute names, or no node, is left alone.
TEST_F(LightSettingsTest, OtherNodesAreNotLights)
{
    const std::string notALight = SceneImpl::GetDefaultDisplaySettings();
    // Both calls hand back the value passed in, so the return value does not tell that nothing was
    // written; the empty event list does.
    EXPECT_EQ(Light::SetCastLight(notALight, false), false);
    EXPECT_EQ(Light::SetColor("", Color(0, 0, 0, 1)), Color(0, 0, 0, 1));
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(LightSettingsTest, GetAllListsEveryLight)
{
    const std::vector<std::string> lights = Light::GetAll();
    // Comparing vectors checks the order as well as the names.
    EXPECT_EQ(lights, m_Graph->GetNodesOfType(scene::NodeTypes::Light));
    // Without this check two empty lists would pass as equal.
    EXPECT_NE(std::find(lights.begin(), lights.end(), m_Light), lights.end());
}

} // namespace
} // namespace velk::command
