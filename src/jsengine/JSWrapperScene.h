#pragma once

#include "jsengine/JSWrapperNode.h"
#include "jsengine/JSWrapperSceneViewerModel.h"

#include <QList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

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

    Q_INVOKABLE QString createVersion();
    Q_INVOKABLE QString undo();
    Q_INVOKABLE QString redo();
    Q_INVOKABLE void checkSGNodesStatus();
    Q_INVOKABLE void exportAnimation(QUrl fileUrl);
    // True only for the path the scene was written to: an empty response and "Cannot save file" are failures.
    Q_INVOKABLE bool save(QUrl fileUrl);
    Q_INVOKABLE void setFbxImportScaling(double scale);
    Q_INVOKABLE void setFbxImportLights(bool isOn);
    Q_INVOKABLE void setFbxImportCameras(bool isOn);
    Q_INVOKABLE void setFbxExportFramesRangeMode(int rangeMode);
    Q_INVOKABLE void setFbxExportBakeMode(int bakeMode);
    Q_INVOKABLE void setFbxExportFileFormat(int fileFormat);
    Q_INVOKABLE void setFbxFileVersion(int fileVersion);
    // By the file kind: a scene file is merged, a model imported, a motion imported as an animation.
    Q_INVOKABLE bool loadFile(QVariant fileUrlVariant);
    // The open, merge and import publish the context properties again only after every file went in.
    Q_INVOKABLE bool openFile(QVariant fileUrlVariant);
    Q_INVOKABLE bool mergeFiles(QVariant fileUrlsVariant);
    Q_INVOKABLE bool importFiles(QVariant fileUrlsVariant);
    Q_INVOKABLE bool importAnimation(QVariant fileUrlVariant);
    Q_INVOKABLE bool openQnvroScene();
    Q_INVOKABLE bool openVizaScene();
    // Empty until model files can be read; other kinds are refused with a warning.
    Q_INVOKABLE QVariantMap getFBXFileInformations(QVariant fileUrlVariant);
    Q_INVOKABLE QString getWorkingFileFullPath();
    Q_INVOKABLE bool isModified();
    // While paused, the changes made wait for the one version that the restart creates.
    Q_INVOKABLE void pauseUndoSystem();
    Q_INVOKABLE void restartUndoSystem();
    Q_INVOKABLE void printUndoFromHead();
    // The main window's "width" and "height" go into the sketch state's settings store.
    Q_INVOKABLE void saveState(QVariant settings);
    Q_INVOKABLE QVariant loadState();
    // Node queries and creation.

    // Selection and manipulation.

    // The selection commands' flags travel as "1"/"0".
    Q_INVOKABLE void selectByClick(
        double mouseX, double mouseY, bool eraseGroup, bool selectChildren, bool toggleIfSelected);
    Q_INVOKABLE void selectByRect(
        double startX, double startY, double endX, double endY, bool eraseGroup, bool drawRect);
    Q_INVOKABLE void selectByRect(double startX, double startY, double endX, double endY, bool eraseGroup);
    Q_INVOKABLE void startSelectByRect(bool eraseGroup);
    Q_INVOKABLE void endSelectByRect();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void deselectByUUID(QString uuid);
    Q_INVOKABLE void clearDefaultNodesSelectionGroup();
    Q_INVOKABLE void moveDefaultNodesSelectionGroup(QString direction, bool eraseGroup);
    Q_INVOKABLE void createSelectionGroup();
    Q_INVOKABLE void toggleSelectionGroup();
    Q_INVOKABLE void toggleRootSelectionGroup();
    Q_INVOKABLE void setDefaultSelectedNodesLeader(QString leaderUuid);
    // Sends a command that no one registered: the interface frames with the renderer's triggers instead.
    Q_INVOKABLE void frameSelection();
    Q_INVOKABLE void keySelected();
    Q_INVOKABLE void deleteSelectedNodes();
    Q_INVOKABLE void resetSelectedJoints();
    Q_INVOKABLE void selectAnimLayer(QString uuid);
    Q_INVOKABLE void setBrush(int brush);
    // The brush the command answers; the current brush when the answer holds no number.
    Q_INVOKABLE int switchToNextBrush();
    Q_INVOKABLE int switchToPreviousBrush();
    Q_INVOKABLE void setManipulationMode(int mode);
    Q_INVOKABLE void switchToNextManipulationMode();
    Q_INVOKABLE void switchToPreviousManipulationMode();
    Q_INVOKABLE void setManipulationSpace(int space);
    Q_INVOKABLE void switchToNextManipulationSpace();
    Q_INVOKABLE void switchToPreviousManipulationSpace();
    Q_INVOKABLE void updateManipulationMode(double mouseX, double mouseY);
    // A drag between these two is one undo version; the IK brushes hang temporary effectors for its length.
    Q_INVOKABLE void startNodesManipulation();
    Q_INVOKABLE void manipulateSelectedNodes(double deltaX, double deltaY);
    Q_INVOKABLE void rotateSelectedNodes(double deltaX, double deltaY);
    Q_INVOKABLE void translateSelectedNodes(double deltaX, double deltaY);
    Q_INVOKABLE void endNodesManipulation();
    Q_INVOKABLE void setSelectionFontSize(double fontSize);
    // Sketching, curve editing and mirroring.

    // Strokes: startSketch, endSketch and clicked answer constants; watch the bus for the pose.
    Q_INVOKABLE bool startSketch(int x, int y);
    Q_INVOKABLE bool addLine(int x, int y);
    Q_INVOKABLE bool endSketch(int x, int y);
    Q_INVOKABLE int clicked(int x, int y);
    Q_INVOKABLE bool clearStroke();
    Q_INVOKABLE void visualizeSketch(bool enable);
    Q_INVOKABLE void verboseSketch(bool enable);
    Q_INVOKABLE bool setSketchSketchingMode(int mode);
    Q_INVOKABLE bool setSketchTrackingMode(int mode);
    Q_INVOKABLE bool setSketchWidth(double width);
    Q_INVOKABLE bool setSketchColor(double r, double g, double b);
    Q_INVOKABLE bool setBrushThreshold(int threshold);
    Q_INVOKABLE bool toggleCameraNormal(bool checked);
    Q_INVOKABLE bool toggleWindow(bool checked);
    Q_INVOKABLE bool toggleRenormalization(bool checked);
    Q_INVOKABLE bool toggleTwist(bool checked);
    Q_INVOKABLE bool toggleAutoBranch(bool checked);
    // 1 when the command answered "true", else 0.
    Q_INVOKABLE int startCurveEdit(int x, int y);
    Q_INVOKABLE int addLineCurveEdit(int x, int y);
    Q_INVOKABLE int endCurveEdit(int x, int y);
    Q_INVOKABLE bool setPartialCurveEdit(int mode);
    Q_INVOKABLE void addSceneLine(int x, int y);
    Q_INVOKABLE void clearSceneLines();
    // Mirrors by the mirror settings; the mode is only required to be there.
    Q_INVOKABLE void mirror(int mode);
    Q_INVOKABLE void mirrorReferencePlane(int mode);
    Q_INVOKABLE void mirrorDirection(int mode);
    Q_INVOKABLE void mirrorOperation(int mode);
    // Poses and the reference pose.

    // Solver and influence settings.

    // Timeline and playback.

    Q_INVOKABLE void setCurrentFrame(double newCurrentFrame);
    Q_INVOKABLE void goToPlaybackStartFrame();
    Q_INVOKABLE void goToPlaybackEndFrame();
    Q_INVOKABLE void goToPreviousFrame();
    Q_INVOKABLE void goToNextFrame();
    Q_INVOKABLE void goToPlaybackStartFrameInACV();
    Q_INVOKABLE void goToPlaybackEndFrameInACV();
    Q_INVOKABLE void goToPreviousFrameInACV();
    Q_INVOKABLE void goToNextFrameInACV();
    Q_INVOKABLE void setStartFrame(double newStartFrame);
    Q_INVOKABLE void setEndFrame(double newEndFrame);
    Q_INVOKABLE void setPlaybackStartFrame(double newPlaybackStartFrame);
    Q_INVOKABLE void setPlaybackEndFrame(double newPlaybackEndFrame);
    Q_INVOKABLE void setSnapping(double newSnapping);
    Q_INVOKABLE void setFPS(double newFPS);
    Q_INVOKABLE void setPlaybackSpeedFactor(double newPlaybackSpeedFactor);
    // Starts or stops the playback clock; a clock without a usable rate is not started.
    Q_INVOKABLE void togglePlayPause();
    // The frame on the nearest multiple of the scene's step (from 0; a tie goes up); step 0: unchanged.
    Q_INVOKABLE double snap(double frame);
    // Pin the selected effectors; no version, no signal, no redraw: the next version takes the change.
    Q_INVOKABLE void setT();
    Q_INVOKABLE void setR();
    Q_INVOKABLE void setTR();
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

    // The drag's start hung temporary effectors: its end takes them away whatever the brush is by then.
    bool m_IkDragOpen = false;
    // State: Sketching, curve editing and mirroring.

    // State: Poses and the reference pose.

    // State: Solver and influence settings.

    // State: Timeline and playback.

    // False while the scene's speed factor times frame rate gives no finite interval: playback stays off.
    bool m_PlaybackRateValid = true;
    void SetSelectedEffectorsPinning(int pinningMode);
    // State: Keys, animation layers and the curve view.

    // State: Display, ghosts and renderer settings.

    // State: Streaming settings.
};

} // namespace velk::jsengine

Q_DECLARE_METATYPE(velk::jsengine::JSWrapperScene*)
