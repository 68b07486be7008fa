// Undo through the JSON text entry brings the scene document back exactly: connections that keying re-routes,
// deleted nodes, and the default flags of nodes brought back.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/JsonCommands.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine::undorestores {

using test::json::Reply;
using test::json::Send;
using Texts = test::json::Keys;

class UndoRestoresTest : public test::CharacterSceneHarness {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        CharacterSceneHarness::TearDown();
    }

    QJsonObject Document() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return test::NormalisedDocument(m_Graph->ToJsonDocument());
    }

    // The uuid of the node feeding `input` of `uuid`, or "" when nothing does.
    std::string Feeder(const std::string& uuid, const char* input) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const scenegraph::SGBaseNode* node = m_Graph->GetNode(uuid);
        const scenegraph::SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(input) : nullptr;
        const scenegraph::SGBaseAttribute* source = attribute != nullptr ? attribute->GetSource() : nullptr;
        return source != nullptr && source->GetNode() != nullptr ? source->GetNode()->GetUuid() : std::string();
    }

    std::string Version() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::string diff;
        m_Graph->GetAttributeValue<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", diff);
        return diff;
    }

    bool IsDefault(const std::string& uuid) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const scenegraph::SGBaseNode* node = m_Graph->GetNode(uuid);
        return node != nullptr && node->IsDefault();
    }

    static void Select(const std::vector<std::string>& names)
    {
        bool first = true;
        for (const std::string& name : names) {
            const std::string joint = Send("scene", "getJointByName", { { "name", name } }).response;
            ASSERT_TRUE(Send("scene", "selectByUuid",
                { { "uuid", joint }, { "eraseGroup", first ? "1" : "0" }, { "toggleIfSelected", "0" } })
                            .succeeded);
            first = false;
        }
    }

    // Sends one changing command, undoes it and redoes it: the document must be the one before, then the one
    // after.
    void ExpectUndoneAndRedone(const std::string& object, const std::string& command, const Texts& parameters)
    {
        const QJsonObject before = Document();
        const std::string version = Version();
        ASSERT_TRUE(Send(object, command, parameters).succeeded);
        // A command that makes no version of its own leaves its change to the next one.
        if (Version() == version) {
            ASSERT_TRUE(Send("scene", "createVersion").succeeded);
        }
        const QJsonObject after = Document();
        ASSERT_NE(before, after);
        const Reply undone = Send("scene", "undo");
        EXPECT_EQ("Undone", undone.response);
        test::ExpectSameDocument(before, Document());
        EXPECT_EQ("Redone", Send("scene", "redo").response);
        test::ExpectSameDocument(after, Document());
    }
};

// Keying in a second layer puts its curves between the first layer's curves and the joints; undoing it must
// leave every joint driven by its first-layer curve again.
TEST_F(UndoRestoresTest, UndoOfKeyingInASecondLayerKeepsTheFirstLayersCurvesConnected)
{
    Select({ "LeftElbow", "Hips" });
    ASSERT_TRUE(Send("scene", "keySelected").succeeded);
    const std::string elbow = Send("scene", "getJointByName", { { "name", "LeftElbow" } }).response;
    const std::string hips = Send("scene", "getJointByName", { { "name", "Hips" } }).response;
    const std::string elbowCurve = Feeder(elbow, "LocalRotation");
    const std::string hipsCurve = Feeder(hips, "LocalTranslation");
    ASSERT_FALSE(elbowCurve.empty());
    ASSERT_FALSE(hipsCurve.empty());
    ASSERT_TRUE(Send("animlayer", "createNew", { { "name", "Second" } }).succeeded);
    ASSERT_TRUE(Send("scene", "setCurrentFrame", { { "currentFrame", "5" } }).succeeded);

    ExpectUndoneAndRedone("scene", "keySelected", {});
    ASSERT_TRUE(Send("scene", "undo").succeeded);
    EXPECT_EQ(elbowCurve, Feeder(elbow, "LocalRotation"));
    EXPECT_EQ(hipsCurve, Feeder(hips, "LocalTranslation"));
}

