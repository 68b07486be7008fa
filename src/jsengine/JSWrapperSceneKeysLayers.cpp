/*
 * Passes key, curve view and animation layer calls on to the commands, and builds the list of
 * layer wrappers that QML reads. Setters send texts through ForwardScene, while drags and renderer
 * calls use the command classes directly. The toggles join both ways: they read the current value
 * directly and send its opposite through the matching setter. The state touched here is
 * m_animLayersModel, which resetAnimLayersModel refills and publishes before the old wrappers are
 * released.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/AnimCurvesView.h"
#include "command/AnimLayer.h"
#include "command/Key.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperAnimLayer.h"
#include "jsengine/JSWrapperSceneAnswers.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace velk::jsengine {

namespace scene_keys_layers {

// A float is sent with six digits when they read back as the same float (0.3f as "0.3"), else with nine.
QString FloatText(float value)
{
    const QString shortText = QString::number(static_cast<double>(value), 'g', 6);
    // Nine significant digits are enough to restore any finite float, six are not: 16777215
    // becomes "1.67772e+07", which reads back as 16777200, so "16777215" is sent instead.
    return shortText.toFloat() == value ? shortText : QString::number(static_cast<double>(value), 'g', 9);
}

// Both keys are always present, so a move along one axis sends the other as zero.
std::map<QString, QString> Deltas(double deltaX, double deltaY)
{
    return { { QStringLiteral("deltaX"), ForwardedNumber(deltaX) },
        { QStringLiteral("deltaY"), ForwardedNumber(deltaY) } };
}

} // namespace scene_keys_layers

// The command is "createNew" and is addressed to "animlayer" through the third argument, in place
// of ForwardScene's default. This method does not refill the layer model itself.
void JSWrapperScene::createNewAnimLayer(QString name)
{
    ForwardScene(QStringLiteral("createNew"), { { QStringLiteral("name"), name } }, QStringLiteral("animlayer"));
}

void JSWrapperScene::deleteSelectedKeys()
{
    ForwardScene(QStringLiteral("deleteSelectedKeys"), {});
}

void JSWrapperScene::deselectAllKeys()
{
    ForwardScene(QStringLiteral("deselectAllKeys"), {});
}

void JSWrapperScene::clearDefaultKeysInACVSelectionGroup()
{
    ForwardScene(QStringLiteral("clearDefaultKeysInACVSelectionGroup"), {});
}

void JSWrapperScene::manipulateSelectedKeysAndTangents(double deltaX, double deltaY)
{
    ForwardScene(QStringLiteral("manipulateSelectedKeysAndTangents"), scene_keys_layers::Deltas(deltaX, deltaY));
}

void JSWrapperScene::offsetAnimCurvesView(double deltaX, double deltaY)
{
    ForwardScene(QStringLiteral("offsetAnimCurvesView"), scene_keys_layers::Deltas(deltaX, deltaY));
}

void JSWrapperScene::scaleAnimCurvesView(double deltaX, double deltaY)
{
    ForwardScene(QStringLiteral("scaleAnimCurvesView"), scene_keys_layers::Deltas(deltaX, deltaY));
}

// The factor is sent under "playbackZoom", not under the parameter's own name.
void JSWrapperScene::scalePlaybackInACV(double zoomFactor)
{
    ForwardScene(
        QStringLiteral("scalePlaybackInACV"), { { QStringLiteral("playbackZoom"), ForwardedNumber(zoomFactor) } });
}

void JSWrapperScene::setPlaybackStartInACV(double newStart)
{
    ForwardScene(
        QStringLiteral("setPlaybackStartInACV"), { { QStringLiteral("playbackStart"), ForwardedNumber(newStart) } });
}

void JSWrapperScene::setPlaybackEndInACV(double newEnd)
{
    ForwardScene(QStringLiteral("setPlaybackEndInACV"), { { QStringLiteral("playbackEnd"), ForwardedNumber(newEnd) } });
}

// Uses FloatText because the value is a float: widened to double, 0.3f is about 0.300000012, and
// those extra digits would otherwise show in the text.
void JSWrapperScene::setAcvLayerOpacity(float opacity)
{
    ForwardScene(QStringLiteral("setAcvLayerOpacity"),
        { { QStringLiteral("layerOpacity"), scene_keys_layers::FloatText(opacity) } });
}

// The six channel setters share the key "visibility" and differ only in the command's name.
void JSWrapperScene::setTxVisibilityInACV(bool newVisibility)
{
    ForwardScene(QStringLiteral("setTxVisibilityInACV"),
        { { QStringLiteral("visibility"), scene_answers::Flag(newVisibility) } });
}

void JSWrapperScene::setTyVisibilityInACV(bool newVisibility)
{
    ForwardScene(QStringLiteral("setTyVisibilityInACV"),
        { { QStringLiteral("visibility"), scene_answers::Flag(newVisibility) } });
}

void JSWrapperScene::setTzVisibilityInACV(bool newVisibility)
{
    ForwardScene(QStringLiteral("setTzVisibilityInACV"),
        { { QStringLiteral("visibility"), scene_answers::Flag(newVisibility) } });
}

void JSWrapperScene::setRxVisibilityInACV(bool newVisibility)
{
    ForwardScene(QStringLiteral("setRxVisibilityInACV"),
        { { QStringLiteral("visibility"), scene_answers::Flag(newVisibility) } });
}

void JSWrapperScene::setRyVisibilityInACV(bool newVisibility)
{
    ForwardScene(QStringLiteral("setRyVisibilityInACV"),
        { { QStringLiteral("visibility"), scene_answers::Flag(newVisibility) } });
}

void JSWrapperScene::setRzVisibilityInACV(bool newVisibility)
{
    ForwardScene(QStringLiteral("setRzVisibilityInACV"),
        { { QStringLiteral("visibility"), scene_answers::Flag(newVisibility) } });
}

// Addressed to "key" instead of the default. An empty uuid is passed on as it is.
void JSWrapperScene::setSelectedKeysLeader(QString leaderUuid)
{
    ForwardScene(QStringLiteral("setSelectedKeysLeader"), { { QStringLiteral("leaderUuid"), leaderUuid } },
        QStringLiteral("key"));
}

// One command for each axis; the mode is sent as decimal text and not checked here.
void JSWrapperScene::setSelectedKeysXTangentMode(int tangentMode)
{
    ForwardScene(QStringLiteral("setSelectedKeysXTangentMode"),
        { { QStringLiteral("tangentMode"), scene_answers::Integer(tangentMode) } });
}

void JSWrapperScene::setSelectedKeysYTangentMode(int tangentMode)
{
    ForwardScene(QStringLiteral("setSelectedKeysYTangentMode"),
        { { QStringLiteral("tangentMode"), scene_answers::Integer(tangentMode) } });
}

void JSWrapperScene::setSelectedKeysZTangentMode(int tangentMode)
{
    ForwardScene(QStringLiteral("setSelectedKeysZTangentMode"),
        { { QStringLiteral("tangentMode"), scene_answers::Integer(tangentMode) } });
}

// Builds new wrappers for all layers instead of comparing old and new. Going from three layers to
// two, it publishes two new wrappers and then releases the three old ones. The order matters:
// deleting first would leave QML with a list of dead pointers.
void JSWrapperScene::resetAnimLayersModel()
{
    QList<QObject*> previous;
    // Empties the member and keeps the old wrappers reachable until they can be released below.
    previous.swap(m_animLayersModel);
    for (const std::string& uuid : command::AnimLayer::GetAllSorted()) {
        if (uuid.empty())
            continue;
        auto* layer = new JSWrapperAnimLayer(m_engine, QString::fromStdString(uuid));
        // The model holds raw pointers and the wrappers have no parent, so QML's collector must
        // not delete them. This method releases them itself on the next reset.
        QQmlEngine::setObjectOwnership(layer, QQmlEngine::CppOwnership);
        m_animLayersModel.append(layer);
    }
    // The variant gets its own copy of the list, so later changes to the member reach QML only
    // when the property is set again.
    m_engine->GetQmlEngine()->rootContext()->setContextProperty(
        QStringLiteral("internalAnimLayersModel"), QVariant::fromValue(m_animLayersModel));
    // QML holds the new list now; the old wrappers go once the event loop has run.
    for (QObject* layer : previous)
        layer->deleteLater();
}

bool JSWrapperScene::startKeysManipulation()
{
    return command::Key::StartTimeDrag();
}

bool JSWrapperScene::startManipulateSelectedKeysAndTangents()
{
    return command::AnimCurvesView::StartManipulateSelectedKeysAndTangents();
}

// Counterpart of startKeysManipulation; the command is told of the end even when nothing moved.
void JSWrapperScene::endKeysManipulation(bool moved)
{
    command::Key::EndTimeDrag(moved);
    // Emitted after the drag has ended, so listeners run once the command is done; a drag without
    // movement sends no signal.
    if (moved)
        emit GlobalSignals::GetInstance()->timelineKeysRetimingFinished();
}

// Unlike endKeysManipulation, this takes no moved flag and emits no signal.
void JSWrapperScene::endManipulateSelectedKeysAndTangents()
{
    command::AnimCurvesView::EndManipulateSelectedKeysAndTangents();
}

// The current value is asked for on each call, so no copy here can go stale. If it is true, the
// setter sends "visibility" as "false".
void JSWrapperScene::toggleTxVisibilityInACV()
{
    setTxVisibilityInACV(!command::AnimCurvesView::GetTxVisibility());
}

void JSWrapperScene::toggleTyVisibilityInACV()
{
    setTyVisibilityInACV(!command::AnimCurvesView::GetTyVisibility());
}

void JSWrapperScene::toggleTzVisibilityInACV()
{
    setTzVisibilityInACV(!command::AnimCurvesView::GetTzVisibility());
}

// The rotation toggles work the same way, each pairing the getter and the setter of one channel;
// mixing channels would set one by the state of another.
void JSWrapperScene::toggleRxVisibilityInACV()
{
    setRxVisibilityInACV(!command::AnimCurvesView::GetRxVisibility());
}

void JSWrapperScene::toggleRyVisibilityInACV()
{
    setRyVisibilityInACV(!command::AnimCurvesView::GetRyVisibility());
}

void JSWrapperScene::toggleRzVisibilityInACV()
{
    setRzVisibilityInACV(!command::AnimCurvesView::GetRzVisibility());
}

void JSWrapperScene::rendererFrameJoints()
{
    command::Scene::RendererFrameJoints();
}

void JSWrapperScene::rendererFrameKeys()
{
    command::Scene::RendererFrameKeys();
}

} // namespace velk::jsengine
