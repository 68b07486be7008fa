/*
 * Checks how the graph creates, deletes, clears and renames nodes, and what each of these leaves
 * in its registry and undo record. A created node is reached by the uuid that CreateNode returns,
 * and an empty uuid means that nothing was made. Deleting nodes one by one and clearing the graph
 * follow different rules: joints survive the first and go with the second. Clearing must also cut
 * the ties to a node that the graph does not hold. Each test starts from a graph emptied after the
 * base fixture's set-up.
 */
#include "DefaultSceneFixture.h"

#include "scenegraph/SGNode.h"
#include "scenegraph/SceneGraphServices.h"

#include <memory>

namespace velk::scenegraph::test {
namespace {

namespace T = scene::NodeTypes;

class NodeFactoryTest : public DefaultSceneTestBase {
protected:
    void SetUp() override
    {
        DefaultSceneTestBase::SetUp();
        // The tests count nodes and pending records, so whatever the base set-up put into the
        // graph goes first.
        m_Graph->Clear();
    }
};

TEST_F(NodeFactoryTest, EveryBuildableTypeMakesANodeOfThatTypeAndTheOthersNothing)
{
    // The loop's two ends, -1 and 59, are refused along with nine types between them.
    const std::vector<int> refused = { 0, 10, 12, 13, 16, 22, 36, 38, 56, -1, 59 };
    for (int type = -1; type <= 59; ++type) {
        SCOPED_TRACE(type);
        const bool buildable = std::find(refused.begin(), refused.end(), type) == refused.end();
        // Taken before the call, so a refused type that still registered a node would show as a
        // higher count.
        const size_t before = m_Graph->GetAllNodeUuids().size();
        const std::string uuid = m_Graph->CreateNode(type, "Made");
        if (!buildable) {
            EXPECT_EQ(uuid, "");
            EXPECT_EQ(m_Graph->GetAllNodeUuids().size(), before);
            continue;
        }
        SGBaseNode* node = m_Graph->GetNode(uuid);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetType(), type);
        const std::vector<std::string> ofType = m_Graph->GetNodesOfType(type);
        EXPECT_NE(std::find(ofType.begin(), ofType.end(), uuid), ofType.end());
        // Undo-tracked nodes are recorded as created, the others not at all.
        const auto& created = m_Graph->GetPendingCreatedNodes();
        // Comparing two truth values checks both directions: a tracked node must be listed and an
        // untracked one must not.
        EXPECT_EQ(std::find(created.begin(), created.end(), uuid) != created.end(), node->IsUndoTracked());
    }
}

TEST_F(NodeFactoryTest, TemporaryEffectorIsRegisteredButNeverRecorded)
{
    // An ordinary node of the same type is tracked, so the difference comes from CreateTEMPNode
    // and not from the type.
    const std::string made = m_Graph->CreateNode(T::NumIKEffector, "Effector");
    const size_t deletedBefore = m_Graph->GetPendingDeletedNodes().size();
    const std::string temporary = m_Graph->CreateTEMPNode(T::NumIKEffector, "TempNumIKEffector");
    EXPECT_TRUE(m_Graph->GetNode(made)->IsUndoTracked());
    ASSERT_NE(m_Graph->GetNode(temporary), nullptr);
    EXPECT_FALSE(m_Graph->GetNode(temporary)->IsUndoTracked());
    EXPECT_EQ(m_Graph->GetModifiedNodeUuids().count(temporary), 0u);
    m_Graph->DeleteTEMPNode(temporary);
    EXPECT_FALSE(m_Graph->NodeExists(temporary));
    // Deleting the temporary node adds no pending deletion, so undo has nothing to bring back.
    EXPECT_EQ(m_Graph->GetPendingDeletedNodes().size(), deletedBefore);
}

TEST_F(NodeFactoryTest, JointsLeaveOnlyThroughClear)
{
    const std::string joint = m_Graph->CreateNode(T::Joint, "Joint");
    const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Layer");
    // DeleteNode leaves the joint in place, removes the layer and passes over an unknown uuid.
    m_Graph->DeleteNode(joint);
    m_Graph->DeleteNode(layer);
    m_Graph->DeleteNode("no-such-node");
    EXPECT_NE(m_Graph->GetNode(joint), nullptr);
    EXPECT_FALSE(m_Graph->NodeExists(layer));
    m_Graph->Clear();
    EXPECT_TRUE(m_Graph->GetAllNodeUuids().empty());
    EXPECT_EQ(m_Graph->GetDefaultCameraUuid(), "");
}

// Clear deletes the graph's nodes without taking apart the ties among them, but a node it does not hold keeps
// working: its ties to the deleted nodes are cut as a deletion cuts them.
TEST_F(NodeFactoryTest, ClearCutsANodeOutsideTheGraphLooseFromTheNodesItDeletes)
{
    // This node is not registered with the graph: the test owns it, and it outlives the Clear
    // below.
    auto outside = std::make_unique<SGNode>("Outside");
    const std::string upstream = m_Graph->CreateNode(T::Transform, "Upstream");
    const std::string downstream = m_Graph->CreateNode(T::Transform, "Downstream");
    SGBaseAttribute* parent = outside->GetAttribute("ParentTransform");
    SGBaseAttribute* world = outside->GetAttribute("WorldTransform");
    // One tie leads into the outside node and the next one out of it, so Clear has to cut both a
    // source and a destination.
    ASSERT_TRUE(m_Graph->Connect(m_Graph->GetNode(upstream)->GetAttribute("WorldTransform"), parent));
    ASSERT_TRUE(m_Graph->Connect(world, m_Graph->GetNode(downstream)->GetAttribute("ParentTransform")));
    // Keys go before their curve, which they feed: the clear's own order among nodes that all go.
    const std::string curve = m_Graph->CreateNode(T::TAnimCurve, "Curve");
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(m_Graph->Connect(m_Graph->CreateNode(T::TKey, "Key"), "Self", curve, "ControlPoints"));
    }

