/*
 * Checks the tree model of the outliner against the scene. After a reset the top level is grouped
 * by type and sorted by name; after that the model follows signals, adding rows at the end and
 * removing them at any depth. Rows are read through the node role, which gives a wrapper whose
 * uuid leads back to the command layer for name and type. Since creation, undo and deletion reach
 * the model through the bus, the tests change the scene and then look at the rows without a reset
 * in between.
 */
#include "jsengine/BridgeFixture.h"

#include "command/CheckedMutex.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperNode.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <QSignalSpy>

#include <mutex>

namespace velk::test {

namespace scene_outliner_test {

class SceneOutlinerTest : public BridgeFixture {
protected:
    jsengine::JSWrapperSceneViewerModel& Model()
    {
        return sHost->GetApplicationObject()->GetCurrentSceneObject()->GetSceneViewerModel();
    }

    // Gives nullptr when the index holds no node wrapper. NameAt uses the result without a test,
    // so it needs an index that is known to be valid.
    jsengine::JSWrapperNode* NodeAt(const QModelIndex& index)
    {
        return Model().data(index, jsengine::JSWrapperSceneViewerModel::kNodeRole).value<jsengine::JSWrapperNode*>();
    }

    std::string NameAt(const QModelIndex& index) { return command::Node::GetName(NodeAt(index)->GetUuid()); }

    std::vector<std::string> TopLevelNames()
    {
        std::vector<std::string> names;
        for (int row = 0; row < Model().rowCount(); ++row)
            names.push_back(NameAt(Model().index(row, 0)));
        return names;
    }

