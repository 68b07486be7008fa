#include "jsengine/JSWrapperScene.h"

#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace velk::jsengine {

JSWrapperScene::JSWrapperScene() = default;

JSWrapperScene::JSWrapperScene(JSEngine* engine, const std::string& /*uuid*/)
    : m_engine(engine)
{
    m_playbackTimer.setTimerType(Qt::PreciseTimer);
    // The scene's frame rate is read only when it or the speed factor changes.
    m_playbackTimer.setInterval(40);
    connect(&m_playbackTimer, &QTimer::timeout, this, &JSWrapperScene::onPlaybackTimerTriggered);
    GlobalSignals* bus = GlobalSignals::GetInstance();
    connect(bus, &GlobalSignals::timelinePlaybackSpeedFactorChanged, this,
        &JSWrapperScene::onTimelinePlaybackSpeedFactorChanged);
    connect(bus, &GlobalSignals::timelineFPSChanged, this, &JSWrapperScene::onTimelinePlaybackSpeedFactorChanged);
    m_engine->GetQmlEngine()->rootContext()->setContextProperty(
        QStringLiteral("internalSceneViewerModel2"), &m_sceneViewerModel);
}

JSWrapperScene::~JSWrapperScene()
{
    // The keyframe and layer objects are the models' own (not the QML engine's), and the engine that showed them
    // is gone before the script host and this wrapper are.
    qDeleteAll(m_keyframesModel);
    qDeleteAll(m_animLayersModel);
}

QString JSWrapperScene::ForwardScene(
    const QString& commandName, const std::map<QString, QString>& parameters, const QString& objectWord)
{
    return m_engine->ExecuteWrapperCommand(objectWord, commandName, parameters);
}

void JSWrapperScene::selectByUuid(QString uuid, bool eraseGroup, bool toggleIfSelected)
{
    // The selection flags of the scene's selection commands travel as integers.
    ForwardScene(QStringLiteral("selectByUuid"),
        { { QStringLiteral("uuid"), uuid }, { QStringLiteral("eraseGroup"), eraseGroup ? "1" : "0" },
            { QStringLiteral("toggleIfSelected"), toggleIfSelected ? "1" : "0" } });
}

void JSWrapperScene::resetSceneViewerModel()
{
    m_sceneViewerModel.observerResetModel();
}

} // namespace velk::jsengine
