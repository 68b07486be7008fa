/*
 * Exercises the attribute handling of graph nodes: the set a new node starts with, lookup and
 * listing by name, evaluation on read, and removal of attributes or whole nodes. The tests build
 * small graphs of CountingNode, whose evaluation counter and record of disconnected inputs make
 * that work observable. Values are pulled: reading a dirty attribute evaluates its node, and
 * breaking a connection leaves the destination dirty.
 */
#include "SceneGraphFixture.h"

#include "maths/Matrix4x4.h"

#include <QJsonArray>

#include <algorithm>

namespace velk::scenegraph::test {
namespace {

using NodeTest = SceneGraphTest;

TEST_F(NodeTest, NewNodeHasTheBaseAttributesInNameOrder)
{
    CountingNode* node = AddNode("Hip", false, scene::NodeTypes::Joint);
    const QJsonObject json = node->ToJson();
    std::vector<std::string> names;
    for (const QJsonValue& attribute : json.value("attributes").toArray()) {
        names.push_back(attribute.toObject().value("name").toString().toStdString());
    }
    // The comparison covers order as well as content, so a new base attribute has to be entered
    // here at its sorted place.
    const std::vector<std::string> expected = { "Active", "In", "Name", "NameOut", "Out", "ParentRotation",
        "ParentTransform", "Self", "TrailUid", "Type", "Visible", "WorldRotation", "WorldTransform" };
    EXPECT_EQ(names, expected);
    EXPECT_EQ(json.value("uuid").toString().toStdString(), node->GetUuid());
    EXPECT_EQ(json.value("name").toString(), "Hip");
    EXPECT_EQ(json.value("type").toString(), "Joint");
    // The fallback passed to toBool is true, so a missing isDefault key fails the check instead of
    // passing as false.
    EXPECT_EQ(json.value("isDefault").toBool(true), false);
}

TEST_F(NodeTest, SelfAndTypeAreFixedWhenTheNameChanges)
{
    CountingNode* node = AddNode("Hip", false, scene::NodeTypes::Joint);
    node->Typed<std::string>("Name")->SetValue("Knee");
    EXPECT_EQ(node->Typed<std::string>("Self")->GetValue(), node->GetUuid());
    EXPECT_EQ(node->Typed<std::string>("Type")->GetValue(), "Joint");
    EXPECT_EQ(node->Typed<std::string>("NameOut")->GetValue(), "Hip");
}

TEST_F(NodeTest, ReadingWorldTransformEvaluatesOnceAndAnUnwrittenOutputEvaluatesAgain)
{
    CountingNode* node = AddNode("n");
    maths::Matrix4x4 parent;
    parent.SetIdentity();
    parent[3][2] = 4.0;
    node->Typed<maths::Matrix4x4>("ParentTransform")->SetValue(parent);
    EXPECT_TRUE(node->Typed<maths::Matrix4x4>("WorldTransform")->GetValue() == parent);
    EXPECT_EQ(node->evaluations, 1);
    // The first read left the attribute clean, so this one returns the stored value and the count
    // stays at 1.
    node->Typed<maths::Matrix4x4>("WorldTransform")->GetValue();
    EXPECT_EQ(node->evaluations, 1);
    // Nothing writes "Type": it is still dirty and its read evaluates the node once more.
    node->Typed<std::string>("Type")->GetValue();
    EXPECT_EQ(node->evaluations, 2);
}

TEST_F(NodeTest, ArrayElementsAreListedInByteOrderOfTheirNames)
{
    CountingNode* node = AddNode("n");
    node->AddAttribute<double>("Keys", AttributeKind::ArrayInput, 0.0);
    SGBaseAttribute* hub = node->GetAttribute("Keys");
    // Eleven elements give the indices 0 to 10, the shortest run with a two-digit index, where
    // byte order and numeric order part.
    for (int i = 0; i < 11; ++i) {
        hub->AddArrayElement("");
    }
    node->AddAttribute<double>("OtherKeys", AttributeKind::ArrayInput, 0.0);
    node->GetAttribute("OtherKeys")->AddArrayElement("");

    EXPECT_TRUE(node->GetArrayElements("Missing").empty());
    const auto elements = node->GetArrayElements("Keys");
    std::vector<std::string> names;
    for (const auto& entry : elements) {
        names.push_back(entry.first);
    }
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "Keys[0]");
    // The character 0 has a lower code than the closing bracket, so Keys[10] sorts ahead of
    // Keys[1]. Code that needs numeric order can't rely on this listing.
    EXPECT_EQ(names[1], "Keys[10]");
    EXPECT_EQ(names[2], "Keys[1]");
    // An element of another hub whose name contains "Keys" is listed too.
    EXPECT_EQ(names.back(), "OtherKeys[0]");
}

// Names that share a prefix or differ only past the end of another, added in no order and removed from the
// front, the middle and the back: every name left is found and listed in byte order, and no other.
TEST_F(NodeTest, AttributesAreFoundByNameAndListedInByteOrderThroughAdditionsAndRemovals)
{
    CountingNode* node = AddNode("n");
    const std::vector<std::string> added = { "b", "Keys[2]", "a", "Keys", "Keys[10]", "ab", "Keys[1]", "A", "" };
    for (const std::string& name : added) {
        ASSERT_TRUE(node->AddAttribute<int>(name, AttributeKind::Input, 0)) << name;
    }
    // Also checks that each listed key matches its attribute's own name. The names are copied into
    // strings so that the result stays valid after attributes are removed.
    const auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& [name, attribute] : node->Attributes()) {
            EXPECT_EQ(name, attribute->NameText());
            names.push_back(std::string(name));
        }
        return names;
    };
    // Starting from the actual listing takes in the attributes the node already had; the two
    // assertions then establish that this baseline is sorted and has the size the container
    // reports.
    std::vector<std::string> expected = listed();
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));
    ASSERT_EQ(expected.size(), node->Attributes().size());

    for (const std::string& removed : { std::string(), std::string("Keys[10]"), std::string("b") }) {
        ASSERT_TRUE(node->RemoveAttribute(node->GetAttribute(removed)));
        expected.erase(std::find(expected.begin(), expected.end(), removed));
        EXPECT_EQ(listed(), expected) << "after removing '" << removed << "'";
        for (const std::string& name : expected) {
            ASSERT_NE(node->GetAttribute(name), nullptr) << name;
            EXPECT_EQ(node->GetAttribute(name)->NameText(), name);
        }
        // Each absent name probes a different miss: the one just removed, a bare prefix of
        // Keys[1], a name that would sort right after Keys[2], and one past the last entry.
        for (const std::string& absent : { removed, std::string("Keys[1"), std::string("Keys[3]"), std::string("c") }) {
            EXPECT_EQ(node->GetAttribute(absent), nullptr) << absent;
        }
    }
}

