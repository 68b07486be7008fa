#include "DefaultSceneFixture.h"

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGDiffOperation.h"

namespace velk::scenegraph::test {
namespace {

namespace T = scene::NodeTypes;

class UndoHistoryTest : public DefaultSceneTestBase {
protected:
    QJsonObject Snapshot() { return Normalised(m_Graph->ToJsonDocument()); }
};

// Each kind of change the graph records, made on a scene with a character, then undone and redone: the scene
// document after the undo is the one before the change, after the redo the one after it.
TEST_F(UndoHistoryTest, UndoAndRedoRestoreTheDocumentForEveryKindOfChange)
{
    SGBaseNode* hips = ImportCharacter();
    m_Graph->InitAnimLayers();
    m_Graph->ResetUndoBaseline();
    const std::string elbow = m_Graph->GetNodeUuidByName(T::Joint, "LeftElbow");

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    std::string effector;
    std::string curve;
    const std::vector<Change> changes = {
        { "attribute value", [&] { m_Graph->SetAttributeValue<double>(elbow, "RotWeight", 55.0); } },
        { "joint type", [&] { m_Graph->SetAttributeValue<int>(elbow, "AnatomicalType", 5); } },
        { "text form", [&] { m_Graph->SetAttributeFromString(hips->GetUuid(), "LocalTranslation", "0.5 1 0"); } },
        { "node created and connected",
            [&] {
                effector = m_Graph->CreateNode(T::NumIKEffector, "HandEffector");
                m_Graph->Connect(elbow, "Self", effector, "AttachedJoint");
            } },
        { "curve with keys", [&] { curve = Animate(hips, 2, false); } },
        { "node deleted", [&] { m_Graph->DeleteNode(effector); } },
        // A writer that records nothing of its own (a sweep over the frames putting back what it found): the joint's
        // new start goes into the version all the same.
        { "joint's pose written unrecorded",
            [&] {
                SGBaseNode* joint = m_Graph->GetNode(elbow);
                dynamic_cast<SGAttribute<maths::QuatExpMap>&>(*joint->GetAttribute("LocalRotation"))
                    .SetValue(maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.4)));
                dynamic_cast<SGAttribute<maths::Real3>&>(*joint->GetAttribute("LocalTranslation"))
                    .SetValue(maths::Real3(0.0, 0.1, 0.0));
            } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const QJsonObject before = Snapshot();
        change.make();
        ASSERT_TRUE(m_Graph->CommitDiff());
        const QJsonObject after = Snapshot();
        ASSERT_NE(before, after);
        ASSERT_TRUE(m_Graph->Undo());
        ExpectSameDocument(before, Snapshot());
        ASSERT_TRUE(m_Graph->Redo());
        ExpectSameDocument(after, Snapshot());
        ExpectRegistryConsistent();
    }
    // Back to the start through every step, then nothing more to undo.
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_TRUE(m_Graph->Undo());
    }
    EXPECT_FALSE(m_Graph->Undo());
    EXPECT_NE(LogText().find("There is nothing to undo."), std::string::npos);
    EXPECT_FALSE(m_Graph->NodeExists(curve));
}

TEST_F(UndoHistoryTest, SummariesNameWhatTheStepCreatedAndJointsStayListedOnlyWhileGone)
{
    const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Layer");
    const std::string joint = m_Graph->CreateNode(T::Joint, "Extra");
    ASSERT_TRUE(m_Graph->CommitDiff());

    ASSERT_TRUE(m_Graph->Undo());
    EXPECT_FALSE(m_Graph->NodeExists(layer));
    EXPECT_TRUE(m_Graph->NodeExists(joint)); // joints are never deleted
    auto summary = m_Graph->GetLastUndoRedoSummary();
    EXPECT_EQ(summary.deletedNodes, std::vector<std::string> { layer });
    EXPECT_TRUE(summary.createdNodes.empty());

    ASSERT_TRUE(m_Graph->Redo());
    summary = m_Graph->GetLastUndoRedoSummary();
    EXPECT_EQ(Sorted(summary.createdNodes), Sorted({ layer, joint }));
    EXPECT_TRUE(m_Graph->NodeExists(layer));
    EXPECT_FALSE(m_Graph->Redo());
    EXPECT_NE(LogText().find("There is nothing to redo."), std::string::npos);
}

TEST_F(UndoHistoryTest, CommitAfterUndoBranchesAndRedoFollowsTheNewestChild)
{
    const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Layer");
    ASSERT_TRUE(m_Graph->CommitDiff());
    EXPECT_FALSE(m_Graph->CommitDiff()); // nothing recorded since
    m_Graph->SetAttributeValue<double>(layer, "Weight", 0.25);
    ASSERT_TRUE(m_Graph->CommitDiff());
    ASSERT_TRUE(m_Graph->Undo());
    m_Graph->SetAttributeValue<double>(layer, "Weight", 0.75);
    ASSERT_TRUE(m_Graph->CommitDiff());
    ASSERT_TRUE(m_Graph->Undo());
    ASSERT_TRUE(m_Graph->Redo());
    double weight = 0.0;
    m_Graph->GetAttributeValue<double>(layer, "Weight", weight);
    EXPECT_DOUBLE_EQ(weight, 0.75);
    ASSERT_TRUE(m_Graph->Undo());
    ASSERT_TRUE(m_Graph->Undo());
    EXPECT_FALSE(m_Graph->NodeExists(layer));
}

