/*
 * Checks the nodes that hold undo history in the scene graph: a step (SGDiff) with its lists of
 * changes, and the two named nodes SGBranch and SGPointer that refer to another node by uuid. A
 * step is linked to its parent by connecting the parent's Self to its own Parent, and a branch
 * then names a step through PointedDiff. The nodes only store values: they evaluate nothing and
 * are not undo-tracked. The tests register nodes with the fixture's graph and read attributes back
 * through their typed form, through the graph and through node JSON.
 */
#include "scenegraph/SGDiff.h"
#include "scenegraph/SGBranch.h"
#include "scenegraph/SGPointer.h"

#include "SceneGraphFixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velk::scenegraph::test {
namespace {

using Strings = std::vector<std::string>;
using Operations = std::vector<SGDiffOperation>;

class HistoryNodesTest : public SceneGraphTest {
protected:
    // Returns the pointer it was given, with its own type, so a node can be made and registered in
    // one expression and still be used as an SGDiff or SGBranch.
    template <typename Node> Node* Register(Node* node)
    {
        m_Graph->RegisterNode(node);
        return node;
    }

    // The cast gives null when the attribute holds another value type than T, so a test that
    // compares the result with null checks the type as well as the name.
    template <typename T> static SGAttribute<T>* Typed(SGBaseNode* node, const std::string& name)
    {
        return dynamic_cast<SGAttribute<T>*>(node->GetAttribute(name));
    }
};

TEST_F(HistoryNodesTest, NewDiffHasNoNameAndEmptyHistory)
{
    SGDiff* diff = Register(new SGDiff("ignored"));
    EXPECT_EQ(diff->GetType(), 24);
    EXPECT_EQ(diff->GetTypeName(), "Diff");
    // The name given to the constructor is dropped. Steps are found by uuid, unlike SGPointer
    // below, which keeps its name and can be looked up by it.
    EXPECT_EQ(diff->GetName(), "");
    EXPECT_FALSE(diff->IsUndoTracked());

    struct Input {
        const char* name;
        UpdatePolicy policy;
    };
    // Children is the one list with the Normal policy. The other five are Passive, and the table
    // fixes that difference along with each name.
    const Input strings[] = { { "Children", UpdatePolicy::Normal }, { "CreatedNodes", UpdatePolicy::Passive },
        { "DeletedNodes", UpdatePolicy::Passive }, { "ModifiedJointsType", UpdatePolicy::Passive },
        { "ModifiedNodesName", UpdatePolicy::Passive }, { "ModifiedEffectorsPinningMode", UpdatePolicy::Passive } };
    for (const Input& input : strings) {
        SGAttribute<Strings>* attribute = Typed<Strings>(diff, input.name);
        ASSERT_NE(attribute, nullptr) << input.name;
        EXPECT_EQ(attribute->GetKind(), AttributeKind::Input) << input.name;
        EXPECT_EQ(attribute->GetPolicy(), input.policy) << input.name;
        EXPECT_TRUE(attribute->GetValue().empty()) << input.name;
    }
    for (const char* name : { "Undos", "Redos" }) {
        SGAttribute<Operations>* attribute = Typed<Operations>(diff, name);
        ASSERT_NE(attribute, nullptr) << name;
        EXPECT_EQ(attribute->GetPolicy(), UpdatePolicy::Normal);
        EXPECT_TRUE(attribute->GetValue().empty());
    }
    ASSERT_NE(Typed<std::string>(diff, "Parent"), nullptr);
    EXPECT_EQ(Typed<std::string>(diff, "Parent")->GetValue(), "");
    // The base attributes and the nine of the step.
    EXPECT_EQ(diff->GetAttributes().size(), 11u + 9u);
}

// A document may name a step node whole, as a hand-edited file can: every attribute of the step made for it while
// the reader defers identities gets one and is registered under it.
TEST_F(HistoryNodesTest, AStepReadFromADocumentHasEveryAttributeRegistered)
{
    // The attributes array is empty on purpose: whatever the node has afterwards comes from its
    // own construction, not from the document.
    const QJsonObject entry { { "uuid", "5E0E0E0E-0000-4000-8000-000000000001" }, { "name", "" }, { "type", "Diff" },
        { "isDefault", false }, { "attributes", QJsonArray() } };
    const std::string uuid = m_Graph->NodeFromJson(entry, true);
    SGBaseNode* diff = m_Graph->GetNode(uuid);
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(diff->GetType(), 24);
    EXPECT_EQ(diff->GetAttributes().size(), 11u + 9u);
    for (const auto& [name, attribute] : diff->GetAttributes()) {
        EXPECT_FALSE(attribute->GetUuid().empty()) << name;
        // Looking the attribute up by its own uuid must lead back to the same object. Having a
        // uuid alone would not show that the graph knows it.
        EXPECT_EQ(m_Graph->GetAttribute(attribute->GetUuid()), attribute) << name;
    }
    // A step made afterwards, identities no longer deferred, is registered as usual.
    SGDiff* later = Register(new SGDiff());
    EXPECT_EQ(m_Graph->GetAttribute(later->GetAttribute("Self")->GetUuid()), later->GetAttribute("Self"));
}

TEST_F(HistoryNodesTest, BranchAndPointerKeepTheirNames)
{
    SGBranch* head = Register(new SGBranch("HEAD"));
    EXPECT_EQ(head->GetType(), 25);
    EXPECT_EQ(head->GetTypeName(), "Branch");
    EXPECT_EQ(head->GetName(), "HEAD");
    EXPECT_FALSE(head->IsUndoTracked());
    ASSERT_NE(Typed<std::string>(head, "PointedDiff"), nullptr);
    EXPECT_EQ(Typed<std::string>(head, "PointedDiff")->GetValue(), "");

    SGPointer* pointer = Register(new SGPointer("CurrentAnimLayerPointer"));
    EXPECT_EQ(pointer->GetType(), 43);
    EXPECT_EQ(pointer->GetTypeName(), "Pointer");
    EXPECT_EQ(pointer->GetName(), "CurrentAnimLayerPointer");
    EXPECT_FALSE(pointer->IsUndoTracked());
    ASSERT_NE(Typed<std::string>(pointer, "PointedNode"), nullptr);
    // The lookup takes the type number together with the name, so 43 has to agree with GetType
    // above.
    EXPECT_EQ(m_Graph->GetNodeUuidByName(43, "CurrentAnimLayerPointer"), pointer->GetUuid());
}

TEST_F(HistoryNodesTest, StepsComputeNothing)
{
    SGDiff* diff = Register(new SGDiff());
    SGBranch* head = Register(new SGBranch("HEAD"));
    SGPointer* pointer = Register(new SGPointer("P"));
    // The element type is spelled out because the three pointers have different types, from which
    // a bare braced list could not deduce a common one.
    for (SGBaseNode* node : std::initializer_list<SGBaseNode*> { diff, head, pointer }) {
        EXPECT_FALSE(node->Evaluate());
    }
}

TEST_F(HistoryNodesTest, ChildStepFollowsItsParentThroughSelf)
{
    SGDiff* root = Register(new SGDiff());
    SGDiff* child = Register(new SGDiff());
    ASSERT_TRUE(m_Graph->Connect(root->GetAttribute("Self"), child->GetAttribute("Parent")));
    // Self carries the uuid of its node, so once connected, Parent reads as the uuid of the parent
    // step.
    EXPECT_EQ(Typed<std::string>(child, "Parent")->GetValue(), root->GetUuid());

    SGBranch* head = Register(new SGBranch("HEAD"));
    // The branch is pointed at the step by writing the uuid as a plain string, without a
    // connection, and the value is then read back through the graph by node uuid and attribute
    // name.
    ASSERT_TRUE(m_Graph->SetAttributeValue(head->GetUuid(), "PointedDiff", child->GetUuid()));
    std::string pointed;
    ASSERT_TRUE(m_Graph->GetAttributeValue(head->GetUuid(), "PointedDiff", pointed));
    EXPECT_EQ(pointed, child->GetUuid());
    // Not undo-tracked: the named setter records nothing.
    EXPECT_TRUE(m_Graph->GetModifiedNodeUuids().empty());
}

TEST_F(HistoryNodesTest, OperationsSurviveTheNodeJson)
{
    SGDiff* diff = Register(new SGDiff());
    const Operations undos { SGDiffOperation("N1", QJsonObject { { "uuid", "N1" }, { "name", "Hip" } }),
        SGDiffOperation("N2") };
    Typed<Operations>(diff, "Undos")->SetValue(undos);
    Typed<Strings>(diff, "CreatedNodes")->SetValue({ "N2" });

    const QJsonObject json = diff->ToJson();
    EXPECT_EQ(json.value("type"), QJsonValue("Diff"));
    EXPECT_EQ(json.value("name"), QJsonValue(""));
    QJsonObject undosJson;
    // Attributes are saved as an array of objects rather than keyed by name, so the entry has to
    // be searched for. If none matched, undosJson would stay empty and the type check below would
    // fail.
    for (const QJsonValue& attribute : json.value("attributes").toArray()) {
        if (attribute.toObject().value("name") == QJsonValue("Undos")) {
            undosJson = attribute.toObject();
        }
    }
    EXPECT_EQ(undosJson.value("type"), QJsonValue("DiffOperations"));

    SGDiff* copy = Register(new SGDiff());
    // SetFromJson takes the bare value, not the whole attribute entry with its name and type.
    copy->GetAttribute("Undos")->SetFromJson(undosJson.value("value"));
    EXPECT_EQ(Typed<Operations>(copy, "Undos")->GetValue(), undos);
}

} // namespace
} // namespace velk::scenegraph::test