TEST_F(NodeTest, RemovingAnOutputDisconnectsAndNotifiesItsDestinations)
{
    CountingNode* source = AddNode("source");
    CountingNode* first = AddNode("first");
    CountingNode* second = AddNode("second");
    ASSERT_TRUE(m_Graph->Connect(source->GetAttribute("Out"), first->GetAttribute("In")));
    ASSERT_TRUE(m_Graph->Connect(source->GetAttribute("Out"), second->GetAttribute("In")));
    // Only the input of first is read, so it is clean before the removal, while that of second has
    // not been read here; both must end up dirty.
    first->Typed<double>("In")->GetValue();
    const std::string removedUuid = source->GetAttribute("Out")->GetUuid();

    source->RemoveAttribute(source->GetAttribute("Out"));
    EXPECT_EQ(m_Graph->GetAttribute(removedUuid), nullptr);
    for (CountingNode* node : { first, second }) {
        EXPECT_EQ(node->GetAttribute("In")->GetSource(), nullptr);
        EXPECT_TRUE(node->GetAttribute("In")->IsDirty());
        // Comparing the whole vector also rules out a second notification for the same input.
        EXPECT_EQ(node->disconnected, std::vector<std::string> { "In" });
        EXPECT_EQ(node->Typed<double>("In")->GetValue(), 1.0);
    }
}