    // One step of the history through the command layer, which tells the bus what it undid or redid.
    void StepHistory(bool undo) { ASSERT_TRUE(undo ? command::Scene::Undo() : command::Scene::Redo()); }
};

// Turns a node type into its place in the order of the top level. A type not listed gives -1,
// which is below the starting group 0 and so fails the order check of the test that uses it.
int GroupOf(int type)
{
    switch (type) {
    case scene::NodeTypes::Joint:
        return 0;
    case scene::NodeTypes::NumIKEffector:
        return 1;
    case scene::NodeTypes::SmartFoot:
        return 2;
    case scene::NodeTypes::Light:
        return 3;
    case scene::NodeTypes::Camera:
        return 4;
    default:
        return -1;
    }
}

// Walks the rows once, remembering the group and name of the row before. The group may never go
// down, and names are compared only inside a group, so the first light may sort before the last
// effector.
TEST_F(SceneOutlinerTest, ResetShowsRootJointsThenEachGroupInByteWiseNameOrder)
{
    ASSERT_GE(Model().rowCount(), 3);
    int previousGroup = 0;
    std::string previousName;
    for (int row = 0; row < Model().rowCount(); ++row) {
        const QModelIndex index = Model().index(row, 0);
        const int group = GroupOf(command::Node::GetTypeId(NodeAt(index)->GetUuid()));
        ASSERT_GE(group, previousGroup) << row;
        if (group == previousGroup) {
            // std::string compares byte by byte, without regard to locale: B_Hips comes before
            // Hips because B has the lower code. For row 0 the previous name is empty, which is
            // not greater than any name.
            EXPECT_LE(previousName, NameAt(index)) << row;
        }
        previousGroup = group;
        previousName = NameAt(index);
    }
    EXPECT_EQ(NameAt(Model().index(0, 0)), "B_Hips");
    EXPECT_EQ(NameAt(Model().index(1, 0)), "Hips");
    EXPECT_FALSE(Model().parent(Model().index(1, 0)).isValid());

    // Children are ordered by name as well, and parent() must lead from a child back to an equal
    // index.
    const QModelIndex hips = Model().index(1, 0);
    ASSERT_EQ(Model().rowCount(hips), 3);
    EXPECT_EQ(NameAt(Model().index(0, 0, hips)), "LeftHip");
    EXPECT_EQ(NameAt(Model().index(1, 0, hips)), "RightHip");
    EXPECT_EQ(NameAt(Model().index(2, 0, hips)), "Spine");
    EXPECT_EQ(Model().parent(Model().index(2, 0, hips)), hips);
}

TEST_F(SceneOutlinerTest, QmlReadsRowsThroughTheNodeRole)
{
    // 257 is one above Qt::UserRole and is the role named internalNode. Script reads the icon from
    // the wrapper found there; the display role gives nothing.
    EXPECT_EQ(Qml("internalSceneViewerModel2.columnCount()").toInt(), 1);
    EXPECT_EQ(Qml("internalSceneViewerModel2.data(internalSceneViewerModel2.index(1, 0), 257).icon").toString(),
        QStringLiteral("svRootJointDefault"));
    EXPECT_FALSE(Model().data(Model().index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_EQ(Model().roleNames().value(257), QByteArray("internalNode"));
}

TEST_F(SceneOutlinerTest, CreatedNodesAppendAndDeletedOnesLeaveWhereverTheyAre)
{
    const int rows = Model().rowCount();
    // By name this light would lead its group, but a created node goes to the end, so it must be
    // found at the old row count. Only a reset sorts.
    const std::string light = command::Scene::CreateLight("AAA light").second;
    ASSERT_EQ(Model().rowCount(), rows + 1);
    EXPECT_EQ(NameAt(Model().index(rows, 0)), "AAA light");

    // Hips > LeftHip > LeftKnee > LeftAnkle > LeftBall, an end joint four levels down.
    QModelIndex ankle = Model().index(1, 0);
    // Starting at Hips, three steps to the first child pass LeftHip and LeftKnee and end at
    // LeftAnkle.
    for (int level = 0; level < 3; ++level)
        ankle = Model().index(0, 0, ankle);
    ASSERT_EQ(NameAt(ankle), "LeftAnkle");
    ASSERT_EQ(Model().rowCount(ankle), 1);
    QSignalSpy removed(&Model(), &QAbstractItemModel::rowsRemoved);
    // The uuid is copied before the signal, since the row it is read from is gone afterwards.
    const std::string ball = NodeAt(Model().index(0, 0, ankle))->GetUuid();
    ASSERT_EQ(command::Node::GetName(ball), "LeftBall");
    // The command layer keeps joints from single deletion; the bus tells of one as it would.
    emit jsengine::GlobalSignals::GetInstance()->sceneNodeDeleted(QString::fromStdString(ball));
    EXPECT_EQ(Model().rowCount(ankle), 0);
    command::Scene::DeleteNode(light);
    EXPECT_EQ(Model().rowCount(), rows);
    // One removal is the ball under the ankle, the other the light at the top level.
    EXPECT_EQ(removed.count(), 2);
}

TEST_F(SceneOutlinerTest, UndoAndRedoOfACreationFollowTheScene)
{
    const int rows = Model().rowCount();
    const std::string light = command::Scene::CreateLight("Rim").second;
    // The version comes after the creation, so that the single undo below takes back the light.
    command::Scene::CreateVersion();
    ASSERT_EQ(Model().rowCount(), rows + 1);

    StepHistory(true);
    EXPECT_EQ(Model().rowCount(), rows);
    for (const std::string& name : TopLevelNames())
        EXPECT_NE(name, "Rim");

    StepHistory(false);
    ASSERT_EQ(Model().rowCount(), rows + 1);
    bool found = false;
    // Looks for the uuid in every row: redo must bring back the same node, but its place in the
    // list is left open.
    for (int row = 0; row < Model().rowCount(); ++row)
        found = found || NodeAt(Model().index(row, 0))->GetUuid() == light;
    EXPECT_TRUE(found);
}

TEST_F(SceneOutlinerTest, AFrameChangeRefreshesEffectorIcons)
{
    const std::string effector = command::Scene::CreateNode("NumIKEffector", "FootEffector");
    // A created node is appended, so the last row is the new effector.
    const int row = Model().rowCount() - 1;
    ASSERT_EQ(NodeAt(Model().index(row, 0))->GetUuid(), effector);
    {
        // A keyed pinning mode changes with the frame, with no signal of its own.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(m_Graph->SetAttributeFromString(effector, "PinningMode", "1"));
    }
    // The icon is still the earlier one, as the attribute was set on the graph directly. The frame
    // signal below is what makes the wrapper read it again.
    EXPECT_NE(NodeAt(Model().index(row, 0))->GetIcon(), QStringLiteral("svEndEffectorTDefault"));

    emit jsengine::GlobalSignals::GetInstance()->timelineCurrentFrameChanged();
    EXPECT_EQ(NodeAt(Model().index(row, 0))->GetIcon(), QStringLiteral("svEndEffectorTDefault"));
}

TEST_F(SceneOutlinerTest, HiddenTypesAndUnknownUuidsChangeNothing)
{
    // The spy stands beside the row count because a row inserted and taken out again would leave
    // the count unchanged.
    const int rows = Model().rowCount();
    QSignalSpy inserted(&Model(), &QAbstractItemModel::rowsInserted);
    Model().observerAddModelItem(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    Model().observerRemoveModelItem(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    command::Scene::CreateNode("Transform", "plain transform");
    EXPECT_EQ(Model().rowCount(), rows);
    EXPECT_EQ(inserted.count(), 0);
}

// The model doesn't look for an existing row when a uuid is announced. With 5 rows the second
// camera row gets index 5; removing the first match moves it up to 4, which is rows - 1.
TEST_F(SceneOutlinerTest, AUuidAnnouncedTwiceIsTwoRowsAndADeletionTakesTheFirst)
{
    const int rows = Model().rowCount();
    const QString camera = Qml("defaultCamera.uuid").toString();
    Model().observerAddModelItem(camera);
    ASSERT_EQ(Model().rowCount(), rows + 1);
    Model().observerRemoveModelItem(camera);
    EXPECT_EQ(Model().rowCount(), rows);
    EXPECT_EQ(NodeAt(Model().index(rows - 1, 0))->getUUID(), camera);
}

} // namespace scene_outliner_test

} // namespace velk::test
