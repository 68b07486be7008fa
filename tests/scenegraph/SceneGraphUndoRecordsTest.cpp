/*
 * Tests what the graph notes down between two undo versions: the set of modified nodes, the
 * pending lists that summarise a step, and the baseline holding each tracked node's JSON. Record
 * calls fill the set and the lists, and are refused for untracked nodes. ResetUndoBaseline then
 * drops all of it and takes the tracked nodes afresh, while RebaseUndoBaseline refreshes just the
 * recorded nodes and leaves the pending lists standing. Since a baseline stores outputs without
 * evaluating them, tests that compare it with a node's current JSON evaluate the node first. One
 * test works on SGNodeRecord directly, without the graph's baseline.
 */
#include "scenegraph/SGBranch.h"
#include "scenegraph/SGDiff.h"
#include "scenegraph/SGNodeRecord.h"
#include "scenegraph/SGPointer.h"

#include "SceneGraphFixture.h"

#include <QJsonArray>

#include <cmath>
#include <cstring>

namespace velk::scenegraph::test {
namespace {

using Uuids = std::vector<std::string>;

// Starts each test with empty records and a baseline that matches the graph, so whatever a test
// finds in the lists was put there by its own calls.
class UndoRecordsTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        m_Graph->ResetUndoBaseline();
    }
    // The reset comes after the base class has torn down, so m_Graph must still be usable at that
    // point.
    void TearDown() override
    {
        SceneGraphTest::TearDown();
        m_Graph->ResetUndoBaseline();
    }

    // A registered node with the inputs that the records single out.
    CountingNode* AddTracked(const std::string& name, int nodeType = scene::NodeTypes::Node)
    {
        // The second argument makes the node undo-tracked; nodes added with false are refused by
        // the record calls.
        CountingNode* node = AddNode(name, true, nodeType);
        node->AddAttribute<int>("AnatomicalType", AttributeKind::Input, 0);
        node->AddAttribute<int>("PinningMode", AttributeKind::Input, 3);
        node->AddAttribute<double>("Effectors", AttributeKind::ArrayInput, 0.0);
        return node;
    }

    // Unregisters before deleting, so the graph is told while the node still exists. The pointer
    // is dead afterwards, so a caller that needs the identity must copy it first.
    void Delete(SGBaseNode* node)
    {
        m_Graph->UnregisterNode(node);
        delete node;
    }

    // Copies the modified set for comparison with a vector. The getter is called twice for one
    // range, which is valid only while both calls refer to the same container. Tests with several
    // nodes compare against Sorted, so they also rely on the set's ascending order.
    Uuids Modified() const
    {
        return Uuids(m_Graph->GetModifiedNodeUuids().begin(), m_Graph->GetModifiedNodeUuids().end());
    }
};

TEST_F(UndoRecordsTest, OnlyInputsOfTrackedNodesAreRecorded)
{
    CountingNode* tracked = AddTracked("Tracked");
    CountingNode* untracked = AddNode("Untracked", false);
    struct Case {
        SGBaseNode* node;
        const char* attribute;
        bool recorded;
    };
    // A change is recorded when the attribute is an input, array inputs included, and its node is
    // tracked. Outputs fail the first condition, and the untracked node's inputs fail the second.
    const Case cases[] = {
        { tracked, "In", true },
        { tracked, "Effectors", true },
        { tracked, "Out", false },
        { tracked, "WorldTransform", false },
        { untracked, "In", false },
        { untracked, "Name", false },
    };
    for (const Case& c : cases) {
        // Without a reset per case, the node recorded for "In" would still be in the set when
        // "Out" is checked.
        m_Graph->ResetUndoBaseline();
        EXPECT_EQ(m_Graph->RecordModification(c.node->GetAttribute(c.attribute)), c.recorded) << c.attribute;
        EXPECT_EQ(Modified(), c.recorded ? Uuids { c.node->GetUuid() } : Uuids {}) << c.attribute;
    }
    EXPECT_FALSE(m_Graph->RecordModification(nullptr));
}

TEST_F(UndoRecordsTest, ArrayElementsAreRecorded)
{
    CountingNode* tracked = AddTracked("Tracked");
    SGBaseAttribute* element = tracked->GetAttribute("Effectors")->AddArrayElement("");
    ASSERT_NE(element, nullptr);
    // An element counts as a change of the node that owns the array, so the set holds that node's
    // identity.
    EXPECT_TRUE(m_Graph->RecordModification(element));
    EXPECT_EQ(Modified(), Uuids { tracked->GetUuid() });
}

