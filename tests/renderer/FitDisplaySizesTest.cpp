// After an import the display sizes follow the character's bones and the default light is switched on or off.
#include "support/CommandHarness.h"
#include "support/SmallCharacter.h"

#include "command/CheckedMutex.h"
#include "command/SceneImpl.h"
#include "renderer/OVRARenderer.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using velk::command::SceneImpl;
using velk::scene::Color;

class FitDisplaySizes : public velk::test::CommandHarness { };

TEST_F(FitDisplaySizes, SizesFollowTheBonesAndTheDefaultLightFollowsTheLightCount)
{
    // The mean runs over all entries of the skeleton, the root's offset included. The expected
    // size is four times it, so a mean of 0.5 would give 2.
    double meanBone = 0.0;
    for (const auto& spec : velk::test::SmallCharacter::Skeleton())
        meanBone += spec.offset.Length();
    meanBone /= static_cast<double>(velk::test::SmallCharacter::Skeleton().size());

    // The default light counts as one, so a single extra light is enough to switch it off. Pure
    // black ambient rises to 0.25 while the default light is alone; a blue of 0.001 already counts
    // as a chosen colour, and with a second light even black is kept.
    const struct {
        const char* name;
        bool character;
        int extraLights;
        Color ambient;
        double size; // both sizes after the call
        bool lightOn; // CastLight and CastShadows of the default light
        Color ambientAfter;
    } cases[] = {
        { "no joints, one light, black ambient", false, 0, { 0, 0, 0, 1 }, 1.0, true, { 0.25, 0.25, 0.25, 1 } },
        { "a character, one light, grey ambient", true, 0, { 0.5, 0.5, 0.5, 1 }, 4.0 * meanBone, true,
            { 0.5, 0.5, 0.5, 1 } },
        { "an almost black ambient is kept", true, 0, { 0, 0, 0.001, 1 }, 4.0 * meanBone, true, { 0, 0, 0.001, 1 } },
        { "a character and a second light", true, 1, { 0, 0, 0, 1 }, 4.0 * meanBone, false, { 0, 0, 0, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a new scene. The framework's own SetUp and TearDown enclose the test, so
        // the calls stay paired.
        TearDown();
        SetUp();
        if (c.character)
            ImportCharacter();
        // Held to the end of the loop body, so it is released before the next row's TearDown; the
        // import has finished by then.
        std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
        const std::string light = m_Graph->GetDefaultDirectionalUuid();
        ASSERT_FALSE(light.empty());
        // Both attributes start opposite to the expected result, so the row passes only if the
        // call really writes them.
        m_Graph->SetAttributeValue(light, "CastLight", !c.lightOn);
        m_Graph->SetAttributeValue(light, "CastShadows", !c.lightOn);
        for (int i = 0; i < c.extraLights; ++i)
            m_Graph->CreateNode(velk::scene::NodeTypes::Light, "Extra");
        velk::command::CommandStatus status = 0;
        SceneImpl::SetAmbientColor(c.ambient, status);

        velk::renderer::OVRARenderer renderer;
        renderer.FitDisplaySizesToScene();

        const std::string settings = SceneImpl::GetDefaultDisplaySettings();
        double icons = 0.0, joints = 0.0;
        m_Graph->GetAttributeValue(settings, "IconsSize", icons);
        m_Graph->GetAttributeValue(settings, "JointsSize", joints);
        EXPECT_NEAR(icons, c.size, 1e-9);
        EXPECT_NEAR(joints, c.size, 1e-9);
        // Preset to the wrong values again, so an attribute that cannot be read fails the check.
        bool castLight = !c.lightOn, castShadows = !c.lightOn;
        m_Graph->GetAttributeValue(light, "CastLight", castLight);
        m_Graph->GetAttributeValue(light, "CastShadows", castShadows);
        EXPECT_EQ(castLight, c.lightOn);
        EXPECT_EQ(castShadows, c.lightOn);
        EXPECT_EQ(SceneImpl::GetGlobalAmbient(), c.ambientAfter);
    }
}

} // namespace
