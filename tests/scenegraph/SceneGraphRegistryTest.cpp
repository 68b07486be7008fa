/*
 * Tests lookup at two levels: an attribute registry used alone, checked step by step against a
 * std::map, and the same kind of lookup through the scene graph, by identity, type and name. The
 * graph tests add nodes to m_Graph through the fixture, change or remove them, then ask the graph
 * again, so a stale entry shows up as a wrong pointer or a non-empty answer. Several tests set up
 * a clash of names or identities on purpose, where the entry that was there first has to win.
 * Nodes taken out of the graph but not deleted are handed to m_Unregistered.
 */
#include "SceneGraphFixture.h"

#include "scenegraph/SGAttributeRegistry.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

using RegistryTest = SceneGraphTest;

// Inserts and removals in a random order, against a map doing the same: every attribute stays findable through
// the table's growth and the moves that fill each removed entry's place, and an identity held by one attribute
// is refused to another of the same text.
TEST(SGAttributeRegistryTest, FindsWhatAMapWouldThroughGrowthAndRemovals)
{
    // With 600 attributes over 500 texts, attributes 0 to 99 share their text with attributes 500
    // to 599. Those hundred pairs are what makes insertions clash.
    constexpr int kAttributes = 600;
    constexpr int kTexts = 500;
    std::vector<std::unique_ptr<SGAttribute<int>>> attributes;
    for (int i = 0; i < kAttributes; ++i) {
        attributes.push_back(
            std::make_unique<SGAttribute<int>>("a", AttributeKind::Input, UpdatePolicy::Normal, nullptr, 0));
        // Every third text is long and the others are short, so both sizes go through the table.
        // Text 9 becomes 42 letters (40 + 9 % 7) followed by "9", text 10 becomes "id10". The
        // number at the end keeps different texts apart.
        const int text = i % kTexts;
        attributes.back()->SetUuid(
            text % 3 == 0 ? std::string(40 + text % 7, 'L') + std::to_string(text) : "id" + std::to_string(text));
    }
    SGAttributeRegistry registry;
    std::map<std::string, SGBaseAttribute*> model;
    // The fixed seed gives the same sequence on every run, so a step number printed by a failure
    // can be reached again.
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        SGBaseAttribute* attribute = attributes[random() % kAttributes].get();
        const std::string text = attribute->GetUuid();
        // Three draws in five insert and two erase.
        if (random() % 5 < 3) {
            // emplace leaves an existing entry alone and reports false, whether the text is held
            // by this attribute or by its twin. The registry has to answer the same in both cases.
            ASSERT_EQ(registry.insert(attribute), model.emplace(text, attribute).second) << step;
        } else {
            const auto found = model.find(text);
            // An erase counts only if this very attribute is the holder. With attribute 3 in the
            // table, erasing attribute 503, which has the same text, must return false and leave
            // attribute 3 findable.
            const bool held = found != model.end() && found->second == attribute;
            ASSERT_EQ(registry.erase(attribute), held) << step;
            if (held) {
                model.erase(found);
            }
        }
        // The full comparison is too long for every step, so it runs at each multiple of 211. The
        // last step is named separately because 19999 is not such a multiple.
        if (step % 211 == 0 || step == 19999) {
            ASSERT_EQ(registry.size(), model.size()) << step;
            for (int i = 0; i < kAttributes; ++i) {
                const std::string uuid = attributes[i]->GetUuid();
                const auto found = model.find(uuid);
                ASSERT_EQ(registry.find(uuid), found != model.end() ? found->second : nullptr) << step;
            }
        }
    }
    EXPECT_EQ(registry.find("missing"), nullptr);
    registry.clear();
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(registry.find(attributes[1]->UuidText()), nullptr);
    // Attributes 1 and 501 share the text "id1". Had clear left either one behind, this insertion
    // would be refused.
    EXPECT_TRUE(registry.insert(attributes[1].get()));
    EXPECT_EQ(registry.find(attributes[1]->UuidText()), attributes[1].get());
}

// A miss is reported through the return value alone: a null pointer, false, an empty string, an
// empty list or an empty JSON object, depending on the lookup.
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
    // The identity exists, but under another type, and the typed lookup must not fall back to the
    // untyped one.
    EXPECT_EQ(m_Graph->GetNode(scene::NodeTypes::Transform, joint->GetUuid()), nullptr);
    // Both sides are sorted because the order of these lists is not part of what is checked.
    EXPECT_EQ(Sorted(m_Graph->GetNodesOfType(scene::NodeTypes::Joint)), Sorted({ joint->GetUuid(), other->GetUuid() }));
    EXPECT_EQ(Sorted(m_Graph->GetAllNodeUuids()), Sorted({ joint->GetUuid(), other->GetUuid(), transform->GetUuid() }));
    // Two nodes are called "Arm"; the one registered first is the answer, with or without the
    // type.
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
    // Unregistering does not delete the node, whose identity is still read below, so the pointer
    // is kept here.
    m_Unregistered.push_back(first);
    EXPECT_EQ(m_Graph->GetNodeUuidByName("Arm"), second->GetUuid());
    EXPECT_EQ(m_Graph->GetNodeUuidByName(scene::NodeTypes::Joint, "Arm"), second->GetUuid());
    EXPECT_EQ(m_Graph->GetNodesOfType(scene::NodeTypes::Joint), std::vector<std::string> { second->GetUuid() });
    EXPECT_FALSE(m_Graph->NodeExists(first->GetUuid()));
}