TEST_F(NodeTest, RemovedElementLeavesItsHubAndTheNodeJson)
{
    CountingNode* source = AddNode("source");
    CountingNode* node = AddNode("n");
    node->AddAttribute<double>("Keys", AttributeKind::ArrayInput, 0.0);
    // Connecting to the hub adds an element for each connection, so linking the same source twice
    // yields Keys[0] and Keys[1].
    ASSERT_TRUE(m_Graph->Connect(source->GetAttribute("Out"), node->GetAttribute("Keys")));
    ASSERT_TRUE(m_Graph->Connect(source->GetAttribute("Out"), node->GetAttribute("Keys")));
    SGBaseAttribute* first = node->GetAttribute("Keys[0]");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(node->ConnectionsToJson().size(), 2u);

    node->RemoveAttribute(first);
    ASSERT_EQ(node->GetAttribute("Keys")->GetElements().size(), 1u);
    // The survivor keeps its name: elements are not renumbered, so Keys[1] now sits at position 0
    // of the hub.
    EXPECT_EQ(node->GetAttribute("Keys")->GetElements()[0]->GetName(), "Keys[1]");
    EXPECT_EQ(source->GetAttribute("Out")->GetDestinations().size(), 1u);
    const std::vector<QJsonObject> connections = node->ConnectionsToJson();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].value("destination").toString().toStdString(), node->GetAttribute("Keys[1]")->GetUuid());

    // The node's JSON writes the hub followed at once by its remaining element.
    std::vector<std::string> names;
    for (const QJsonValue& attribute : node->ToJson().value("attributes").toArray()) {
        names.push_back(attribute.toObject().value("name").toString().toStdString());
    }
    auto hub = std::find(names.begin(), names.end(), "Keys");
    ASSERT_NE(hub, names.end());
    ASSERT_NE(hub + 1, names.end());
    EXPECT_EQ(*(hub + 1), "Keys[1]");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Keys[0]"), 0);
}

TEST_F(NodeTest, DeletingANodeLeavesItsNeighboursUnconnectedAndDirty)
{
    CountingNode* upstream = AddNode("up");
    CountingNode* middle = AddNode("middle");
    CountingNode* downstream = AddNode("down");
    ASSERT_TRUE(m_Graph->Connect(upstream->GetAttribute("Out"), middle->GetAttribute("In")));
    ASSERT_TRUE(m_Graph->Connect(middle->GetAttribute("Out"), downstream->GetAttribute("In")));
    downstream->Typed<double>("Out")->GetValue();
    // Gathered while middle is still registered, since the graph looks the list up by the node's
    // uuid.
    const std::vector<std::string> attributeUuids = m_Graph->GetAttributeUuids(middle->GetUuid());

    // Unregistering does not delete the node, so the test deletes it itself afterwards.
    m_Graph->UnregisterNode(middle);
    delete middle;
    EXPECT_TRUE(upstream->GetAttribute("Out")->GetDestinations().empty());
    EXPECT_EQ(downstream->GetAttribute("In")->GetSource(), nullptr);
    EXPECT_TRUE(downstream->GetAttribute("In")->IsDirty());
    EXPECT_EQ(downstream->disconnected, std::vector<std::string> { "In" });
    // The graph must forget the uuid of each attribute the node had, or a lookup would return a
    // pointer into a destroyed node.
    for (const std::string& uuid : attributeUuids) {
        EXPECT_EQ(m_Graph->GetAttribute(uuid), nullptr);
    }
}

} // namespace
} // namespace velk::scenegraph::test
