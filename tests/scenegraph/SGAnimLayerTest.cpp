/*
 * Checks the graph node that wraps a motionedit layer. Its inputs reach the model layer when an
 * output is read, and the outputs then give back the same values. New layers take their level from
 * a counter that all of them share, so a test that expects exact levels resets it first. The name
 * and undo tracking are checked as well.
 */
#include "scenegraph/SGAnimLayer.h"
#include "scenegraph/SGAttributeAccess.h"

#include "SceneGraphFixture.h"

namespace velk::scenegraph::test {
namespace {

using BlendingType = motionedit::AnimLayer::BlendingType;

class SGAnimLayerTest : public SceneGraphTest {
protected:
    // Registering hands the layer to the graph, which deletes its nodes on Clear, so tests do not
    // delete the returned pointer.
    SGAnimLayer* MakeLayer(const std::string& name)
    {
        auto* layer = new SGAnimLayer(name);
        m_Graph->RegisterNode(layer);
        return layer;
    }
};

TEST_F(SGAnimLayerTest, NewSceneLayersTakeLevelsFromZeroUp)
{
    // Layers made earlier in the same process have moved the shared counter on; without the reset,
    // base need not get 0.
    SGAnimLayer::ResetLevelCounter();
    SGAnimLayer* base = MakeLayer("Base Anim Layer");
    SGAnimLayer* next = MakeLayer("Layer1");
    EXPECT_EQ(AttributeAs<int>(*base, "Level")->GetValue(), 0);
    EXPECT_EQ(AttributeAs<int>(*base, "LevelOut")->GetValue(), 0);
    EXPECT_EQ(AttributeAs<int>(*next, "Level")->GetValue(), 1);
    EXPECT_EQ(AttributeAs<int>(*next, "LevelOut")->GetValue(), 1);

    // The free function resets the same counter: the next layer gets 0 again although two layers
    // still exist.
    ResetAnimLayerLevelCounter();
    EXPECT_EQ(AttributeAs<int>(*MakeLayer("again"), "LevelOut")->GetValue(), 0);
}

TEST_F(SGAnimLayerTest, OutputsFollowInputsThroughTheModelLayer)
{
    SGAnimLayer* layer = MakeLayer("Layer");
    // The model layer starts at 100: the node's own default replaces it at the first evaluation.
    EXPECT_EQ(layer->GetAnimLayer()->GetWeight(), 100.0);
    // This read evaluates the node, and that evaluation is what writes 1.0 into the model layer
    // checked next.
    EXPECT_EQ(AttributeAs<double>(*layer, "WeightOut")->GetValue(), 1.0);
    EXPECT_EQ(layer->GetAnimLayer()->GetWeight(), 1.0);
    EXPECT_EQ(AttributeAs<BlendingType>(*layer, "BlendingTypeOut")->GetValue(), motionedit::AnimLayer::Additive);

    // A stored level overrides the counter's; no value is checked, the curves judge the blending type.
    AttributeAs<BlendingType>(*layer, "BlendingType")->SetValue(static_cast<BlendingType>(7));
    AttributeAs<double>(*layer, "Weight")->SetValue(-0.5);
    AttributeAs<int>(*layer, "Level")->SetValue(12);
    EXPECT_EQ(static_cast<int>(AttributeAs<BlendingType>(*layer, "BlendingTypeOut")->GetValue()), 7);
    EXPECT_EQ(AttributeAs<double>(*layer, "WeightOut")->GetValue(), -0.5);
    EXPECT_EQ(AttributeAs<int>(*layer, "LevelOut")->GetValue(), 12);
    // The model layer has the new level because the outputs were read above.
    EXPECT_EQ(layer->GetAnimLayer()->GetLevel(), 12);
}

TEST_F(SGAnimLayerTest, NameFollowsNameAttributeAndChangesAreUndoTracked)
{
    SGAnimLayer* layer = MakeLayer("Layer");
    EXPECT_EQ(layer->GetName(), "Layer");
    // Writing the attribute is enough to rename the node; no output has to be read in between.
    AttributeAs<std::string>(*layer, "Name")->SetValue("Walk");
    EXPECT_EQ(layer->GetName(), "Walk");
    EXPECT_TRUE(layer->IsUndoTracked());
    EXPECT_EQ(layer->GetTypeName(), "AnimLayer");
    EXPECT_TRUE(m_Graph->RecordModification(layer->GetAttribute("Weight")));
}

} // namespace
} // namespace velk::scenegraph::test