TEST_F(UndoRecordsTest, SummaryListsNameEachChangeOnceAndOnlyOnTheRightNodeType)
{
    CountingNode* joint = AddTracked("Joint", scene::NodeTypes::Joint);
    CountingNode* effector = AddTracked("Effector", scene::NodeTypes::NumIKEffector);
    CountingNode* transform = AddTracked("Transform", scene::NodeTypes::Transform);
    // This makes 36 calls, three rounds over three nodes and four attributes, yet no node may
    // appear twice in a list.
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (CountingNode* node : { joint, effector, transform }) {
            for (const char* name : { "Name", "AnatomicalType", "PinningMode", "In" }) {
                m_Graph->RecordModification(node->GetAttribute(name));
            }
        }
    }
    // The attribute's name is not enough to enter a list: all three nodes have "AnatomicalType"
    // and "PinningMode", but the first counts on a joint and the second on an effector.
    EXPECT_EQ(m_Graph->GetPendingJointsTypeChanged(), Uuids { joint->GetUuid() });
    EXPECT_EQ(m_Graph->GetPendingPinningModeChanged(), Uuids { effector->GetUuid() });
    // Renames are listed in the order they were first recorded, for any of the three types. The
    // modified set below is in sorted order instead.
    EXPECT_EQ(
        m_Graph->GetPendingRenamedNodes(), (Uuids { joint->GetUuid(), effector->GetUuid(), transform->GetUuid() }));
    EXPECT_TRUE(m_Graph->GetPendingCreatedNodes().empty());
    EXPECT_EQ(Modified(), Sorted({ joint->GetUuid(), effector->GetUuid(), transform->GetUuid() }));
}

TEST_F(UndoRecordsTest, WholeNodeRecordsAppendEveryTime)
{
    CountingNode* joint = AddTracked("Joint", scene::NodeTypes::Joint);
    const std::string uuid = joint->GetUuid();
    EXPECT_TRUE(m_Graph->RecordCreation(joint));
    // This only notes a deletion. The node stays alive and registered, which is why it can be
    // recorded as created again.
    EXPECT_TRUE(m_Graph->RecordDeletion(joint));
    EXPECT_TRUE(m_Graph->RecordCreation(joint));
    EXPECT_EQ(m_Graph->GetPendingCreatedNodes(), (Uuids { uuid, uuid }));
    EXPECT_EQ(m_Graph->GetPendingDeletedNodes(), Uuids { uuid });
    // Each of the three whole-node records adds the joint to the type and rename lists again,
    // unlike attribute records, which list a node once.
    EXPECT_EQ(m_Graph->GetPendingJointsTypeChanged(), (Uuids { uuid, uuid, uuid }));
    EXPECT_EQ(m_Graph->GetPendingRenamedNodes(), (Uuids { uuid, uuid, uuid }));
    EXPECT_TRUE(m_Graph->GetPendingPinningModeChanged().empty());

    CountingNode* effector = AddTracked("Effector", scene::NodeTypes::NumIKEffector);
    // A node change enters the lists that fit the node's type but not the created list, which
    // stays at two entries.
    EXPECT_TRUE(m_Graph->RecordNodeChange(effector));
    EXPECT_EQ(m_Graph->GetPendingPinningModeChanged(), Uuids { effector->GetUuid() });
    EXPECT_EQ(m_Graph->GetPendingCreatedNodes().size(), 2u);
    // The modified set holds the joint once, however many records named it.
    EXPECT_EQ(Modified(), Sorted({ uuid, effector->GetUuid() }));

    CountingNode* untracked = AddNode("Untracked", false, scene::NodeTypes::Joint);
    EXPECT_FALSE(m_Graph->RecordCreation(untracked));
    EXPECT_FALSE(m_Graph->RecordDeletion(untracked));
    EXPECT_FALSE(m_Graph->RecordNodeChange(untracked));
    EXPECT_FALSE(m_Graph->RecordCreation(nullptr));
    EXPECT_EQ(m_Graph->GetPendingCreatedNodes().size(), 2u);
}

