#include "SceneGraphFixture.h"

namespace velk::scenegraph::test {
namespace {

using RegistryTest = SceneGraphTest;

TEST_F(RegistryTest, EmptyGraphFindsNothing)
{
    EXPECT_TRUE(m_Graph->GetAllNodeUuids().empty());
    EXPECT_TRUE(m_Graph->GetNodesOfType(scene::NodeTypes::Joint).empty());
    EXPECT_EQ(m_Graph->GetNode("missing"), nullptr);
    EXPECT_EQ(m_Graph->GetNode(scene::NodeTypes::Joint, "missing"), nullptr);
    EXPECT_EQ(m_Graph->GetAttribute("missing"), nullptr);
    EXPECT_FALSE(m_Graph->NodeExists("missing"));
    EXPECT_EQ(m_Graph->GetNodeUuidByName("missing"), "");
    EXPECT_TRUE(m_Graph->NodeToJson("missing").isEmpty());
    EXPECT_TRUE(m_Graph->AttributeToJson("missing", "Name").isEmpty());
}

TEST_F(RegistryTest, NodesAreFoundByIdentityTypeAndName)
{
    CountingNode* joint = AddNode("Arm", false, scene::NodeTypes::Joint);
    CountingNode* other = AddNode("Arm", false, scene::NodeTypes::Joint);
    CountingNode* transform = AddNode("Root", false, scene::NodeTypes::Transform);
    EXPECT_EQ(m_Graph->GetNode(joint->GetUuid()), joint);
    EXPECT_EQ(m_Graph->GetNode(scene::NodeTypes::Joint, joint->GetUuid()), joint);
    EXPECT_EQ(m_Graph->GetNode(scene::NodeTypes::Transform, joint->GetUuid()), nullptr);
    EXPECT_EQ(Sorted(m_Graph->GetNodesOfType(scene::NodeTypes::Joint)), Sorted({ joint->GetUuid(), other->GetUuid() }));
    EXPECT_EQ(Sorted(m_Graph->GetAllNodeUuids()), Sorted({ joint->GetUuid(), other->GetUuid(), transform->GetUuid() }));
    EXPECT_EQ(m_Graph->GetNodeUuidByName("Arm"), joint->GetUuid());
    EXPECT_EQ(m_Graph->GetNodeUuidByName(scene::NodeTypes::Joint, "Arm"), joint->GetUuid());
    EXPECT_EQ(m_Graph->GetNodeUuidByName(scene::NodeTypes::Transform, "Arm"), "");
    EXPECT_EQ(m_Graph->AttributeToJson(joint->GetUuid(), "Name").value("value").toString(), "Arm");
}

// Unregistering one of two nodes of the same name leaves the other findable by that name.
TEST_F(RegistryTest, UnregisteringANodeKeepsOtherNodesOfTheSameName)
{
    CountingNode* first = AddNode("Arm", false, scene::NodeTypes::Joint);
    CountingNode* second = AddNode("Arm", false, scene::NodeTypes::Joint);
    m_Graph->UnregisterNode(first);
    m_Unregistered.push_back(first);
    EXPECT_EQ(m_Graph->GetNodeUuidByName("Arm"), second->GetUuid());
    EXPECT_EQ(m_Graph->GetNodeUuidByName(scene::NodeTypes::Joint, "Arm"), second->GetUuid());
    EXPECT_EQ(m_Graph->GetNodesOfType(scene::NodeTypes::Joint), std::vector<std::string> { second->GetUuid() });
    EXPECT_FALSE(m_Graph->NodeExists(first->GetUuid()));
}

TEST_F(RegistryTest, NameIndexFollowsTheCreationNameNotTheNameAttribute)
{
    CountingNode* node = AddNode("Arm");
    node->Typed<std::string>("Name")->SetValue("Leg");
    EXPECT_EQ(m_Graph->GetNodeUuidByName("Arm"), node->GetUuid());
    EXPECT_EQ(m_Graph->GetNodeUuidByName("Leg"), "");
}

TEST_F(RegistryTest, SecondNodeUnderAnExistingIdentityIsFoundByNameOnly)
{
    CountingNode* first = AddNode("first");
    auto* twin = new CountingNode("twin");
    twin->SetUuid(first->GetUuid());
    m_Graph->RegisterNode(twin);
    EXPECT_EQ(m_Graph->GetNode(first->GetUuid()), first);
    EXPECT_EQ(m_Graph->GetNodeUuidByName("twin"), first->GetUuid());
    m_Graph->UnregisterNode(twin);
    EXPECT_EQ(m_Graph->GetNode(first->GetUuid()), first);
    m_Unregistered.push_back(twin);
}

TEST_F(RegistryTest, HistoryNodesHaveNoJsonThroughTheLookup)
{
    for (int type : { scene::NodeTypes::Diff, scene::NodeTypes::Branch }) {
        CountingNode* node = AddNode("history", false, type);
        EXPECT_TRUE(m_Graph->NodeToJson(node->GetUuid()).isEmpty()) << type;
    }
    CountingNode* plain = AddNode("plain");
    EXPECT_EQ(m_Graph->NodeToJson(plain->GetUuid()).value("uuid").toString().toStdString(), plain->GetUuid());
}

TEST_F(RegistryTest, AttributesAreRegisteredWithTheirNodeAndLeaveWithIt)
{
    auto* node = new CountingNode("n");
    const std::string in = node->GetAttribute("In")->GetUuid();
    EXPECT_EQ(m_Graph->GetAttribute(in), node->GetAttribute("In"));
    delete node;
    EXPECT_EQ(m_Graph->GetAttribute(in), nullptr);
}

} // namespace
} // namespace velk::scenegraph::test
