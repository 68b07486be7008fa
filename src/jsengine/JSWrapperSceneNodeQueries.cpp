/*
 * Answers script queries about the nodes, layers, keys and selection of a scene, and carries out a
 * few edits such as creating, deleting and connecting nodes. Most methods send a named command
 * with text arguments through ForwardScene, then hand the uuid text that comes back to
 * scene_answers, whose template argument picks the wrapper class. Lists pass through UuidsIn on
 * the way, since a command answers with one string. Other methods call the command classes
 * directly and convert their std::string results. Getters for default nodes share a path that logs
 * a message and gives an empty variant when no uuid comes back.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/AnimCurvesView.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperAnimLayer.h"
#include "jsengine/JSWrapperAnnotation.h"
#include "jsengine/JSWrapperCamera.h"
#include "jsengine/JSWrapperEffector.h"
#include "jsengine/JSWrapperJoint.h"
#include "jsengine/JSWrapperKey.h"
#include "jsengine/JSWrapperLight.h"
#include "jsengine/JSWrapperSceneAnswers.h"
#include "jsengine/JSWrapperSmartFoot.h"
#include "scene/NodeType.h"

#include <unordered_set>

namespace velk::jsengine {

namespace scene_node_queries {

// Only a graph emptied without its default scene names no default node: scripts reach that state, so the
// user is told and QML gets null rather than a stop.
QVariant MissingDefaultNode(const QString& what)
{
    // The phrase in `what` lands inside the sentence, so "default time node" is reported as "The
    // scene has no default time node." Callers pass a noun phrase without article or full stop.
    command::gLogger.Report(QStringLiteral("The scene has no %1.").arg(what),
        QStringLiteral("Create a new scene or open one to get it back."), 3);
    return QVariant();
}

// A default node named by its command's answer.
QVariant DefaultNode(JSEngine* engine, const char* commandName, const char* what)
{
    // As a free function this cannot use the member ForwardScene, so it names the "scene" command
    // group itself. The command takes no arguments; its whole answer is used as the uuid, and only
    // an empty one counts as a missing node.
    const QString uuid = engine->ExecuteWrapperCommand(QStringLiteral("scene"), QString::fromLatin1(commandName), {});
    return uuid.isEmpty() ? MissingDefaultNode(QString::fromLatin1(what))
                          : scene_answers::Answer<JSWrapperNode>(engine, uuid);
}

// The uuid of the node wrapper a variant holds; empty for anything else.
QString NodeUuidIn(const QVariant& value)
{
    // qobject_cast gives null both for a null pointer and for an object that is not a
    // JSWrapperNode, so each case ends as an empty string. Objects of classes derived from
    // JSWrapperNode are accepted.
    const auto* node = qobject_cast<const JSWrapperNode*>(ObjectOf(value));
    return node ? node->getUUID() : QString();
}

} // namespace scene_node_queries

QVariant JSWrapperScene::getDefaultCamera()
{
    // Unlike the default settings getters further down, this one does not test for an empty uuid:
    // the command's answer goes to Answer as it is, and nothing is logged here.
    return scene_answers::Answer<JSWrapperCamera>(m_engine, ForwardScene(QStringLiteral("getDefaultCamera"), {}));
}

// The uuid is handed over as given and no command is run. The other getters by uuid work the same
// way and differ only in the wrapper class, so a script has to call the one that matches the node
// it is after.
QVariant JSWrapperScene::getNodeByUUID(QString uuid)
{
    return scene_answers::Answer<JSWrapperNode>(m_engine, uuid);
}

QVariant JSWrapperScene::getCameraByUuid(QString uuid)
{
    return scene_answers::Answer<JSWrapperCamera>(m_engine, uuid);
}

QVariant JSWrapperScene::getJointByUUID(QString uuid)
{
    return scene_answers::Answer<JSWrapperJoint>(m_engine, uuid);
}

QVariant JSWrapperScene::getLightByUuid(QString uuid)
{
    return scene_answers::Answer<JSWrapperLight>(m_engine, uuid);
}

QVariant JSWrapperScene::getEffectorByUuid(QString uuid)
{
    return scene_answers::Answer<JSWrapperEffector>(m_engine, uuid);
}

QVariant JSWrapperScene::getKeyByUuid(QString uuid)
{
    return scene_answers::Answer<JSWrapperKey>(m_engine, uuid);
}

QVariant JSWrapperScene::getSmartFootByUuid(QString uuid)
{
    return scene_answers::Answer<JSWrapperSmartFoot>(m_engine, uuid);
}

QVariant JSWrapperScene::getAnnotationByUUID(QString uuid)
{
    return scene_answers::Answer<JSWrapperAnnotation>(m_engine, uuid);
}

// Here the command answers with a uuid, which then takes the same route as in getNodeByUUID.
QVariant JSWrapperScene::getNodeByName(QString name)
{
    return scene_answers::Answer<JSWrapperNode>(
        m_engine, ForwardScene(QStringLiteral("getNodeByName"), { { QStringLiteral("name"), name } }));
}

// Both overloads send the same command name; the presence of the "type" argument is what tells
// them apart. Arguments are matched by key and not by position, so their order in the braces does
// not matter, but the spelling of the keys does.
QVariant JSWrapperScene::getNodeByName(QString type, QString name)
{
    return scene_answers::Answer<JSWrapperNode>(m_engine,
        ForwardScene(
            QStringLiteral("getNodeByName"), { { QStringLiteral("type"), type }, { QStringLiteral("name"), name } }));
}

QVariant JSWrapperScene::getCameraByName(QString name)
{
    return scene_answers::Answer<JSWrapperCamera>(
        m_engine, ForwardScene(QStringLiteral("getCameraByName"), { { QStringLiteral("name"), name } }));
}

QVariant JSWrapperScene::getJointByName(QString name)
{
    return scene_answers::Answer<JSWrapperJoint>(
        m_engine, ForwardScene(QStringLiteral("getJointByName"), { { QStringLiteral("name"), name } }));
}

QVariant JSWrapperScene::getAnnotationByName(QString name)
{
    return scene_answers::Answer<JSWrapperAnnotation>(
        m_engine, ForwardScene(QStringLiteral("getAnnotationByName"), { { QStringLiteral("name"), name } }));
}

// The command's answer is wrapped at once, so a script gets an object to work with and need not
// look the new node up by name.
QVariant JSWrapperScene::createNode(QString type, QString name)
{
    return scene_answers::Answer<JSWrapperNode>(m_engine,
        ForwardScene(
            QStringLiteral("createNode"), { { QStringLiteral("type"), type }, { QStringLiteral("name"), name } }));
}

// The answer is a single string, which UuidsIn turns into separate uuids before Answers wraps
// them. The typed overload and the camera, joint and annotation lists follow the same two steps.
QVariantList JSWrapperScene::getNodes()
{
    return scene_answers::Answers<JSWrapperNode>(
        m_engine, scene_answers::UuidsIn(ForwardScene(QStringLiteral("getNodes"), {})));
}

QVariantList JSWrapperScene::getNodes(QString type)
{
    return scene_answers::Answers<JSWrapperNode>(m_engine,
        scene_answers::UuidsIn(ForwardScene(QStringLiteral("getNodes"), { { QStringLiteral("type"), type } })));
}

QVariantList JSWrapperScene::getCameras()
{
    return scene_answers::Answers<JSWrapperCamera>(
        m_engine, scene_answers::UuidsIn(ForwardScene(QStringLiteral("getCameras"), {})));
}

QVariantList JSWrapperScene::getJoints()
{
    return scene_answers::Answers<JSWrapperJoint>(
        m_engine, scene_answers::UuidsIn(ForwardScene(QStringLiteral("getJoints"), {})));
}

QVariantList JSWrapperScene::getAnnotations()
{
    return scene_answers::Answers<JSWrapperAnnotation>(
        m_engine, scene_answers::UuidsIn(ForwardScene(QStringLiteral("getAnnotations"), {})));
}

// The third argument of ForwardScene addresses the animLayer commands in place of the default
// group. Without it, "getAll" would be looked for among the wrong commands.
QVariantList JSWrapperScene::getAnimLayers()
{
    return scene_answers::Answers<JSWrapperAnimLayer>(
        m_engine, scene_answers::UuidsIn(ForwardScene(QStringLiteral("getAll"), {}, QStringLiteral("animLayer"))));
}

// The two strings serve different ends here and in the getters below: the first must match the
// command name exactly, while the second is only the phrase shown to the user when the node is
// missing.
QVariant JSWrapperScene::getDefaultToolSettings()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultToolSettings", "default tool settings node");
}

QVariant JSWrapperScene::getDefaultCopyPasteSettings()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultCopyPasteSettings", "default copy paste settings node");
}

QVariant JSWrapperScene::getDefaultTime()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultTime", "default time node");
}

QVariant JSWrapperScene::getDefaultSceneSettings()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultSceneSettings", "default scene settings node");
}

QVariant JSWrapperScene::getDefaultDisplaySettings()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultDisplaySettings", "default display settings node");
}

QVariant JSWrapperScene::getDefaultSketchSettings()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultSketchSettings", "default sketch settings node");
}

QVariant JSWrapperScene::getDefaultMirrorSettings()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultMirrorSettings", "default mirror settings node");
}

QVariant JSWrapperScene::getDefaultAnimCurvesViewSettings()
{
    return scene_node_queries::DefaultNode(
        m_engine, "getDefaultAnimCurvesViewSettings", "default anim curves view settings node");
}

QVariant JSWrapperScene::getDefaultFbxOptionsSettings()
{
    return scene_node_queries::DefaultNode(
        m_engine, "getDefaultFbxOptionsSettings", "default fbx options settings node");
}

QVariant JSWrapperScene::getDefaultGhostsSettings()
{
    return scene_node_queries::DefaultNode(m_engine, "getDefaultGhostsSettings", "default ghosts settings node");
}

// This uuid comes from a direct call and not from a command run by name, so DefaultNode cannot be
// used. The test for an empty uuid is repeated here to keep the same report and the same empty
// result.
QVariant JSWrapperScene::getDefaultStreamingSettings()
{
    const QString uuid = QString::fromStdString(command::Scene::GetDefaultStreamingSettings());
    return uuid.isEmpty() ? scene_node_queries::MissingDefaultNode(QStringLiteral("default streaming settings node"))
                          : scene_answers::Answer<JSWrapperNode>(m_engine, uuid);
}

QVariant JSWrapperScene::getDefaultNodesSelectionGroup()
{
    const QString uuid = QString::fromStdString(command::Scene::GetDefaultNodesSelectionGroup());
    return uuid.isEmpty() ? scene_node_queries::MissingDefaultNode(QStringLiteral("default nodes selection group"))
                          : scene_answers::Answer<JSWrapperNode>(m_engine, uuid);
}

// An empty uuid is not reported here, unlike in the two getters above; it goes on to Answer
// unchanged.
QVariant JSWrapperScene::getDefaultSelectedNodesLeader()
{
    return scene_answers::Answer<JSWrapperNode>(
        m_engine, QString::fromStdString(command::Scene::GetDefaultSelectedNodesLeader()));
}

// A missing layer takes the same route as a missing default node: it is logged and the script gets
// an empty variant. The uuid comes from the animLayer commands, as in getAnimLayers.
QVariant JSWrapperScene::getCurrentAnimLayer()
{
    const QString uuid = ForwardScene(QStringLiteral("getCurrent"), {}, QStringLiteral("animLayer"));
    return uuid.isEmpty() ? scene_node_queries::MissingDefaultNode(QStringLiteral("current animation layer"))
                          : scene_answers::Answer<JSWrapperAnimLayer>(m_engine, uuid);
}

// NoType is passed as the type, and the result is the base for both getSelectedNodes and
// getSelectedJoints. Empty uuids are dropped and the order is kept, so "a", "", "b" becomes "a",
// "b".
QStringList JSWrapperScene::getSelectedNodeUUIDs()
{
    QStringList uuids;
    for (const std::string& uuid : command::Scene::GetSelectedNodes(scene::NodeTypes::NoType))
        if (!uuid.empty())
            uuids.append(QString::fromStdString(uuid));
    return uuids;
}

QVariantList JSWrapperScene::getSelectedNodes()
{
    return scene_answers::Answers<JSWrapperNode>(m_engine, getSelectedNodeUUIDs());
}

// Filters the full selection by asking for the type of each uuid, which costs one lookup per
// selected node. The comparison with "Joint" is exact and case-sensitive, and the joints keep
// their order in the selection.
QVariantList JSWrapperScene::getSelectedJoints()
{
    QStringList joints;
    for (const QString& uuid : getSelectedNodeUUIDs())
        if (command::Node::GetType(uuid.toStdString()) == "Joint")
            joints.append(uuid);
    return scene_answers::Answers<JSWrapperJoint>(m_engine, joints);
}

// AnswersFor takes the command's own container, so no QStringList is built first. The results are
// wrapped as JSWrapperNode, whereas getKeyByUuid gives a JSWrapperKey.
QVariantList JSWrapperScene::getSelectedKeys()
{
    return scene_answers::AnswersFor<JSWrapperNode>(m_engine, command::AnimCurvesView::GetSelectedKeys());
}

QVariant JSWrapperScene::getSelectedKeysLeader()
{
    return scene_answers::Answer<JSWrapperNode>(
        m_engine, QString::fromStdString(command::AnimCurvesView::GetSelectedKeysLeader()));
}

// The frame and ghost getters read command::Scene directly, so their values do not pass through
// text on the way to the script.
double JSWrapperScene::getCurrentFrame()
{
    return command::Scene::GetCurrentFrame();
}

double JSWrapperScene::getGhostsStartFrame()
{
    return command::Scene::GetGhostsStartFrame();
}

double JSWrapperScene::getGhostsEndFrame()
{
    return command::Scene::GetGhostsEndFrame();
}

double JSWrapperScene::getGhostsSnapping()
{
    return command::Scene::GetGhostsSnapping();
}

int JSWrapperScene::getNumIKMaxIters()
{
    bool ok = false;
    // Only a complete base 10 integer is accepted: "20" gives 20, while an empty answer or "12.5"
    // leaves ok false and gives 0. A caller therefore cannot tell an unreadable answer from a real
    // 0.
    const int iterations = ForwardScene(QStringLiteral("getNumIKMaxIters"), {}).toInt(&ok, 10);
    return ok ? iterations : 0;
}

// No command is asked: playback counts as running exactly while this wrapper's own timer is
// active.
bool JSWrapperScene::getPlaybackState()
{
    return m_playbackTimer.isActive();
}

// Only the second member of the pair reaches the script, as plain text and not as a wrapper; the
// first is dropped here.
QString JSWrapperScene::createLight(QString name)
{
    return QString::fromStdString(command::Scene::CreateLight(name.toStdString()).second);
}

void JSWrapperScene::deleteNode(QString uuid)
{
    ForwardScene(QStringLiteral("deleteNode"), { { QStringLiteral("uuid"), uuid } });
}

QString JSWrapperScene::connect(QVariant sourceNode, QString sourceAttName, QVariant destNode, QString destAttName)
{
    // Commands take text only, so both wrappers are reduced to uuids before anything is sent. The
    // attribute names are passed on without a check at this level.
    const QString source = scene_node_queries::NodeUuidIn(sourceNode);
    const QString destination = scene_node_queries::NodeUuidIn(destNode);
    // What the command answers when it cannot connect: a script passed something other than two nodes.
    if (source.isEmpty() || destination.isEmpty())
        return QStringLiteral("Unable to connect nodes");
    return ForwardScene(QStringLiteral("connect"),
        { { QStringLiteral("sourceNodeUUID"), source }, { QStringLiteral("sourceAttName"), sourceAttName },
            { QStringLiteral("destNodeUUID"), destination }, { QStringLiteral("destAttName"), destAttName } });
}

// Returns the command's answer as text, where createNode would wrap it.
QString JSWrapperScene::createNewAnnotation()
{
    return ForwardScene(QStringLiteral("createNewAnnotation"), {});
}

void JSWrapperScene::storeAnnotationAffectedNodes(QString uuid, QStringList affectedNodesList)
{
    std::vector<std::string> nodes;
    std::unordered_set<std::string> taken;
    for (const QString& node : affectedNodesList) {
        std::string text = node.toStdString();
        // The insert succeeds only for the first occurrence, so duplicates fall out and the order
        // stays: "a", "b", "a" is stored as "a", "b". The set keeps its own copy of the text,
        // which is why moving the string into the vector afterwards does no harm to later lookups.
        if (taken.insert(text).second)
            nodes.push_back(std::move(text));
    }
    command::Scene::StoreAnnotationAffectedNodes(uuid.toStdString(), nodes);
}

// Gives the same wrapper class as getAnnotations, but takes the uuids from a direct call, so there
// is no answer string to split.
QVariantList JSWrapperScene::getAnnotationNodes()
{
    return scene_answers::AnswersFor<JSWrapperAnnotation>(m_engine, command::Scene::GetAnnotations());
}

void JSWrapperScene::moveCameraToStoredPosition(QString uuid)
{
    ForwardScene(QStringLiteral("moveCameraToStoredPosition"), { { QStringLiteral("uuid"), uuid } });
}

// The position and colour values are doubles and go through ForwardedNumber, while the two end
// points are ints and go through Integer. Each value has to become text, because the argument map
// holds strings. The command's answer is returned unread.
QString JSWrapperScene::draw3DLine(
    double posX, double posY, double posZ, int x1, int y1, int x2, int y2, double r, double g, double b, double a)
{
    return ForwardScene(QStringLiteral("draw3DLine"),
        { { QStringLiteral("posX"), ForwardedNumber(posX) }, { QStringLiteral("posY"), ForwardedNumber(posY) },
            { QStringLiteral("posZ"), ForwardedNumber(posZ) }, { QStringLiteral("x1"), scene_answers::Integer(x1) },
            { QStringLiteral("y1"), scene_answers::Integer(y1) }, { QStringLiteral("x2"), scene_answers::Integer(x2) },
            { QStringLiteral("y2"), scene_answers::Integer(y2) }, { QStringLiteral("r"), ForwardedNumber(r) },
            { QStringLiteral("g"), ForwardedNumber(g) }, { QStringLiteral("b"), ForwardedNumber(b) },
            { QStringLiteral("a"), ForwardedNumber(a) } });
}

} // namespace velk::jsengine