TEST_F(UndoRecordsTest, ResetTakesTheTrackedNodesAsTheyAreNow)
{
    CountingNode* first = AddTracked("First");
    CountingNode* second = AddTracked("Second", scene::NodeTypes::Joint);
    AddNode("Untracked", false);
    // These two records give the reset something to drop; otherwise the empty lists below would
    // prove nothing.
    m_Graph->RecordCreation(second);
    m_Graph->RecordModification(first->GetAttribute("Name"));
    // The baseline keeps outputs as they hold, without evaluating them: evaluated first, they read alike.
    first->Evaluate();

    EXPECT_TRUE(m_Graph->ResetUndoBaseline());
    EXPECT_TRUE(m_Graph->GetModifiedNodeUuids().empty());
    EXPECT_TRUE(m_Graph->GetPendingCreatedNodes().empty());
    EXPECT_TRUE(m_Graph->GetPendingJointsTypeChanged().empty());
    EXPECT_TRUE(m_Graph->GetPendingRenamedNodes().empty());
    const auto& baseline = m_Graph->GetUndoBaseline();
    ASSERT_EQ(baseline.size(), 2u);
    EXPECT_EQ(baseline.at(first->GetUuid()), m_Graph->NodeToJson(first->GetUuid()));
    // Only the name is compared, as second was not evaluated and a comparison of its whole JSON
    // would depend on its outputs.
    EXPECT_EQ(baseline.at(second->GetUuid()).value("name").toString(), "Second");
    // Resetting the records alone leaves the baseline in place, still with both nodes.
    EXPECT_TRUE(m_Graph->ResetUndoRecords());
    EXPECT_EQ(m_Graph->GetUndoBaseline().size(), 2u);
}

// A baseline of a scene as large as an import's is taken on several threads: each node's record is still the
// node as it stands, its connections to nodes recorded elsewhere included.
TEST_F(UndoRecordsTest, ALargeBaselineRecordsEveryNodeAsItStands)
{
    std::vector<CountingNode*> nodes;
    for (int i = 0; i < 1100; ++i) {
        CountingNode* node = AddNode("N" + std::to_string(i), true);
        // Each node gets a different input, 2.5 for node 5 for example, so a record stored under
        // the wrong node would not match.
        node->Typed<double>("In")->SetValue(0.5 * i);
        // Joins every third node to the one before it: 1 to 2, 4 to 5 and so on. nodes.back() is
        // still the previous node here because the new one is appended after this block; appending
        // earlier would connect the node to itself.
        if (i % 3 == 2) {
            ASSERT_TRUE(m_Graph->Connect(nodes.back()->GetUuid(), "Out", node->GetUuid(), "In"));
        }
        nodes.push_back(node);
    }
    // Outputs read alike once evaluated: the records keep them as they hold.
    for (CountingNode* node : nodes) {
        node->Evaluate();
    }
    m_Graph->ResetUndoBaseline();
    // Takes a copy, so the expected records stay as they were while NodeToJson runs on the live
    // nodes.
    const auto baseline = m_Graph->GetUndoBaseline();
    ASSERT_EQ(baseline.size(), nodes.size());
    for (CountingNode* node : nodes) {
        ASSERT_EQ(baseline.at(node->GetUuid()), m_Graph->NodeToJson(node->GetUuid())) << node->GetName();
    }
}

// Records taken one after another may share the copy of a value, but never across values a document writes
// differently: each record writes its own attribute's exact value, and a write however small counts as a change.
TEST_F(UndoRecordsTest, RecordsKeepEachAttributesExactValue)
{
    struct Case {
        double first;
        double second;
    };
    // The first pair differs in the last bit of the number and the second only in sign, which ==
    // does not see. The third sets a tiny value against zero. The last pair is equal, the case
    // where no change may be reported.
    const Case cases[] = { { 1.0, std::nextafter(1.0, 2.0) }, { 0.0, -0.0 }, { 1e-300, 0.0 }, { 2.5, 2.5 } };
    // Compares bytes because 0.0 == -0.0 is true, although the two are different values here.
    const auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; };
    // Reads the value of "In" out of a record's JSON, or gives a null JSON value if the record has
    // no such attribute.
    const auto recordedIn = [](const SGNodeRecord& record) {
        for (const QJsonValue& attribute : record.ToJson().value("attributes").toArray()) {
            if (attribute.toObject().value("name").toString() == "In") {
                return attribute.toObject().value("value");
            }
        }
        return QJsonValue();
    };
    const auto written = [](CountingNode* node) { return node->GetAttribute("In")->ToJson().value("value"); };
    for (const Case& c : cases) {
        // to_string prints six decimals, so the first pair shows as "1.000000 / 1.000000" in a
        // failure message although the numbers differ.
        SCOPED_TRACE(std::to_string(c.first) + " / " + std::to_string(c.second));
        CountingNode* first = AddNode("first");
        CountingNode* second = AddNode("second");
        first->Typed<double>("In")->SetReadValue(c.first);
        second->Typed<double>("In")->SetReadValue(c.second);
        SGNodeRecord firstRecord(*first);
        // Taken directly after the first record, the situation in which a value's copy could be
        // shared by mistake.
        SGNodeRecord secondRecord(*second);
        EXPECT_EQ(recordedIn(firstRecord), written(first));
        EXPECT_EQ(recordedIn(secondRecord), written(second));

        second->Typed<double>("In")->SetReadValue(c.first);
        // Update compares the record with the node, returns what changed and brings the record up
        // to date. Going from -0.0 to 0.0 must give a non-empty result, and from 2.5 to 2.5 an
        // empty one.
        EXPECT_EQ(secondRecord.Update(*second, {}).after.attributes.empty(), sameBits(c.first, c.second));
        EXPECT_EQ(recordedIn(secondRecord), written(second));
        // The first node was not touched, so updating the second record must not have disturbed
        // this one.
        EXPECT_TRUE(firstRecord.Update(*first, {}).after.attributes.empty());
    }
}