    m_Graph->Clear();
    EXPECT_TRUE(m_Graph->GetAllNodeUuids().empty());
    EXPECT_EQ(parent->GetSource(), nullptr);
    EXPECT_TRUE(world->Destinations().empty());
    EXPECT_TRUE(parent->IsDirty());
    // Deleting it reaches no freed attribute (AddressSanitizer would stop here).
    outside.reset();
    EXPECT_NE(m_Graph->CreateNode(T::Transform, "Again"), "");
}

TEST_F(NodeFactoryTest, RenamingIdentitiesMovesRegistryEntriesAndTellsTheRenderer)
{
    std::vector<std::string> dropped;
    // The hook writes into a local vector by reference, so it is taken out again before the test
    // ends. The checks in between are EXPECTs, which do not return early past that reset.
    SetRemoveNodeFromRendererHook([&dropped](const std::string& uuid) { dropped.push_back(uuid); });
    const std::string uuid = m_Graph->CreateNode(T::Camera, "Camera");
    const std::string renamed = "ABCDEF01-2345-6789-ABCD-EF0123456789";
    EXPECT_TRUE(m_Graph->RenameNodeUuid(uuid, renamed));
    EXPECT_EQ(m_Graph->GetNode(uuid), nullptr);
    EXPECT_EQ(m_Graph->GetNode(T::Camera, renamed)->GetUuid(), renamed);
    // The renderer is told the old uuid, once, as that is the one that no longer exists.
    EXPECT_EQ(dropped, std::vector<std::string> { uuid });
    EXPECT_FALSE(m_Graph->RenameNodeUuid("missing", renamed));
    SetRemoveNodeFromRendererHook(nullptr);

    const std::string attribute = m_Graph->GetAttributeUuids(renamed).front();
    // Renaming to the same uuid succeeds even though no attribute is called x; the last check
    // shows that an unknown uuid with a different target fails.
    EXPECT_TRUE(m_Graph->RenameAttributeUuid("x", "x"));
    EXPECT_TRUE(m_Graph->RenameAttributeUuid(attribute, "11111111-1111-1111-1111-111111111111"));
    EXPECT_EQ(m_Graph->GetAttribute(attribute), nullptr);
    EXPECT_NE(m_Graph->GetAttribute("11111111-1111-1111-1111-111111111111"), nullptr);
    EXPECT_FALSE(m_Graph->RenameAttributeUuid(attribute, "other"));
}

} // namespace
} // namespace velk::scenegraph::test
