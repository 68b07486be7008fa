#pragma once

#include "jsengine/JSWrapperNode.h"
#include "jsengine/JSWrapperSceneViewerModel.h"

#include <QList>
#include <QTimer>

namespace velk::jsengine {

// The interface's facade of the open scene: one for the whole run, owned by the application object. Most
// invokables forward to a "scene" JSON command through the host; it publishes the outliner itself.
class JSWrapperScene : public JSWrapperNode {
    Q_OBJECT

public:
    // For the QML type registration: no engine, no timer set-up, no connection, nothing published.
    JSWrapperScene();
    // The uuid is not used: the scene object stands for no node.
    JSWrapperScene(JSEngine* engine, const std::string& uuid);
    ~JSWrapperScene() override;

    JSWrapperSceneViewerModel& GetSceneViewerModel() { return m_sceneViewerModel; }
    const QTimer& GetPlaybackTimer() const { return m_playbackTimer; }

    Q_INVOKABLE QVariant getDefaultCamera();
    Q_INVOKABLE void selectByUuid(QString uuid, bool eraseGroup, bool toggleIfSelected);

    // Files, versions and undo.

    // Node queries and creation.

    // Selection and manipulation.

    // Sketching, curve editing and mirroring.

    // Poses and the reference pose.

    // Solver and influence settings.

    // Timeline and playback.

    // Keys, animation layers and the curve view.

    // Display, ghosts and renderer settings.

    // Streaming settings.

public slots:
    void onTimelinePlaybackSpeedFactorChanged();
    void onPlaybackTimerTriggered();
    void resetSceneViewerModel();

protected:
    // The forwarding rule: object word "scene" unless given, the response returned as it is.
    QString ForwardScene(const QString& commandName, const std::map<QString, QString>& parameters,
        const QString& objectWord = QStringLiteral("scene"));

private:
    JSWrapperSceneViewerModel m_sceneViewerModel;
    JSEngine* m_engine = nullptr;
    QTimer m_playbackTimer;
    QList<QObject*> m_keyframesModel;
    QList<QObject*> m_animLayersModel;

    // State: Files, versions and undo.

    // State: Node queries and creation.

    // State: Selection and manipulation.

    // State: Sketching, curve editing and mirroring.

    // State: Poses and the reference pose.

    // State: Solver and influence settings.

    // State: Timeline and playback.

    // State: Keys, animation layers and the curve view.

    // State: Display, ghosts and renderer settings.

    // State: Streaming settings.
};

} // namespace velk::jsengine

Q_DECLARE_METATYPE(velk::jsengine::JSWrapperScene*)