TEST_F(RegistryTest, NameIndexFollowsTheCreationNameNotTheNameAttribute)
{
    CountingNode* node = AddNode("Arm");
    // This changes the attribute's value only. The name index keeps the text given at creation, so
    // "Arm" still finds the node and "Leg" does not.
    node->Typed<std::string>("Name")->SetValue("Leg");
    EXPECT_EQ(m_Graph->GetNodeUuidByName("Arm"), node->GetUuid());
    EXPECT_EQ(m_Graph->GetNodeUuidByName("Leg"), "");
}

TEST_F(RegistryTest, SecondNodeUnderAnExistingIdentityIsFoundByNameOnly)
{
    CountingNode* first = AddNode("first");
    auto* twin = new CountingNode("twin");
    // The identity has to be copied before registration, so that the clash happens inside
    // RegisterNode.
    twin->SetUuid(first->GetUuid());
    m_Graph->RegisterNode(twin);
    EXPECT_EQ(m_Graph->GetNode(first->GetUuid()), first);
    // A name leads to an identity, not to a node. Passing this result to GetNode would therefore
    // give first, not the twin.
    EXPECT_EQ(m_Graph->GetNodeUuidByName("twin"), first->GetUuid());
    m_Graph->UnregisterNode(twin);
    // Removing the twin must not take away the identity entry, which belongs to first.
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
    // The text is copied because the attribute is gone after the delete. RegisterNode is not
    // called here: constructing the node is enough to make its attributes findable, and destroying
    // it removes them.
    const std::string in = node->GetAttribute("In")->GetUuid();
    EXPECT_EQ(m_Graph->GetAttribute(in), node->GetAttribute("In"));
    delete node;
    EXPECT_EQ(m_Graph->GetAttribute(in), nullptr);
}

// The registry keys an attribute by its own identity text: every way that text changes must move the entry, or a
// lookup would compare against text that is gone.
TEST_F(RegistryTest, AttributeIsFoundByEachIdentityItTakes)
{
    CountingNode* node = AddNode("n");
    SGBaseAttribute* attribute = node->GetAttribute("In");
    SGBaseAttribute* other = node->GetAttribute("Out");
    const std::string first = attribute->GetUuid();
    const std::string taken = other->GetUuid();
    // The three texts differ widely in length (36, 1 and 59 characters), so the attribute's text
    // both shrinks and grows while it is the key.
    const std::string renamed = "0A1B2C3D-0000-4000-8000-00000000ABCD";
    const std::string shortText = "x";
    const std::string longText = "{" + renamed + "} from another program";

    EXPECT_TRUE(attribute->SetUuid(renamed));
    EXPECT_EQ(m_Graph->GetAttribute(renamed), attribute);
    EXPECT_EQ(m_Graph->GetAttribute(first), nullptr);
    EXPECT_TRUE(attribute->SetUuid(shortText));
    EXPECT_EQ(m_Graph->GetAttribute(shortText), attribute);
    EXPECT_EQ(m_Graph->GetAttribute(renamed), nullptr);
    // The rename now starts from the graph, which finds the attribute by its old text, instead of
    // from the attribute itself. Both ways must leave one entry, under the new text.
    EXPECT_TRUE(m_Graph->RenameAttributeUuid(shortText, longText));
    EXPECT_EQ(m_Graph->GetAttribute(longText), attribute);
    EXPECT_EQ(m_Graph->GetAttribute(shortText), nullptr);
    EXPECT_TRUE(m_Graph->RenameAttributeUuid(longText, first));
    EXPECT_EQ(m_Graph->GetAttribute(first), attribute);
    EXPECT_EQ(m_Graph->GetAttribute(longText), nullptr);

    // An identity another attribute holds stays with that one.
    EXPECT_TRUE(attribute->SetUuid(taken));
    // SetUuid succeeds although the text is held: the attribute carries it but loses its own
    // entry. It can then be found under neither text until it is registered again.
    EXPECT_EQ(m_Graph->GetAttribute(taken), other);
    EXPECT_EQ(m_Graph->GetAttribute(first), nullptr);
    // Unregistered, the attribute changes its text alone.
    EXPECT_TRUE(attribute->SetUuid(first));
    EXPECT_EQ(m_Graph->GetAttribute(first), nullptr);
    // Registering uses the text the attribute has at this moment, which is free again, so both
    // attributes end up findable.
    m_Graph->RegisterAttribute(attribute);
    EXPECT_EQ(m_Graph->GetAttribute(first), attribute);
    EXPECT_EQ(m_Graph->GetAttribute(taken), other);
}

TEST_F(RegistryTest, ClearLeavesNoAttributeToFind)
{
    std::vector<std::string> uuids;
    for (int i = 0; i < 50; ++i) {
        CountingNode* node = AddNode("n" + std::to_string(i));
        // Identities are kept as copied strings, so the lookups after Clear need nothing from the
        // old nodes.
        uuids.push_back(node->GetAttribute("In")->GetUuid());
    }
    m_Graph->Clear();
    for (const std::string& uuid : uuids) {
        EXPECT_EQ(m_Graph->GetAttribute(uuid), nullptr);
    }
    // The graph has to stay usable after Clear, taking in new attributes as before.
    CountingNode* fresh = AddNode("fresh");
    EXPECT_EQ(m_Graph->GetAttribute(fresh->GetAttribute("In")->GetUuid()), fresh->GetAttribute("In"));
}

} // namespace
} // namespace velk::scenegraph::test
