/*
 * Checks the calls a script makes on currentScene to find, list, create and connect nodes. Many of
 * the tests run a snippet through Qml, take the QVariant that comes back and compare the class and
 * uuid of the wrapped object with what the command layer reports directly. Others look at the
 * command text sent, or feed the list parser by hand. The static helpers build on one another,
 * from variant to object, to class name and uuid, to a list of pairs, so that assertions compare
 * plain strings. Tests that change the graph through the Impl classes or m_Graph hold gSceneMutex
 * for that part only.
 */
#include "jsengine/SceneCallFixture.h"

#include "command/AnimCurvesViewImpl.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandStatus.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/JSWrapperNode.h"
#include "jsengine/JSWrapperSceneAnswers.h"
#include "maths/Real3.h"
#include "scenegraph/SceneGraph.h"

#include <QMetaObject>

#include <mutex>

namespace velk::test {

namespace scene_node_queries_test {

// The helpers keep no state and accept an answer without an object, so a lookup that finds nothing
// shows up as a failed comparison and not as a null dereference.
class SceneNodeQueriesTest : public SceneCallFixture {
protected:
    // Gives nullptr for an invalid or null variant, and value<QObject*>() does the same for one
    // holding some other type, so callers need a single null test.
    static QObject* ObjectOf(const QVariant& value)
    {
        return value.isValid() && !value.isNull() ? value.value<QObject*>() : nullptr;
    }
    // Reads the name from the Qt meta object, which carries the namespace, so a joint wrapper
    // reads as velk::jsengine::JSWrapperJoint. The text "null" stands for no object at all.
    static std::string ClassOf(const QVariant& value)
    {
        QObject* object = ObjectOf(value);
        return object ? object->metaObject()->className() : std::string("null");
    }
    // The cast also accepts classes derived from JSWrapperNode. An empty string means either no
    // object or an object of another class; ClassOf tells the two apart.
    static std::string UuidIn(const QVariant& value)
    {
        auto* node = qobject_cast<jsengine::JSWrapperNode*>(ObjectOf(value));
        return node ? node->GetUuid() : std::string();
    }
    // Class and uuid of every member of a list answer.
    static std::vector<std::pair<std::string, std::string>> Members(const QVariant& list)
    {
        std::vector<std::pair<std::string, std::string>> members;
        // toList() gives an empty list for a variant that is not a list, so an undefined answer
        // looks the same here as a list without members.
        for (const QVariant& member : list.toList())
            members.emplace_back(ClassOf(member), UuidIn(member));
        return members;
    }
};

// Each entry pairs a script call with the text it must send: the command name, then key:value
// parts, each closed by a space. That closing space is part of the expected text, also for
// commands without arguments.
TEST_F(SceneNodeQueriesTest, CommandsSentCarryTheirKeys)
{
    // The arguments of a call are positional but the sent keys stand in alphabetical order. In
    // draw3DLine the arguments 10, 20, 30, 40 arrive as x1, y1, x2, y2 and are sent as x1:10 x2:30
    // y1:20 y2:40, while the last four, 1, 0.5, 0, 1, become r, g, b and a. With two arguments
    // getNodeByName takes the type first and the name second; with one it takes the name.
    ExpectSends({
        { "currentScene.getNodeByName('Hips')", "scene.getNodeByName name:Hips " },
        { "currentScene.getNodeByName('Joint', 'Hips')", "scene.getNodeByName name:Hips type:Joint " },
        { "currentScene.getCameraByName('Camera')", "scene.getCameraByName name:Camera " },
        { "currentScene.getJointByName('Spine')", "scene.getJointByName name:Spine " },
        { "currentScene.getAnnotationByName('Note')", "scene.getAnnotationByName name:Note " },
        { "currentScene.getDefaultCamera()", "scene.getDefaultCamera " },
        { "currentScene.getNodes()", "scene.getNodes " },
        { "currentScene.getNodes('Light')", "scene.getNodes type:Light " },
        { "currentScene.getCameras()", "scene.getCameras " },
        { "currentScene.getJoints()", "scene.getJoints " },
        { "currentScene.getAnnotations()", "scene.getAnnotations " },
        { "currentScene.getAnimLayers()", "animLayer.getAll " },
        { "currentScene.getCurrentAnimLayer()", "animLayer.getCurrent " },
        { "currentScene.getDefaultToolSettings()", "scene.getDefaultToolSettings " },
        { "currentScene.getDefaultCopyPasteSettings()", "scene.getDefaultCopyPasteSettings " },
        { "currentScene.getDefaultTime()", "scene.getDefaultTime " },
        { "currentScene.getDefaultSceneSettings()", "scene.getDefaultSceneSettings " },
        { "currentScene.getDefaultDisplaySettings()", "scene.getDefaultDisplaySettings " },
        { "currentScene.getDefaultSketchSettings()", "scene.getDefaultSketchSettings " },
        { "currentScene.getDefaultMirrorSettings()", "scene.getDefaultMirrorSettings " },
        { "currentScene.getDefaultAnimCurvesViewSettings()", "scene.getDefaultAnimCurvesViewSettings " },
        { "currentScene.getDefaultFbxOptionsSettings()", "scene.getDefaultFbxOptionsSettings " },
        { "currentScene.getDefaultGhostsSettings()", "scene.getDefaultGhostsSettings " },
        { "currentScene.getNumIKMaxIters()", "scene.getNumIKMaxIters " },
        { "currentScene.deleteNode('4B0D')", "scene.deleteNode uuid:4B0D " },
        { "currentScene.moveCameraToStoredPosition('4B0D')", "scene.moveCameraToStoredPosition uuid:4B0D " },
        { "currentScene.draw3DLine(1.5, 0, -2, 10, 20, 30, 40, 1, 0.5, 0, 1)",
            "scene.draw3DLine a:1 b:0 g:0.5 posX:1.5 posY:0 posZ:-2 r:1 x1:10 x2:30 y1:20 y2:40 " },
    });
}

// The class of the wrapper follows the getter and not the node: the one uuid of Hips, a joint,
// comes back as a camera, a light or a key depending on which getter is asked.
TEST_F(SceneNodeQueriesTest, ByUuidGettersWrapAnyTextInTheirClassAndNullForEmpty)
{
    // The getters are called by name from script, so the mixed endings UUID and Uuid have to be
    // kept exactly as they are.
    const std::pair<const char*, const char*> cases[] = {
        { "getNodeByUUID", "velk::jsengine::JSWrapperNode" },
        { "getCameraByUuid", "velk::jsengine::JSWrapperCamera" },
        { "getJointByUUID", "velk::jsengine::JSWrapperJoint" },
        { "getLightByUuid", "velk::jsengine::JSWrapperLight" },
        { "getEffectorByUuid", "velk::jsengine::JSWrapperEffector" },
        { "getKeyByUuid", "velk::jsengine::JSWrapperKey" },
        { "getSmartFootByUuid", "velk::jsengine::JSWrapperSmartFoot" },
        { "getAnnotationByUUID", "velk::jsengine::JSWrapperAnnotation" },
    };
    const QString hips = QString::fromStdString(UuidOf("Hips"));
    for (const auto& [getter, className] : cases) {
        // Only %1 is filled here. The %2 marker stays in the text and is filled by each later
        // call.arg(), which lets one template serve both the known and the unknown uuid.
        const QString call = QStringLiteral("currentScene.%1('%2')").arg(QLatin1String(getter));
        // No command goes out, so the getter wraps the text without asking the command layer. That
        // is why the unknown uuid below also gets a wrapper.
        EXPECT_TRUE(SentBy(call.arg(hips)).isEmpty()) << getter;
        const QVariant named = Qml(call.arg(hips));
        EXPECT_EQ(ClassOf(named), className) << getter;
        EXPECT_EQ(UuidIn(named), hips.toStdString()) << getter;
        // The text comes back unchanged though no node carries it; a wrapper from these getters is
        // therefore no proof that the node exists.
        EXPECT_EQ(UuidIn(Qml(call.arg(QStringLiteral("NoSuchNode")))), "NoSuchNode") << getter;
        // The empty string is the exception and gives no wrapper. The comparison is made inside
        // the script with ===, so a null would not pass for undefined.
        EXPECT_TRUE(Qml(QStringLiteral("currentScene.%1('') === undefined").arg(QLatin1String(getter))).toBool())
            << getter;
    }
}

// Calls the parser directly with response text, without a script or a command in between.
TEST_F(SceneNodeQueriesTest, ListAnswersAreReadWithoutBracketsOrEmptyParts)
{
    // In "[A,,B,]" the split leaves one empty part between the two commas and one after the last;
    // both are dropped and A, B remain in order. A lone bracket and an empty response both give an
    // empty list, not a list with one empty uuid.
    const std::pair<const char*, QStringList> cases[] = {
        { "[A,B]", { "A", "B" } },
        { "]", {} },
        { "[]", {} },
        { "", {} },
        { "[A,,B,]", { "A", "B" } },
        { "[A]", { "A" } },
    };
    for (const auto& [response, uuids] : cases)
        EXPECT_EQ(jsengine::scene_answers::UuidsIn(QString::fromLatin1(response)), uuids) << response;
}

// Each default node is fetched twice, once from command::Scene and once through the script getter
// of the same name, and the two uuids must agree.
TEST_F(SceneNodeQueriesTest, DefaultNodesAreWrappedFromTheirSources)
{
    const std::pair<const char*, std::string> cases[] = {
        { "getDefaultToolSettings", command::Scene::GetDefaultToolSettings() },
        { "getDefaultCopyPasteSettings", command::Scene::GetDefaultCopyPasteSettings() },
        { "getDefaultTime", command::Scene::GetDefaultTime() },
        { "getDefaultSceneSettings", command::Scene::GetDefaultSceneSettings() },
        { "getDefaultDisplaySettings", command::Scene::GetDefaultDisplaySettings() },
        { "getDefaultSketchSettings", command::Scene::GetDefaultSketchSettings() },
        { "getDefaultMirrorSettings", command::Scene::GetDefaultMirrorSettings() },
        { "getDefaultAnimCurvesViewSettings", command::Scene::GetDefaultAnimCurvesViewSettings() },
        { "getDefaultFbxOptionsSettings", command::Scene::GetDefaultFbxOptionsSettings() },
        { "getDefaultGhostsSettings", command::Scene::GetDefaultGhostsSettings() },
        { "getDefaultStreamingSettings", command::Scene::GetDefaultStreamingSettings() },
        { "getDefaultNodesSelectionGroup", command::Scene::GetDefaultNodesSelectionGroup() },
    };
    for (const auto& [getter, uuid] : cases) {
        // UuidIn gives an empty string for a missing wrapper, so with an empty expected uuid the
        // comparison below would hold without any node being there.
        ASSERT_FALSE(uuid.empty()) << getter;
        const QVariant node = Qml(QStringLiteral("currentScene.%1()").arg(QLatin1String(getter)));
        EXPECT_EQ(ClassOf(node), "velk::jsengine::JSWrapperNode") << getter;
        EXPECT_EQ(UuidIn(node), uuid) << getter;
    }
    // The default camera comes in its own wrapper class, unlike the settings nodes above, which
    // all come as plain JSWrapperNode.
    const QVariant camera = Qml(QStringLiteral("currentScene.getDefaultCamera()"));
    EXPECT_EQ(ClassOf(camera), "velk::jsengine::JSWrapperCamera");
    EXPECT_EQ(UuidIn(camera), command::Scene::GetDefaultCamera());
    // For the current layer the test asks only for the class and for some uuid, without comparing
    // it with the command layer.
    const QVariant layer = Qml(QStringLiteral("currentScene.getCurrentAnimLayer()"));
    EXPECT_EQ(ClassOf(layer), "velk::jsengine::JSWrapperAnimLayer");
    EXPECT_FALSE(UuidIn(layer).empty());
}

// A missing settings node gives undefined and one error report per call, and the run goes on
// without a fatal message.
TEST_F(SceneNodeQueriesTest, AGraphWithoutDefaultNodesGivesNullAndAnErrorNotAStop)
{
    {
        // The graph is changed directly here, so the scene mutex is taken by hand. The block ends
        // the lock before the script calls below start.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->Clear();
    }
    // Drops whatever the bus has recorded so far, so that the counts below start from zero.
    m_Bus->Clear();
    const char* const getters[] = { "getDefaultToolSettings", "getDefaultCopyPasteSettings", "getDefaultTime",
        "getDefaultSceneSettings", "getDefaultDisplaySettings", "getDefaultSketchSettings", "getDefaultMirrorSettings",
        "getDefaultAnimCurvesViewSettings", "getDefaultFbxOptionsSettings", "getDefaultGhostsSettings",
        "getDefaultStreamingSettings", "getDefaultNodesSelectionGroup" };
    // Has to be in place before the first getter runs, because the last assertion of the test
    // reads the messages captured up to then.
    FatalCapture fatals;
    int reports = 0;
    for (const char* getter : getters) {
        EXPECT_TRUE(Qml(QStringLiteral("currentScene.%1() === undefined").arg(QLatin1String(getter))).toBool())
            << getter;
        // The count is a running total: the first getter must bring it to 1, the second to 2, and
        // so on to 12. A getter that reported twice, or not at all, would fail at its own name.
        EXPECT_EQ(m_Bus->CountReports("The scene has no "), ++reports) << getter;
    }
    // No camera and no leader are answers, not faults.
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getDefaultCamera() === undefined")).toBool());
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getDefaultSelectedNodesLeader() === undefined")).toBool());
    // The total is still that of the loop above, so neither the camera nor the leader query has
    // added a report.
    EXPECT_EQ(m_Bus->CountReports("The scene has no "), reports);
    EXPECT_TRUE(FatalCapture::Messages().empty());
}

// Covers lookups by name and creation. In both, a name or type that the scene doesn't know gives
// undefined and no empty wrapper.
TEST_F(SceneNodeQueriesTest, NamedAndCreatedNodesComeFromTheCommands)
{
    const QVariant spine = Qml(QStringLiteral("currentScene.getJointByName('Spine')"));
    EXPECT_EQ(ClassOf(spine), "velk::jsengine::JSWrapperJoint");
    EXPECT_EQ(UuidIn(spine), UuidOf("Spine"));
    // Here the type is the first argument. The same call with one argument, as in the next line,
    // takes it as the name.
    EXPECT_EQ(UuidIn(Qml(QStringLiteral("currentScene.getNodeByName('Joint', 'B_Spine')"))), UuidOf("B_Spine"));
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getNodeByName('NoSuchNode') === undefined")).toBool());
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getJointByName('NoSuchJoint') === undefined")).toBool());

    // The uuid in the answer must be the one found under the new name, which shows that the
    // wrapper belongs to the node just created.
    const QVariant created = Qml(QStringLiteral("currentScene.createNode('Transform', 'Pivot')"));
    EXPECT_EQ(ClassOf(created), "velk::jsengine::JSWrapperNode");
    EXPECT_EQ(UuidIn(created), UuidOf("Pivot"));
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.createNode('NoSuchType', 'X') === undefined")).toBool());
}

// Checks the size of the list answers, the wrapper class of the members and the type filter of
// getNodes.
TEST_F(SceneNodeQueriesTest, ListsWrapEveryNodeInTheirClass)
{
    const auto joints = Members(Qml(QStringLiteral("currentScene.getJoints()")));
    // Comparing with the command layer shows that no joint is lost on the way to the script. The
    // fixed 34 then ties the test to the scene the fixture loads; another scene needs another
    // number, here and in the getNodes('Joint') check.
    EXPECT_EQ(joints.size(), command::Scene::GetJoints().size());
    EXPECT_EQ(joints.size(), 34U);
    for (const auto& [className, uuid] : joints)
        EXPECT_EQ(className, "velk::jsengine::JSWrapperJoint") << uuid;

    const auto cameras = Members(Qml(QStringLiteral("currentScene.getCameras()")));
    const auto defaultCamera
        = std::make_pair(std::string("velk::jsengine::JSWrapperCamera"), command::Scene::GetDefaultCamera());
    // Looks for the class and uuid pair anywhere in the list, so the position of the default
    // camera among the cameras doesn't matter.
    EXPECT_NE(std::find(cameras.begin(), cameras.end(), defaultCamera), cameras.end());

    // An unknown type name filters nothing.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.getNodes('NoSuchType').length")).toInt(),
        Qml(QStringLiteral("currentScene.getNodes().length")).toInt());
    EXPECT_EQ(Qml(QStringLiteral("currentScene.getNodes('Joint').length")).toInt(), 34);
    EXPECT_EQ(Qml(QStringLiteral("currentScene.getAnnotations().length")).toInt(), 0);