// A connection made by the generic command joins the next version, and undoing that takes it away.
TEST_F(UndoRestoresTest, UndoOfAConnectionTakesItAway)
{
    const std::string loose = Send("scene", "createNode", { { "type", "Transform" }, { "name", "Loose" } }).response;
    const std::string elbow = Send("scene", "getJointByName", { { "name", "LeftElbow" } }).response;
    ExpectUndoneAndRedone("scene", "connect",
        { { "sourceNodeUUID", elbow }, { "sourceAttName", "WorldTransform" }, { "destNodeUUID", loose },
            { "destAttName", "ParentTransform" } });
}

// Deleting default and imported nodes: undo brings each back with its connections and its default flag.
TEST_F(UndoRestoresTest, UndoOfADeletionBringsTheNodeBackWithItsFlags)
{
    const std::string pose
        = Send("scene", "getNodeByName", { { "type", "StaticPose" }, { "name", "defaultPose" } }).response;
    const std::string time = Send("scene", "getDefaultTime").response;
    const std::string ghosts = Send("scene", "getDefaultGhostsSettings").response;
    ASSERT_TRUE(IsDefault(time));
    for (const std::string& uuid : { pose, time, ghosts }) {
        SCOPED_TRACE(uuid);
        ExpectUndoneAndRedone("scene", "deleteNode", { { "uuid", uuid } });
        ASSERT_EQ("Undone", Send("scene", "undo").response);
    }
    EXPECT_TRUE(IsDefault(time));
    EXPECT_TRUE(IsDefault(ghosts));
    EXPECT_EQ(time, Send("scene", "getDefaultTime").response);
}

// An annotation's transform hangs under a barycenter. Deleting the annotation takes the transform and leaves the
// barycenter; deleting the barycenter leaves the transform hanging from nothing. Undo connects them again.
TEST_F(UndoRestoresTest, UndoOfAnAnnotationOrItsBarycenterDeletionHangsTheTransformAgain)
{
    Select({ "LeftWrist" });
    const std::string annotation = Send("scene", "createNewAnnotation").response;
    ASSERT_FALSE(annotation.empty());
    ASSERT_TRUE(Send("scene", "createVersion").succeeded);
    const std::string transform = Feeder(annotation, "ParentTransform");
    const std::string barycenter = Feeder(transform, "ParentTransform");
    ASSERT_FALSE(barycenter.empty());
    for (const std::string& deleted : { annotation, barycenter }) {
        SCOPED_TRACE(deleted == annotation ? "annotation" : "barycenter");
        ExpectUndoneAndRedone("scene", "deleteNode", { { "uuid", deleted } });
        ASSERT_EQ("Undone", Send("scene", "undo").response);
        EXPECT_EQ(transform, Feeder(annotation, "ParentTransform"));
        EXPECT_EQ(barycenter, Feeder(transform, "ParentTransform"));
    }
}

// A deletion right after a creation is a version of its own: one undo brings the deleted node back, a second
// takes the created one away.
TEST_F(UndoRestoresTest, UndoAfterACreationThenADeletionStepsBackOneAtATime)
{
    const QJsonObject start = Document();
    const std::string pose
        = Send("scene", "getNodeByName", { { "type", "StaticPose" }, { "name", "defaultPose" } }).response;
    ASSERT_TRUE(Send("scene", "createNode", { { "type", "Transform" }, { "name", "Extra" } }).succeeded);
    const QJsonObject created = Document();
    ASSERT_TRUE(Send("scene", "deleteNode", { { "uuid", pose } }).succeeded);
    ASSERT_EQ("Undone", Send("scene", "undo").response);
    test::ExpectSameDocument(created, Document());
    ASSERT_EQ("Undone", Send("scene", "undo").response);
    test::ExpectSameDocument(start, Document());
}

} // namespace velk::jsonengine::undorestores