TEST_F(UndoRecordsTest, RebaseRefreshesRecordedNodesAndDropsDeletedOnes)
{
    CountingNode* edited = AddTracked("Edited");
    CountingNode* untouched = AddTracked("Untouched");
    CountingNode* deleted = AddTracked("Deleted");
    const std::string deletedUuid = deleted->GetUuid();
    m_Graph->ResetUndoBaseline();
    // Kept as a copy, since the rebase below changes the baseline it comes from.
    const QJsonObject untouchedBefore = m_Graph->GetUndoBaseline().at(untouched->GetUuid());

    edited->Typed<double>("In")->SetValue(41.0);
    // SetValue on the attribute records nothing by itself, so the change has to be reported here.
    m_Graph->RecordModification(edited->GetAttribute("In"));
    // A node changed without a record keeps its old baseline.
    untouched->Typed<double>("In")->SetValue(7.0);
    // The deletion is recorded while the node still exists; after Delete there would be nothing
    // left to read.
    m_Graph->RecordDeletion(deleted);
    Delete(deleted);
    // Puts an entry in the created list, to show further down that a rebase does not empty it.
    m_Graph->RecordCreation(edited);

    edited->Evaluate();
    EXPECT_TRUE(m_Graph->RebaseUndoBaseline());
    EXPECT_TRUE(m_Graph->GetModifiedNodeUuids().empty());
    const auto& baseline = m_Graph->GetUndoBaseline();
    EXPECT_EQ(baseline.count(deletedUuid), 0u);
    EXPECT_EQ(baseline.at(edited->GetUuid()), m_Graph->NodeToJson(edited->GetUuid()));
    // The node's input is 7.0 by now, but nothing recorded it, so the rebase passes it over.
    EXPECT_EQ(baseline.at(untouched->GetUuid()), untouchedBefore);
    // The summary waits for the commit.
    EXPECT_EQ(m_Graph->GetPendingCreatedNodes(), Uuids { edited->GetUuid() });
    EXPECT_EQ(m_Graph->GetPendingDeletedNodes(), Uuids { deletedUuid });
}

TEST_F(UndoRecordsTest, HistoryAndPointerNodesRecordNothing)
{
    auto* diff = new SGDiff();
    auto* branch = new SGBranch("HEAD");
    auto* pointer = new SGPointer("CurrentAnimLayerPointer");
    // The list's type is spelled out because the three pointers have different types and could not
    // be deduced from bare braces.
    for (SGBaseNode* node : std::initializer_list<SGBaseNode*> { diff, branch, pointer }) {
        m_Graph->RegisterNode(node);
        EXPECT_FALSE(node->IsUndoTracked());
        EXPECT_FALSE(m_Graph->RecordCreation(node));
    }
    // The refusal holds for single attributes as well as for whole nodes.
    EXPECT_FALSE(m_Graph->RecordModification(diff->GetAttribute("Undos")));
    EXPECT_FALSE(m_Graph->RecordModification(branch->GetAttribute("PointedDiff")));
    EXPECT_FALSE(m_Graph->RecordModification(pointer->GetAttribute("PointedNode")));
    EXPECT_TRUE(m_Graph->GetModifiedNodeUuids().empty());
    m_Graph->ResetUndoBaseline();
    // Three nodes are registered, but none is tracked, so the baseline has no entry.
    EXPECT_TRUE(m_Graph->GetUndoBaseline().empty());
}

} // namespace
} // namespace velk::scenegraph::test