TEST_F(UndoHistoryTest, PendingConnectionsLeaveTheListAsTheyAreMadeAndClearEmptiesIt)
{
    const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Layer");
    const std::string missing = "00000000-0000-0000-0000-000000000001";
    m_Graph->AddPendingConnection(missing, missing);
    // Deleting and recreating a connected node queues its connection to the other end when that end is gone.
    const std::string curve = m_Graph->CreateNode(T::TAnimCurve, "Curve");
    const std::string key = m_Graph->CreateNode(T::TKey, "Key");
    ASSERT_TRUE(m_Graph->Connect(key, "Self", curve, "ControlPoints"));
    ASSERT_TRUE(m_Graph->CommitDiff());
    m_Graph->DeleteNode(curve);
    m_Graph->DeleteNode(key);
    ASSERT_TRUE(m_Graph->CommitDiff());
    ASSERT_TRUE(m_Graph->Undo());
    EXPECT_EQ(m_Graph->GetConnectedArrayElements(curve, "ControlPoints").size(), 1u);
    // Only the pair that can never be made is left.
    EXPECT_EQ(m_Graph->GetPendingConnections().size(), 1u);
    m_Graph->Clear();
    EXPECT_TRUE(m_Graph->GetPendingConnections().empty());
    (void)layer;
}

