#include "motionedit/AnimLayer.h"

#include "scene/NodeType.h"

#include <gtest/gtest.h>

using velk::motionedit::AnimLayer;

TEST(AnimLayer, LevelsFollowConstructionOrderUntilTheCounterIsReset)
{
    AnimLayer::ResetLevelCounter();
    AnimLayer base("Base Anim Layer");
    AnimLayer second("Second");
    AnimLayer third("Third");
    EXPECT_EQ(base.GetLevel(), 0);
    EXPECT_EQ(second.GetLevel(), 1);
    EXPECT_EQ(third.GetLevel(), 2);
    EXPECT_EQ(base.GetBlendingType(), AnimLayer::Additive);
    EXPECT_EQ(base.GetWeight(), 100.0);
    EXPECT_EQ(base.GetType(), velk::scene::NodeTypes::AnimLayer);
    EXPECT_EQ(base.GetName(), "Base Anim Layer");

    velk::motionedit::ResetAnimLayerLevelCounter();
    AnimLayer again("Again");
    EXPECT_EQ(again.GetLevel(), 0);
}

TEST(AnimLayer, SettersStoreWithoutChecks)
{
    AnimLayer layer("Layer");
    layer.SetBlendingType(7);
    layer.SetWeight(-12.5);
    layer.SetLevel(-3);
    EXPECT_EQ(layer.GetBlendingType(), 7);
    EXPECT_EQ(layer.GetWeight(), -12.5);
    EXPECT_EQ(layer.GetLevel(), -3);
}
