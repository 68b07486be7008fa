/*
 * Checks that the keys reported for a light are those animated on the transform feeding its
 * ParentTransform, with translation keys ahead of rotation keys. The fixture builds a connected
 * light and transform and keeps the scene mutex locked through the test body. The tests then key
 * the transform through AnimLayerImpl and read the result back through LightImpl, or ask for nodes
 * that have no such transform.
 */
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/LightImpl.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::command::lightkeystest {
namespace {

namespace T = scene::NodeTypes;

// A light hung under its own transform, with the scene mutex held as the animation-layer commands hold it.
class LightKeysTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        m_Lock = std::unique_lock<CheckedMutex>(gSceneMutex);
        m_Light = m_Graph->CreateNode(T::Light, "KeyedLight");
        m_Transform = m_Graph->CreateNode(T::Transform, "KeyedLightTransform");
        ASSERT_TRUE(SceneImpl::Connect(m_Transform, "WorldTransform", m_Light, "ParentTransform"));
    }
    void TearDown() override
    {
        // Unlocked by hand because the member's destructor would release the mutex only after the
        // harness has been torn down.
        m_Lock.unlock();
        test::CommandHarness::TearDown();
    }

    std::unique_lock<CheckedMutex> m_Lock;
    std::string m_Light;
    std::string m_Transform;
};

TEST_F(LightKeysTest, KeysOfTheLightsTransformTranslationFirstInCurveOrder)
{
    // The empty result here shows that the three keys found later come from the calls below.
    EXPECT_TRUE(LightImpl::GetKeys(m_Light).empty());
    ASSERT_EQ(NodeImpl::GetUpstreamTransformNode(m_Light), m_Transform);

    // Keys go in as rotation 5, translation 10, translation 0, so translation first cannot be a
    // by-product of insertion order.
    ASSERT_TRUE(AnimLayerImpl::AddRKey(m_Transform, "LocalRotation", 5.0, maths::QuatExpMap()));
    ASSERT_TRUE(AnimLayerImpl::AddTKey(m_Transform, "LocalTranslation", 10.0, maths::Real3(1.0, 0.0, 0.0)));
    ASSERT_TRUE(AnimLayerImpl::AddTKey(m_Transform, "LocalTranslation", 0.0, maths::Real3(0.0, 2.0, 0.0)));

    const std::vector<std::string> expected = { AnimLayerImpl::GetTKey(m_Transform, 0.0),
        AnimLayerImpl::GetTKey(m_Transform, 10.0), AnimLayerImpl::GetRKey(m_Transform, 5.0) };
    // An empty name would mean that a key was not found at that time.
    for (const std::string& key : expected) {
        ASSERT_FALSE(key.empty());
    }
    const std::vector<std::string> keys = LightImpl::GetKeys(m_Light);
    ASSERT_EQ(keys.size(), 3U);
    // Within one curve the order is that of its control points; only the curves' order is fixed.
    EXPECT_TRUE(
        (keys[0] == expected[0] && keys[1] == expected[1]) || (keys[0] == expected[1] && keys[1] == expected[0]));
    EXPECT_EQ(keys[2], expected[2]);
}

TEST_F(LightKeysTest, NoTransformOrNoLightGivesNoKeys)
{
    // This light is never connected, so it has no upstream transform to take keys from.
    const std::string loose = m_Graph->CreateNode(T::Light, "LooseLight");
    EXPECT_TRUE(LightImpl::GetKeys(loose).empty());
    EXPECT_TRUE(LightImpl::GetKeys("not-a-node").empty());
    EXPECT_TRUE(LightImpl::GetKeys(std::string()).empty());
}

} // namespace
} // namespace velk::command::lightkeystest