// A version of a change to one attribute keeps that attribute alone, as it was and as it is, whatever the size
// of its node; undo and redo still give back the whole document.
TEST_F(UndoHistoryTest, AVersionKeepsOnlyTheAttributesThatChanged)
{
    ImportCharacter();
    m_Graph->ResetUndoBaseline();
    const std::string elbow = m_Graph->GetNodeUuidByName(T::Joint, "LeftElbow");
    const QJsonObject before = Snapshot();
    double weight = 0.0;
    ASSERT_TRUE(m_Graph->GetAttributeValue<double>(elbow, "RotWeight", weight));
    ASSERT_NE(weight, 55.0);
    m_Graph->SetAttributeValue<double>(elbow, "RotWeight", 55.0);
    ASSERT_TRUE(m_Graph->CommitDiff());
    const QJsonObject after = Snapshot();

    std::string diff;
    ASSERT_TRUE(m_Graph->GetAttributeValue<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", diff));
    for (const char* list : { "Undos", "Redos" }) {
        SCOPED_TRACE(list);
        std::vector<SGDiffOperation> operations;
        ASSERT_TRUE(m_Graph->GetAttributeValue(diff, list, operations));
        ASSERT_EQ(operations.size(), 1u);
        EXPECT_EQ(operations[0].GetUuid(), elbow);
        const QJsonArray attributes = operations[0].GetNodeData().value("attributes").toArray();
        ASSERT_EQ(attributes.size(), 1);
        EXPECT_EQ(attributes[0].toObject().value("name").toString(), "RotWeight");
        EXPECT_EQ(attributes[0].toObject().value("value").toDouble(), std::string(list) == "Undos" ? weight : 55.0);
    }
    ASSERT_TRUE(m_Graph->Undo());
    ExpectSameDocument(before, Snapshot());
    ASSERT_TRUE(m_Graph->Redo());
    ExpectSameDocument(after, Snapshot());
}

// Elements a step added to a hub, or took from it, are taken away or brought back under their own names.
TEST_F(UndoHistoryTest, UndoAndRedoTakeAwayAndBringBackTheElementsOfAStep)
{
    const std::string curve = m_Graph->CreateNode(T::TAnimCurve, "Curve");
    const std::string first = m_Graph->CreateNode(T::TKey, "First");
    ASSERT_TRUE(m_Graph->Connect(first, "Self", curve, "ControlPoints"));
    ASSERT_TRUE(m_Graph->CommitDiff());
    const QJsonObject one = Snapshot();
    const std::string second = m_Graph->CreateNode(T::TKey, "Second");
    ASSERT_TRUE(m_Graph->Connect(second, "Self", curve, "ControlPoints"));
    ASSERT_TRUE(m_Graph->Disconnect(first, "Self", curve, "ControlPoints"));
    ASSERT_TRUE(m_Graph->CommitDiff());
    const QJsonObject swapped = Snapshot();
    ASSERT_TRUE(m_Graph->Undo());
    ExpectSameDocument(one, Snapshot());
    ASSERT_TRUE(m_Graph->Redo());
    ExpectSameDocument(swapped, Snapshot());
    EXPECT_EQ(m_Graph->GetConnectedArrayElements(curve, "ControlPoints").size(), 1u);
}

// Work taken back at a mark leaves the scene, what the next version holds and the modified flag as they were at the
// mark, for every kind of change the graph records, whether or not a change was waiting for its version then.
TEST_F(UndoHistoryTest, ATakenBackChangeLeavesTheDocumentTheNextVersionAndTheFlagAsAtTheMark)
{
    SGBaseNode* hips = ImportCharacter();
    m_Graph->InitAnimLayers();
    const std::string elbow = m_Graph->GetNodeUuidByName(T::Joint, "LeftElbow");
    const std::string wrist = m_Graph->GetNodeUuidByName(T::Joint, "LeftWrist");
    const std::string standing = m_Graph->CreateNode(T::NumIKEffector, "Standing");
    ASSERT_TRUE(m_Graph->Connect(wrist, "Self", standing, "AttachedJoint"));
    const std::string driven = Animate(hips, 2, true);
    const std::string list = m_Graph->CreateNode(T::TAnimCurve, "Listing");
    std::vector<std::string> listedKeys;
    for (const char* name : { "First", "Second" }) {
        listedKeys.push_back(m_Graph->CreateNode(T::TKey, name));
        ASSERT_TRUE(m_Graph->Connect(listedKeys.back(), "Self", list, "ControlPoints"));
    }
    const std::string listed = listedKeys.front();
    m_Graph->ResetUndoBaseline();
    m_Graph->SetModified(false);

    struct Change {
        const char* what;
        std::function<void()> make;
        // The change leaves the document as it found it, only the records of the pending version moved.
        bool recordsOnly = false;
    };
    const std::vector<Change> changes = {
        { "attribute value", [&] { m_Graph->SetAttributeValue<double>(elbow, "RotWeight", 55.0); } },
        { "joint type", [&] { m_Graph->SetAttributeValue<int>(elbow, "AnatomicalType", 5); } },
        { "node created and connected",
            [&] {
                const std::string effector = m_Graph->CreateNode(T::NumIKEffector, "HandEffector");
                m_Graph->Connect(elbow, "Self", effector, "AttachedJoint");
            } },
        { "curve with keys", [&] { Animate(m_Graph->GetNode(elbow), 3, true); } },
        { "node deleted", [&] { m_Graph->DeleteNode(standing); } },
        { "connection taken away", [&] { m_Graph->Disconnect(wrist, "Self", standing, "AttachedJoint"); } },
        { "connected input written over its source",
            [&] { m_Graph->SetAttributeValue(hips->GetUuid(), "LocalTranslation", maths::Real3(0.0, 2.0, 0.0)); } },
        { "node wired into a list input",
            [&] {
                const std::string key = m_Graph->CreateNode(T::TKey, "Listed");
                m_Graph->Connect(key, "Self", list, "ControlPoints");
            } },
        { "node wired into a list input and deleted again",
            [&] {
                const std::string key = m_Graph->CreateNode(T::TKey, "Listed");
                m_Graph->Connect(key, "Self", list, "ControlPoints");
                m_Graph->DeleteNode(key);
            } },
        { "listed node deleted", [&] { m_Graph->DeleteNode(listed); } },
        { "made, changed and deleted again",
            [&] {
                const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Passing");
                m_Graph->SetAttributeValue<double>(layer, "Weight", 0.5);
                m_Graph->DeleteNode(layer);
            },
            true },
    };
    for (const bool waiting : { false, true }) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.what) + (waiting ? ", a change waiting" : ""));
            const QJsonObject baseline = Snapshot();
            if (waiting) {
                m_Graph->SetAttributeValue<double>(wrist, "TransWeight", 0.25);
            }
            const QJsonObject atMark = Snapshot();
            const bool modified = m_Graph->IsModified();
            {
                SceneGraph::ChangeMark mark(*m_Graph);
                change.make();
                ASSERT_NE(change.recordsOnly, atMark != Snapshot()) << "the change is not the one named";
                ASSERT_TRUE(mark.TakeBack());
            }
            ExpectSameDocument(atMark, Snapshot());
            EXPECT_EQ(m_Graph->IsModified(), modified);
            ExpectRegistryConsistent();
            // The next version holds the waiting change alone, and undo and redo go between the two documents.
            ASSERT_EQ(m_Graph->CommitDiff(), waiting);
            if (waiting) {
                ASSERT_TRUE(m_Graph->Undo());
                ExpectSameDocument(baseline, Snapshot());
                ASSERT_TRUE(m_Graph->Redo());
                ExpectSameDocument(atMark, Snapshot());
                ASSERT_TRUE(m_Graph->Undo());
                m_Graph->ResetUndoBaseline();
            }
            m_Graph->SetModified(false);
        }
    }
    (void)driven;
}

// A version made after the mark ends what the mark can take back: the version stays, and the mark says so.
TEST_F(UndoHistoryTest, AVersionSpoilsAMark)
{
    const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Layer");
    ASSERT_TRUE(m_Graph->CommitDiff());
    SceneGraph::ChangeMark mark(*m_Graph);
    m_Graph->SetAttributeValue<double>(layer, "Weight", 0.25);
    ASSERT_TRUE(m_Graph->CommitDiff());
    EXPECT_FALSE(mark.TakeBack());
    double weight = 0.0;
    m_Graph->GetAttributeValue<double>(layer, "Weight", weight);
    EXPECT_DOUBLE_EQ(weight, 0.25);
}

} // namespace
} // namespace velk::scenegraph::test