    const auto layers = Members(Qml(QStringLiteral("currentScene.getAnimLayers()")));
    // Stops the test here when there are no layers, since front() on an empty vector is undefined.
    ASSERT_FALSE(layers.empty());
    EXPECT_EQ(layers.front().first, "velk::jsengine::JSWrapperAnimLayer");
}

// The effector is selected between the two joints on purpose: it must keep the middle place in the
// full selection and drop out of the joint list without disturbing the order of the other two.
TEST_F(SceneNodeQueriesTest, SelectionIsReadInSelectionOrderAndJointsByTypeName)
{
    const std::string effector = command::Scene::CreateNode("NumIKEffector", "ChestEffector");
    const std::string spine = UuidOf("Spine");
    const std::string hips = UuidOf("Hips");
    // Hips comes last in this list, and the last node selected is the one expected as leader
    // below.
    command::Scene::SelectByUuids({ spine, effector, hips }, true, false);
    EXPECT_EQ(Qml(QStringLiteral("currentScene.getSelectedNodeUUIDs()")).toStringList(),
        (QStringList {
            QString::fromStdString(spine), QString::fromStdString(effector), QString::fromStdString(hips) }));
    const auto nodes = Members(Qml(QStringLiteral("currentScene.getSelectedNodes()")));
    // Guards the access to nodes[1] in the next check.
    ASSERT_EQ(nodes.size(), 3U);
    EXPECT_EQ(nodes[1], std::make_pair(std::string("velk::jsengine::JSWrapperNode"), effector));
    EXPECT_EQ(Members(Qml(QStringLiteral("currentScene.getSelectedJoints()"))),
        (std::vector<std::pair<std::string, std::string>> {
            { "velk::jsengine::JSWrapperJoint", spine }, { "velk::jsengine::JSWrapperJoint", hips } }));
    EXPECT_EQ(UuidIn(Qml(QStringLiteral("currentScene.getDefaultSelectedNodesLeader()"))), hips);

    // With nothing selected the list calls still answer with an array, of length 0, while the
    // leader calls answer undefined. Scripts can therefore loop over a list without testing it
    // first, but have to test a leader.
    command::Scene::DeselectAll();
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getSelectedNodes().length === 0")).toBool());
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getDefaultSelectedNodesLeader() === undefined")).toBool());
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getSelectedKeys().length === 0")).toBool());
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.getSelectedKeysLeader() === undefined")).toBool());
}

// The wrapper class depends on the call: a selected key comes back as a plain JSWrapperNode, and
// the same uuid passed to getKeyByUuid comes back as a JSWrapperKey.
TEST_F(SceneNodeQueriesTest, SelectedKeysArePlainNodesWhileTheKeyGetterMakesKeys)
{
    const std::string hips = UuidOf("Hips");
    std::string key;
    {
        // The key is added, looked up and selected through the Impl classes under one lock, which
        // is released before the script calls.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(command::AnimLayerImpl::AddTKey(hips, "LocalTranslation", 5.0, maths::Real3(0.0, 1.0, 0.0)));
        // The keyframes are indexed by time, and at() throws when there is no entry at 5.0. The
        // lookup by a double works because it is the very value passed to AddTKey. Only one key
        // was added, so front() is that key.
        key = command::AnimLayerImpl::GetKeyframes().at(5.0).keys.front();
        command::CommandStatus status = 0;
        command::AnimCurvesViewImpl::SelectKey(key, true, false, 7, status);
    }
    const auto selected = Members(Qml(QStringLiteral("currentScene.getSelectedKeys()")));
    EXPECT_EQ(
        selected, (std::vector<std::pair<std::string, std::string>> { { "velk::jsengine::JSWrapperNode", key } }));
    const QVariant leader = Qml(QStringLiteral("currentScene.getSelectedKeysLeader()"));
    EXPECT_EQ(ClassOf(leader), "velk::jsengine::JSWrapperNode");
    EXPECT_EQ(UuidIn(leader), key);
    EXPECT_EQ(ClassOf(Qml(QStringLiteral("currentScene.getKeyByUuid('%1')").arg(QString::fromStdString(key)))),
        "velk::jsengine::JSWrapperKey");
}

// Unlike createNode, createLight answers with the uuid as text and not with a wrapper.
TEST_F(SceneNodeQueriesTest, CreatedLightIsNamedAndAnnounced)
{
    const std::string light = Qml(QStringLiteral("currentScene.createLight('Key')")).toString().toStdString();
    EXPECT_EQ(light, UuidOf("Key"));
    EXPECT_EQ(command::Node::GetType(light), "Light");
    // Creating the light also leaves a node named after it with the ending _Transform. Though
    // there are two nodes, the bus must have told of one creation only.
    EXPECT_FALSE(UuidOf("Key_Transform").empty());
    EXPECT_EQ(m_Bus->Count("sceneNodeCreated"), 1);
}

// A uuid given more than once is kept at its first place: Spine, Hips, Spine is stored as Spine,
// Hips.
TEST_F(SceneNodeQueriesTest, AnnotationsStoreEachAffectedNodeOnce)
{
    const std::string annotation = command::Scene::CreateNewAnnotation();
    ASSERT_FALSE(annotation.empty());
    const std::string spine = UuidOf("Spine");
    const std::string hips = UuidOf("Hips");
    Qml(QStringLiteral("currentScene.storeAnnotationAffectedNodes('%1', ['%2', '%3', '%2'])")
            .arg(QString::fromStdString(annotation), QString::fromStdString(spine), QString::fromStdString(hips)));
    EXPECT_EQ(Value<std::vector<std::string>>(annotation, "AffectedNodes"), (std::vector<std::string> { spine, hips }));

    // The annotation made above must be the only member, so the fixture's scene has to start
    // without annotations.
    const auto annotations = Members(Qml(QStringLiteral("currentScene.getAnnotationNodes()")));
    EXPECT_EQ(annotations,
        (std::vector<std::pair<std::string, std::string>> { { "velk::jsengine::JSWrapperAnnotation", annotation } }));
}

// The node arguments have to be wrapper objects. A refusal is told by the returned text, so a
// script has to compare the answer to notice it.
TEST_F(SceneNodeQueriesTest, ConnectSendsTheWrappedNodesAndRefusesAnythingElse)
{
    const std::string transform = command::Scene::CreateNode("Transform", "Carrier");
    const std::string light = command::Scene::CreateNode("Light", "Bare");
    // Puts the two wrappers in script variables. This text is set before each connect call, so
    // every snippet brings its own t and l.
    const QString nodes
        = QStringLiteral("var t = currentScene.getNodeByUUID('%1'); var l = currentScene.getLightByUuid('%2'); ")
              .arg(QString::fromStdString(transform), QString::fromStdString(light));
    const QString refused = QStringLiteral("Unable to connect nodes");
    // Carrier is the name of an existing node, yet a string in place of a wrapper is refused. The
    // next check does the same with null as the source.
    EXPECT_EQ(Qml(nodes + QStringLiteral("currentScene.connect(t, 'WorldTransform', 'Carrier', 'ParentTransform')"))
                  .toString(),
        refused);
    EXPECT_EQ(
        Qml(nodes + QStringLiteral("currentScene.connect(null, 'WorldTransform', l, 'ParentTransform')")).toString(),
        refused);
    EXPECT_EQ(Qml(nodes + QStringLiteral("currentScene.connect(t, 'WorldTransform', l, 'ParentTransform')")).toString(),
        QStringLiteral("Connection Made"));
}

// Compares script answers with what the command layer gives at the same moment, so the expected
// frame is read back from the scene and not taken from the 7.0 set here.
TEST_F(SceneNodeQueriesTest, ValuesArePolledFromTheScene)
{
    command::Scene::SetCurrentFrame(7.0);
    EXPECT_DOUBLE_EQ(
        Qml(QStringLiteral("currentScene.getCurrentFrame()")).toDouble(), command::Scene::GetCurrentFrame());
    EXPECT_FALSE(Qml(QStringLiteral("currentScene.getPlaybackState()")).toBool());
    // Two characters, two IK managers: the command answers no iteration limit.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.getNumIKMaxIters()")).toInt(), command::Scene::GetNumIKMaxIters());
}

} // namespace scene_node_queries_test

} // namespace velk::test
