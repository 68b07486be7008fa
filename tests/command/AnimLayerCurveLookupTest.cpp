/*
 * Checks how AnimLayerImpl::GetAnimCurve finds the curve that belongs to a given layer when
 * several curves are stacked on one attribute. The top curve feeds the attribute, and each curve
 * takes the one below it through its parent input, so a lookup starts at the attribute and goes
 * down. The tests wire these stacks directly in the graph and hold gSceneMutex throughout, because
 * they call the graph and the Impl function without a public command in between.
 */
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace velk::command::curvelookuptest {
namespace {

namespace T = scene::NodeTypes;

// A transform whose LocalTranslation is driven by a stack of curves built by hand, bottom first, so the
// lookup is tested on the wiring alone.
class AnimCurveLookupTest : public test::CommandHarness {
protected:
    std::string NewLayer(const std::string& name) { return m_Graph->CreateNode(T::AnimLayer, name); }

    // The curve's layer is known by its AnimLayer link alone. An empty layer name leaves that link
    // out.
    std::string NewCurve(int type, const std::string& layer)
    {
        const std::string curve = m_Graph->CreateNode(type, scene::NodeTypeToString(type));
        if (!layer.empty()) {
            EXPECT_TRUE(m_Graph->Connect(layer, "Self", curve, "AnimLayer"));
        }
        return curve;
    }
};

TEST_F(AnimCurveLookupTest, WalksDownTheStackToTheLayersCurve)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const std::string base = m_Graph->GetCurrentAnimLayer();
    const std::string middle = NewLayer("Middle");
    const std::string top = NewLayer("Top");
    const std::string unused = NewLayer("Unused");
    const std::string node = m_Graph->CreateNode(T::Transform, "Node");

    const std::string baseCurve = NewCurve(T::TAnimCurve, base);
    const std::string middleCurve = NewCurve(T::TAnimCurve, middle);
    const std::string topCurve = NewCurve(T::TAnimCurve, top);
    // The stack is built from the bottom up: base feeds middle, middle feeds top, and top feeds
    // the node.
    ASSERT_TRUE(m_Graph->Connect(baseCurve, "CurrentT", middleCurve, "ParentT"));
    ASSERT_TRUE(m_Graph->Connect(middleCurve, "CurrentT", topCurve, "ParentT"));
    ASSERT_TRUE(m_Graph->Connect(topCurve, "CurrentT", node, "LocalTranslation"));

    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", top), topCurve);
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", middle), middleCurve);
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", base), baseCurve);
    // This layer exists but has no curve in the stack, so the walk runs off the bottom and gives
    // an empty string.
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", unused), "");
    // An empty layer is the current one as recorded, and the lookup makes no layer.
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", ""), baseCurve);
    m_Graph->SetCurrentAnimLayer(middle);
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", ""), middleCurve);
    // The four are base, Middle, Top and Unused, so none of the lookups added a layer.
    EXPECT_EQ(m_Graph->GetNodesOfType(T::AnimLayer).size(), 4U);
    // The other attributes of the node have no stack.
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalRotation", middle), "");
}

TEST_F(AnimCurveLookupTest, EachLayeredAttributeWalksItsOwnPair)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const std::string base = m_Graph->GetCurrentAnimLayer();
    const std::string upper = NewLayer("Upper");
    // The current and parent names are the output and input that link two curves of this type.
    // They differ by curve type, so a walk with the wrong pair would find the top curve but not
    // the one below it.
    struct Case {
        int nodeType;
        const char* attribute;
        int curveType;
        const char* current;
        const char* parent;
    };
    const Case cases[] = {
        { T::Transform, "LocalTranslation", T::TAnimCurve, "CurrentT", "ParentT" },
        { T::Transform, "LocalRotation", T::ExpMapAnimCurve, "CurrentR", "ParentR" },
        { T::Camera, "Position", T::TAnimCurve, "CurrentT", "ParentT" },
        { T::Camera, "LookAt", T::TAnimCurve, "CurrentT", "ParentT" },
        { T::SmartFoot, "Roll", T::DoubleAnimCurve, "CurrentValue", "ParentValue" },
    };
    for (const Case& c : cases) {
        // Every row gets a new node and new curves but shares the two layers. As the rows go on, a
        // layer holds curves of several nodes, so the right answer has to come from the node's own
        // wiring.
        const std::string node = m_Graph->CreateNode(c.nodeType, "Keyed");
        ASSERT_FALSE(node.empty()) << c.attribute;
        const std::string lower = NewCurve(c.curveType, base);
        const std::string higher = NewCurve(c.curveType, upper);
        ASSERT_TRUE(m_Graph->Connect(lower, c.current, higher, c.parent)) << c.attribute;
        ASSERT_TRUE(m_Graph->Connect(higher, c.current, node, c.attribute)) << c.attribute;
        EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, c.attribute, base), lower) << c.attribute;
        EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, c.attribute, upper), higher) << c.attribute;
    }
}

TEST_F(AnimCurveLookupTest, UnkeyedAttributeAndBadArgumentsGiveNothing)
{
    // Captures fatal messages, so the bad arguments below can be checked by their text.
    test::FatalCapture fatal;
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const std::string base = m_Graph->GetCurrentAnimLayer();
    const std::string node = m_Graph->CreateNode(T::Transform, "Node");
    // An attribute without a curve is an ordinary case: the result is empty and no fatal message
    // is raised.
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", base), "");
    EXPECT_TRUE(fatal.Messages().empty());

    EXPECT_EQ(AnimLayerImpl::GetAnimCurve("", "LocalTranslation", base), "");
    // Name is a string that is not empty, but it is not one of the layered attributes, so it is
    // refused like a missing argument.
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(node, "Name", base), "");
    // This has to be an ASSERT, since the next lines index both messages. They compare the
    // beginning of the text, so anything after it may vary.
    ASSERT_EQ(fatal.Messages().size(), 2U);
    EXPECT_EQ(fatal.Messages()[0].rfind("Should pass nodeUuid here.", 0), 0U);
    EXPECT_EQ(fatal.Messages()[1].rfind("Should pass attName here.", 0), 0U);
}

} // namespace
} // namespace velk::command::curvelookuptest
