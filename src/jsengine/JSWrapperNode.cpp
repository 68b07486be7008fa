/*
 * Gives scripts and QML a handle on one scene node that holds its uuid rather than the node
 * itself. Changes and many reads go out through Forward as named commands with text parameters,
 * and the text reply is turned into a bool, a JSON object or a list of new wrappers; transforms,
 * selection and curve lookups are read straight from the command layer. Signals from the global
 * bus come back into the Observed slots, which compare with the cached name, selection and icon
 * and notify QML only on a real change. The cached selection must be current before UpdateIcon
 * runs, because the icon name is built from it.
 */
#include "jsengine/JSWrapperNode.h"

#include "command/AnimLayer.h"
#include "command/Joint.h"
#include "command/Node.h"
#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperKey.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"

#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>

namespace velk::jsengine {

namespace jswrapper_node {
constexpr double kDegreesPerRadian = 57.29577951308232;

// The pinning mode of an effector or smart foot, read from its attribute; -1 when it cannot be read.
int PinningModeOf(const std::string& uuid)
{
    // A missing "value" entry yields an undefined JSON value, which is neither number nor string,
    // so it falls through to -1 and the icon ends up as the empty dot.
    const QJsonValue value = command::Node::GetAttributeInfos(uuid, "PinningMode").value(QStringLiteral("value"));
    if (value.isDouble())
        return value.toInt();
    if (value.isString()) {
        bool ok = false;
        const int mode = value.toString().toInt(&ok);
        return ok ? mode : -1;
    }
    return -1;
}

QString JointIconBase(const std::string& uuid)
{
    // The parent test comes first, so a lone joint with neither parent nor children shows as a
    // root, not as an end joint.
    if (!command::Joint::HasParent(uuid))
        return QStringLiteral("svRootJoint");
    return command::Joint::GetChildren(uuid).empty() ? QStringLiteral("svEndJoint") : QStringLiteral("svJoint");
}

QString PinnedIconBase(const QString& prefix, int mode)
{
    static const char* const kSuffixes[] = { "None", "T", "R", "TR" };
    // The mode indexes the table directly, so this range test must stay in step with the table's
    // length. It also catches the -1 of PinningModeOf. For example, mode 3 with prefix
    // "svSmartFoot" gives "svSmartFootTR", while mode 4 gives "emptyDot".
    if (mode < 0 || mode > 3)
        return QStringLiteral("emptyDot");
    return prefix + QLatin1String(kSuffixes[mode]);
}

QString IconBase(const std::string& uuid)
{
    switch (command::Node::GetTypeId(uuid)) {
    case scene::NodeTypes::Joint:
        return JointIconBase(uuid);
    case scene::NodeTypes::Camera:
        return QStringLiteral("svCamera");
    case scene::NodeTypes::Light:
        return QStringLiteral("svLight");
    case scene::NodeTypes::NumIKEffector:
        return PinnedIconBase(QStringLiteral("svEndEffector"), PinningModeOf(uuid));
    case scene::NodeTypes::SmartFoot:
        return PinnedIconBase(QStringLiteral("svSmartFoot"), PinningModeOf(uuid));
    case 47:
    case 48:
    case 49:
        return QStringLiteral("svKey");
    default:
        return QStringLiteral("emptyDot");
    }
}

// Text that is not valid JSON, or whose top level is an array, becomes an empty object, so callers
// need no error path of their own.
QJsonObject ParseObject(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// Wrappers handed to scripts in lists belong to the script engine's collector, like single returns.
QVariant Wrap(QObject* wrapper)
{
    QQmlEngine::setObjectOwnership(wrapper, QQmlEngine::JavaScriptOwnership);
    return QVariant::fromValue(wrapper);
}

QVariantList Triple(double x, double y, double z)
{
    return { QVariant(x), QVariant(y), QVariant(z) };
}
} // namespace jswrapper_node

void RegisterObjectListType()
{
    qRegisterMetaType<QList<QObject*>>();
    qRegisterMetaType<JSWrapperNode*>();
}

JSWrapperNode::JSWrapperNode() = default;

JSWrapperNode::JSWrapperNode(JSEngine* engine, const std::string& uuid)
    : m_Engine(engine)
    , m_Uuid(uuid)
{
    VELK_CHECK(!uuid.empty(), "Cannot create JS Object with null uuid");
    // Read before UpdateIcon below, which picks the icon's ending from this cached flag.
    m_Selected = command::Node::IsSelected(m_Uuid);
    GlobalSignals* bus = GlobalSignals::GetInstance();
    // With this wrapper as the receiver, Qt drops these connections when it is destroyed, so the
    // script engine may collect wrappers at any time without the bus calling a dead one.
    connect(bus, &GlobalSignals::nodeNameChanged, this, &JSWrapperNode::ObservedNameChanged);
    connect(bus, &GlobalSignals::sceneSelectionChanged, this, &JSWrapperNode::ObservedSelectedChanged);
    connect(bus, &GlobalSignals::jointEffectorsAttached, this, &JSWrapperNode::ObservedSelectedChanged);
    connect(bus, &GlobalSignals::effectorPinningModeChanged, this, &JSWrapperNode::ObservedPinningModeChanged);
    UpdateIcon();
}

JSWrapperNode::~JSWrapperNode() = default;

QString JSWrapperNode::Forward(
    const QString& objectWord, const QString& commandName, std::map<QString, QString> parameters)
{
    // The map is taken by value, so adding the uuid leaves the caller's map alone. Assignment also
    // replaces a "uuid" entry the caller may have put in: a wrapper speaks only for its own node.
    parameters[QStringLiteral("uuid")] = getUUID();
    return m_Engine->ExecuteWrapperCommand(objectWord, commandName, parameters);
}

void JSWrapperNode::UpdateIcon()
{
    // A selected joint without a parent gives "svRootJoint" + "Selected", that is
    // "svRootJointSelected".
    const QString icon
        = jswrapper_node::IconBase(m_Uuid) + (m_Selected ? QStringLiteral("Selected") : QStringLiteral("Default"));
    if (icon == m_Icon)
        return;
    m_Icon = icon;
    emit iconChanged();
}

QString JSWrapperNode::getUUID() const
{
    return QString::fromStdString(m_Uuid);
}

QJsonObject JSWrapperNode::getInfos()
{
    return jswrapper_node::ParseObject(Forward(QStringLiteral("node"), QStringLiteral("getInfos"), {}));
}

QJsonObject JSWrapperNode::getAttributeInfos(QString attributeName)
{
    return jswrapper_node::ParseObject(Forward(
        QStringLiteral("node"), QStringLiteral("getAttributeInfos"), { { QStringLiteral("attName"), attributeName } }));
}

bool JSWrapperNode::setAttributeValue(QString attributeName, QString attributeValueStr)
{
    // Only the exact reply "Done" counts as success; any other text, an empty one included, gives
    // false.
    return Forward(QStringLiteral("node"), QStringLiteral("setAttributeValue"),
               { { QStringLiteral("attName"), attributeName }, { QStringLiteral("attValue"), attributeValueStr } })
        == QLatin1String("Done");
}

bool JSWrapperNode::exists()
{
    return Forward(QStringLiteral("node"), QStringLiteral("exists"), {}) == QLatin1String("true");
}

QVariantList JSWrapperNode::getConnectedNodes(QString selfAttName, QString othersAttName)
{
    QString response = Forward(QStringLiteral("node"), QStringLiteral("getConnectedNodes"),
        { { QStringLiteral("selfAttName"), selfAttName }, { QStringLiteral("othersAttName"), othersAttName } });
    // The reply is a bracketed, comma-separated list: "[a,b]" becomes "a,b" and then two wrappers,
    // and "[]" gives an empty list. Empty parts must be skipped because the constructor's fatal
    // check refuses an empty uuid.
    response.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QVariantList nodes;
    for (const QString& uuid : response.split(QLatin1Char(','), Qt::SkipEmptyParts))
        nodes.append(jswrapper_node::Wrap(new JSWrapperNode(m_Engine, uuid.toStdString())));
    return nodes;
}

bool JSWrapperNode::select(bool eraseGroup, bool toggleIfSelected)
{
    auto* scene = m_Engine->GetApplicationObject()->GetCurrentSceneObject();
    scene->selectByUuid(getUUID(), eraseGroup, toggleIfSelected);
    // The scene's call returns nothing, so true means only that the request was passed on, not
    // that the selection changed.
    return true;
}

void JSWrapperNode::remove()
{
    // Deletion is a command of the scene, not of the node. This wrapper outlives it and keeps its
    // uuid, so exists() can still be asked afterwards.
    Forward(QStringLiteral("scene"), QStringLiteral("deleteNode"), {});
}

QString JSWrapperNode::getType()
{
    return Forward(QStringLiteral("node"), QStringLiteral("getType"), {});
}

void JSWrapperNode::setName(QString newName)
{
    Forward(QStringLiteral("node"), QStringLiteral("setName"), { { QStringLiteral("name"), newName } });
}

QString JSWrapperNode::getName()
{
    // A default-constructed wrapper has no engine to forward through, so it answers with an empty
    // name.
    if (!m_Engine)
        return QString();
    return Forward(QStringLiteral("node"), QStringLiteral("getName"), {});
}

void JSWrapperNode::setTranslation(double tx, double ty, double tz, int space)
{
    Forward(QStringLiteral("node"), QStringLiteral("setTranslation"),
        { { QStringLiteral("tx"), ForwardedNumber(tx) }, { QStringLiteral("ty"), ForwardedNumber(ty) },
            { QStringLiteral("tz"), ForwardedNumber(tz) }, { QStringLiteral("space"), QString::number(space) } });
}

void JSWrapperNode::setTranslation(double tx, double ty, double tz)
{
    // Sends -1 as the space, the same value the short getTranslation uses, so the two short forms
    // agree.
    setTranslation(tx, ty, tz, -1);
}

QVariantList JSWrapperNode::getTranslation(int space)
{
    // A node that is gone reads as the origin, which looks the same as a node really placed there;
    // exists() tells them apart.
    if (!command::Node::Exists(m_Uuid))
        return jswrapper_node::Triple(0.0, 0.0, 0.0);
    const maths::Real3 translation = command::Node::GetTranslation(m_Uuid, space);
    return jswrapper_node::Triple(translation.x, translation.y, translation.z);
}

QVariantList JSWrapperNode::getTranslation()
{
    return getTranslation(-1);
}

void JSWrapperNode::setRotation(double rx, double ry, double rz, int space)
{
    // Turns degrees into radians by multiplication: 90 becomes about 1.5708. getRotation applies
    // the inverse factor, so both must change together.
    const double k = 1.0 / jswrapper_node::kDegreesPerRadian;
    Forward(QStringLiteral("node"), QStringLiteral("setRotation"),
        { { QStringLiteral("rx"), ForwardedNumber(rx * k) }, { QStringLiteral("ry"), ForwardedNumber(ry * k) },
            { QStringLiteral("rz"), ForwardedNumber(rz * k) }, { QStringLiteral("space"), QString::number(space) } });
}

void JSWrapperNode::setRotation(double rx, double ry, double rz)
{
    setRotation(rx, ry, rz, -1);
}

QVariantList JSWrapperNode::getRotation(int space)
{
    if (!command::Node::Exists(m_Uuid))
        return jswrapper_node::Triple(0.0, 0.0, 0.0);
    // The three numbers are components of one rotation vector, not successive turns about the
    // axes. A quarter turn about x reads as about (90, 0, 0).
    const maths::Real3 v = command::Node::GetRotation(m_Uuid, space).GetExpMap();
    const double k = jswrapper_node::kDegreesPerRadian;
    return jswrapper_node::Triple(v.x * k, v.y * k, v.z * k);
}

QVariantList JSWrapperNode::getRotation()
{
    return getRotation(-1);
}

void JSWrapperNode::setVisible(bool visible)
{
    Forward(QStringLiteral("node"), QStringLiteral("setVisible"),
        { { QStringLiteral("visible"), visible ? QStringLiteral("true") : QStringLiteral("false") } });
}

void JSWrapperNode::setActive(bool active)
{
    Forward(QStringLiteral("node"), QStringLiteral("setActive"),
        { { QStringLiteral("active"), active ? QStringLiteral("true") : QStringLiteral("false") } });
}

bool JSWrapperNode::isSelected()
{
    // Asks the command layer instead of returning m_Selected, which changes only when a bus signal
    // arrives.
    return !m_Uuid.empty() && command::Node::IsSelected(m_Uuid);
}

QVariant JSWrapperNode::getUpstreamTransformNode()
{
    if (!command::Node::Exists(m_Uuid))
        return QVariant();
    const std::vector<std::string> upstream = command::Node::GetUpstreamTransformNode({ m_Uuid });
    // Anything but exactly one named result yields an invalid QVariant, as does a node that no
    // longer exists.
    if (upstream.size() != 1 || upstream.front().empty())
        return QVariant();
    return jswrapper_node::Wrap(new JSWrapperNode(m_Engine, upstream.front()));
}

QVariantList JSWrapperNode::getAnimCurves()
{
    QVariantList curves;
    switch (command::Node::GetTypeId(m_Uuid)) {
    case scene::NodeTypes::Transform:
    case scene::NodeTypes::Joint:
    case scene::NodeTypes::Light:
    case scene::NodeTypes::NumIKEffector:
        break;
    default:
        // Node types outside the four above get an empty list without a curve lookup.
        return curves;
    }
    for (const std::string& uuid : command::Node::GetAnimCurves(m_Uuid))
        if (!uuid.empty())
            curves.append(jswrapper_node::Wrap(new JSWrapperNode(m_Engine, uuid)));
    return curves;
}

QVariantList JSWrapperNode::getKeys()
{
    QVariantList keys;
    // The node's own uuid is passed as the layer's, with no check of the node's type here. Empty
    // uuids are dropped, as in getAnimCurves.
    for (const std::string& uuid : command::AnimLayer::GetKeys(m_Uuid))
        if (!uuid.empty())
            keys.append(jswrapper_node::Wrap(new JSWrapperKey(m_Engine, uuid)));
    return keys;
}

void JSWrapperNode::computeTrail() { }

void JSWrapperNode::addNewTrajectory()
{
    common::PrintMessage(3, "Add trajectory for %s.\n", m_Uuid.c_str());
}

void JSWrapperNode::addWaypoint()
{
    common::PrintMessage(3, "Add new waypoint.\n");
}

void JSWrapperNode::ObservedNameChanged(QString uuid)
{
    // The bus tells every connected wrapper about each rename, so those of other nodes drop out
    // here before any lookup.
    if (uuid != getUUID())
        return;
    const QString name = QString::fromStdString(command::Node::GetName(m_Uuid));
    // m_Name holds the last name announced, not what getName returns. It starts empty, so the
    // first rename signal for this node notifies QML unless the name is itself empty.
    if (name == m_Name)
        return;
    m_Name = name;
    emit nameChanged();
}

void JSWrapperNode::ObservedSelectedChanged()
{
    // The slot receives no uuid, so each wrapper looks up its own state again and stays silent
    // when nothing changed for it.
    const bool selected = command::Node::IsSelected(m_Uuid);
    if (selected == m_Selected)
        return;
    // Must be stored before UpdateIcon, which would otherwise build the icon for the old state.
    m_Selected = selected;
    UpdateIcon();
    emit selectedChanged();
}

void JSWrapperNode::ObservedPinningModeChanged(QString uuid)
{
    // The mode is not cached: UpdateIcon reads it again and emits only if the icon name differs.
    if (uuid == getUUID())
        UpdateIcon();
}

} // namespace velk::jsengine
