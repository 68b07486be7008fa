#pragma once

#include "jsengine/JSWrapperNode.h"
#include "jsengine/JSWrapperSceneViewerModel.h"

#include <QList>
#include <QStringList>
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
    // Ends the running waits on the model reader (Cancel of the progress and import panels); false when none ran.
    Q_INVOKABLE bool cancelModelRead();
    // The progress panel's Cancel: those waits and the operations that offer a Cancel; false when it reached none.
    Q_INVOKABLE bool cancelOperation();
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
    // By uuid: a wrapper for any non-empty text, without a lookup; null for an empty one.
    Q_INVOKABLE QVariant getNodeByUUID(QString uuid);
    Q_INVOKABLE QVariant getCameraByUuid(QString uuid);
    Q_INVOKABLE QVariant getJointByUUID(QString uuid);
    Q_INVOKABLE QVariant getLightByUuid(QString uuid);
    Q_INVOKABLE QVariant getEffectorByUuid(QString uuid);
    Q_INVOKABLE QVariant getKeyByUuid(QString uuid);
    Q_INVOKABLE QVariant getSmartFootByUuid(QString uuid);
    Q_INVOKABLE QVariant getAnnotationByUUID(QString uuid);
    // By name: null when the command finds no such node.
    Q_INVOKABLE QVariant getNodeByName(QString name);
    Q_INVOKABLE QVariant getNodeByName(QString type, QString name);
    Q_INVOKABLE QVariant getCameraByName(QString name);
    Q_INVOKABLE QVariant getJointByName(QString name);
    Q_INVOKABLE QVariant getAnnotationByName(QString name);
    Q_INVOKABLE QVariant createNode(QString type, QString name);
    // Lists in the order of the command's answer; empty when it names no node.
    Q_INVOKABLE QVariantList getNodes();
    Q_INVOKABLE QVariantList getNodes(QString type);
    Q_INVOKABLE QVariantList getCameras();
    Q_INVOKABLE QVariantList getJoints();
    Q_INVOKABLE QVariantList getAnnotations();
    Q_INVOKABLE QVariantList getAnimLayers();
    // The default nodes and the current layer: null, with an Error for the user, when the source names none.
    Q_INVOKABLE QVariant getDefaultToolSettings();
    Q_INVOKABLE QVariant getDefaultCopyPasteSettings();
    Q_INVOKABLE QVariant getDefaultTime();
    Q_INVOKABLE QVariant getDefaultSceneSettings();
    Q_INVOKABLE QVariant getDefaultDisplaySettings();
    Q_INVOKABLE QVariant getDefaultSketchSettings();
    Q_INVOKABLE QVariant getDefaultMirrorSettings();
    Q_INVOKABLE QVariant getDefaultAnimCurvesViewSettings();
    Q_INVOKABLE QVariant getDefaultFbxOptionsSettings();
    Q_INVOKABLE QVariant getDefaultGhostsSettings();
    Q_INVOKABLE QVariant getDefaultStreamingSettings();
    Q_INVOKABLE QVariant getDefaultNodesSelectionGroup();
    // Null without a leader, and no message: an empty selection has none.
    Q_INVOKABLE QVariant getDefaultSelectedNodesLeader();
    Q_INVOKABLE QVariant getCurrentAnimLayer();
    // The selection in selection order, read from the command layer.
    Q_INVOKABLE QStringList getSelectedNodeUUIDs();
    Q_INVOKABLE QVariantList getSelectedNodes();
    Q_INVOKABLE QVariantList getSelectedJoints();
    // Plain node wrappers, not key wrappers.
    Q_INVOKABLE QVariantList getSelectedKeys();
    Q_INVOKABLE QVariant getSelectedKeysLeader();
    Q_INVOKABLE double getCurrentFrame();
    Q_INVOKABLE double getGhostsStartFrame();
    Q_INVOKABLE double getGhostsEndFrame();
    Q_INVOKABLE double getGhostsSnapping();
    // 0 when the answer is not a decimal integer.
    Q_INVOKABLE int getNumIKMaxIters();
    Q_INVOKABLE bool getPlaybackState();
    // The new light's uuid (its transform is made beside it).
    Q_INVOKABLE QString createLight(QString name);
    Q_INVOKABLE void deleteNode(QString uuid);
    // The invokable below would hide QObject's connections inside the class.
    using QObject::connect;
    // Both nodes must be node wrappers; anything else is refused with "Unable to connect nodes".
    Q_INVOKABLE QString connect(QVariant sourceNode, QString sourceAttName, QVariant destNode, QString destAttName);
    Q_INVOKABLE QString createNewAnnotation();
    // Repeated uuids are passed once, in their first place.
    Q_INVOKABLE void storeAnnotationAffectedNodes(QString uuid, QStringList affectedNodesList);
    Q_INVOKABLE QVariantList getAnnotationNodes();
    Q_INVOKABLE void moveCameraToStoredPosition(QString uuid);
    Q_INVOKABLE QString draw3DLine(
        double posX, double posY, double posZ, int x1, int y1, int x2, int y2, double r, double g, double b, double a);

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
    Q_INVOKABLE void createPose(QString poseName);
    Q_INVOKABLE void applyFirstPoseInDefaultSequence();
    // -1: the pose sequence counts it from the end.
    Q_INVOKABLE void applyLastPoseInDefaultSequence();
    Q_INVOKABLE void applyNextPoseInDefaultSequence();
    Q_INVOKABLE void applyPreviousPoseInDefaultSequence();
    Q_INVOKABLE void setCurrentPoseInDefaultSequence(int poseIndex);
    Q_INVOKABLE void deleteCurrentKeyframeInDefaultSequence();
    Q_INVOKABLE void saveKeyframeToDefaultSequence();
    // The poses window's order becomes the sequence's "Poses"; no version, signal or redraw.
    Q_INVOKABLE void pushPosesModelFromGUIToSG(QStringList poses);
    // Rebuilds the timeline's keyframes and publishes them as "internalKeyframesModel".
    Q_INVOKABLE void resetKeyframesModel();
    // Moves the selected keyframes of the last rebuild; false, and nothing moved, for a move below 1e-5 frames
    // or one that would put two keyframes on one time. A step of a drag: the moves stay one undo step until
    // endKeysManipulation closes it.
    Q_INVOKABLE bool offsetSelectedKeyframes(double deltaTime);
    Q_INVOKABLE bool copySelectedJoints();
    Q_INVOKABLE bool pasteSelectedJoints();
    Q_INVOKABLE void setCurrentPoseAsRefPose();
    Q_INVOKABLE void setCurrentPoseAsPreferredPose();
    Q_INVOKABLE void setRefPoseMode(int refPoseMode);
    Q_INVOKABLE void setRefPoseVisibility(bool visible);

    // Solver and influence settings.
    // One effector wrapper per effector the command made; empty when it made none.
    Q_INVOKABLE QVariantList attachNumIKEffector();
    Q_INVOKABLE void attachSmartFoot();
    Q_INVOKABLE void snapSelectedNumIKEffectorsToJoint();
    Q_INVOKABLE void setNumIKMode(int numikMode);
    Q_INVOKABLE void setNumIKMaxIters(int numikMaxIters);
    Q_INVOKABLE void setNumIKMaxDamping(double numikMaxDamping);
    Q_INVOKABLE void setNumIKRelTransTolerance(double numIKRelTransTolerance);
    Q_INVOKABLE void setPFIKMode(int PFIKMode);
    Q_INVOKABLE void setPFIKGhostVis(int PFIKGhostVis);
    Q_INVOKABLE void setPlayblastNumIKMaxIters(int maxIterations);
    Q_INVOKABLE void setPlayblastNumIKMaxDamping(double maxDamping);
    Q_INVOKABLE void setPlayblastNumIKRelTransTolerance(double relTransTolerance);
    Q_INVOKABLE void setPinningModeSelectedEffectors(int newPinningMode);
    Q_INVOKABLE void decreaseSelectedJointsAndEffectorsUpInfluence();
    Q_INVOKABLE void increaseSelectedJointsAndEffectorsUpInfluence();
    Q_INVOKABLE void setSelectedJointsAndEffectorsUpInfluenceToFirstBranch();
    Q_INVOKABLE void setSelectedJointsAndEffectorsUpInfluenceToRoot();
    Q_INVOKABLE void decreaseSelectedJointsDefaultDownInfluence();
    Q_INVOKABLE void increaseSelectedJointsDefaultDownInfluence();
    Q_INVOKABLE void setSelectedJointsDownInfluenceToZero();
    Q_INVOKABLE void setSelectedJointsDownInfluenceToTip();
    Q_INVOKABLE void setSelectedJointsSketchable(bool sketchable);
    Q_INVOKABLE void setSelectedJointsAnatomicalType(int type);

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
    // Starts or stops the playback clock; a clock without a usable rate is not started, and the clock is left as it
    // is while a long operation holds the scene.
    Q_INVOKABLE void togglePlayPause();
    // The frame on the nearest multiple of the scene's step (from 0; a tie goes up); step 0: unchanged.
    Q_INVOKABLE double snap(double frame);
    // Pin the selected effectors; no version, no signal, no redraw: the next version takes the change.
    Q_INVOKABLE void setT();
    Q_INVOKABLE void setR();
    Q_INVOKABLE void setTR();
    // Keys, animation layers and the curve view.
    Q_INVOKABLE void createNewAnimLayer(QString name);
    Q_INVOKABLE void deleteSelectedKeys();
    Q_INVOKABLE void deselectAllKeys();
    Q_INVOKABLE void clearDefaultKeysInACVSelectionGroup();
    Q_INVOKABLE void manipulateSelectedKeysAndTangents(double deltaX, double deltaY);
    Q_INVOKABLE void offsetAnimCurvesView(double deltaX, double deltaY);
    Q_INVOKABLE void scaleAnimCurvesView(double deltaX, double deltaY);
    Q_INVOKABLE void scalePlaybackInACV(double zoomFactor);
    Q_INVOKABLE void setPlaybackStartInACV(double newStart);
    Q_INVOKABLE void setPlaybackEndInACV(double newEnd);
    Q_INVOKABLE void setAcvLayerOpacity(float opacity);
    Q_INVOKABLE void setTxVisibilityInACV(bool newVisibility);
    Q_INVOKABLE void setTyVisibilityInACV(bool newVisibility);
    Q_INVOKABLE void setTzVisibilityInACV(bool newVisibility);
    Q_INVOKABLE void setRxVisibilityInACV(bool newVisibility);
    Q_INVOKABLE void setRyVisibilityInACV(bool newVisibility);
    Q_INVOKABLE void setRzVisibilityInACV(bool newVisibility);
    Q_INVOKABLE void setSelectedKeysLeader(QString leaderUuid);
    Q_INVOKABLE void setSelectedKeysXTangentMode(int tangentMode);
    Q_INVOKABLE void setSelectedKeysYTangentMode(int tangentMode);
    Q_INVOKABLE void setSelectedKeysZTangentMode(int tangentMode);
    // Rebuilds the layer list, by ascending level, and publishes it as "internalAnimLayersModel".
    Q_INVOKABLE void resetAnimLayersModel();
    // The press and the end of a key drag on the timeline: the end of a drag that moved keys makes one undo step,
    // then timelineKeysRetimingFinished. The press is false when it stood back (a long operation holds the scene).
    Q_INVOKABLE bool startKeysManipulation();
    Q_INVOKABLE void endKeysManipulation(bool moved = true);
    // The same for a key drag in the curve view.
    Q_INVOKABLE bool startManipulateSelectedKeysAndTangents();
    Q_INVOKABLE void endManipulateSelectedKeysAndTangents();
    // Each reads the channel's visibility, then sends its negation.
    Q_INVOKABLE void toggleTxVisibilityInACV();
    Q_INVOKABLE void toggleTyVisibilityInACV();
    Q_INVOKABLE void toggleTzVisibilityInACV();
    Q_INVOKABLE void toggleRxVisibilityInACV();
    Q_INVOKABLE void toggleRyVisibilityInACV();
    Q_INVOKABLE void toggleRzVisibilityInACV();
    Q_INVOKABLE void rendererFrameJoints();
    Q_INVOKABLE void rendererFrameKeys();

    // Display, ghosts and renderer settings.
    Q_INVOKABLE void setGridVisibility(bool visible);
    Q_INVOKABLE void setJointsVisibility(bool visible);
    Q_INVOKABLE void setMeshesVisibility(bool visible);
    Q_INVOKABLE void setWireframeVisibility(bool visible);
    Q_INVOKABLE void setShadowsVisibility(bool visible);
    Q_INVOKABLE void setSkinWeightsVisibility(bool visible);
    Q_INVOKABLE void setEffectorsVisibility(bool visible);
    Q_INVOKABLE void setLightsVisibility(bool visible);
    Q_INVOKABLE void setGroundVisibility(bool visible);
    Q_INVOKABLE void setEffTripodsVisibility(bool visible);
    Q_INVOKABLE void setTexturesVisibility(bool visible);
    Q_INVOKABLE void setFlashlightVisibility(bool visible);
    Q_INVOKABLE void setTrajectoryVisibility(bool visible);
    Q_INVOKABLE void setAmbientColor(double r, double g, double b);
    Q_INVOKABLE void setBackgroundColorUp(double r, double g, double b);
    Q_INVOKABLE void setBackgroundColorDown(double r, double g, double b);
    Q_INVOKABLE void setJointsSize(double jointsSize);
    Q_INVOKABLE void setGizmosSize(double gizmosSize);
    Q_INVOKABLE void setGizmosSensitivity(double gizmosSensitivity);
    Q_INVOKABLE void setCopyPastable(QString nodeType, QString attName, bool copyPastable);
    Q_INVOKABLE void setSceneMode(int sceneMode);
    // False when the scene refused it (during a long operation).
    Q_INVOKABLE bool whiteBackground(bool enable);
    // No command answers to it: the display does not change.
    Q_INVOKABLE void showTrajectories(bool checked);
    Q_INVOKABLE void createTrails();
    Q_INVOKABLE void setGhostsVisibility(bool newVisibility);
    Q_INVOKABLE void setGhostsViewMode(int ghostsMode);
    Q_INVOKABLE void setGhostsStartFrame(double frame);
    Q_INVOKABLE void setGhostsEndFrame(double frame);
    Q_INVOKABLE void setGhostsSnapping(double snapping);
    Q_INVOKABLE void setGhostsIntensity(double intensity);
    Q_INVOKABLE void setGhostsPrecedingStartColor(double r, double g, double b, double a);
    Q_INVOKABLE void setGhostsPrecedingEndColor(double r, double g, double b, double a);
    Q_INVOKABLE void setGhostsFollowingStartColor(double r, double g, double b, double a);
    Q_INVOKABLE void setGhostsFollowingEndColor(double r, double g, double b, double a);
    Q_INVOKABLE void updateSceneGhosts();
    Q_INVOKABLE void forceRedraw();
    // Stored for the renderer's next update; no redraw of its own.
    Q_INVOKABLE void updateMousePos(double x, double y);
    Q_INVOKABLE void takeScreenShot();
    // Raises the playblast request that the next drawn frame takes up; no redraw of its own.
    Q_INVOKABLE void outputPlayblast();
    Q_INVOKABLE void rendererTrigger1();
    Q_INVOKABLE void rendererTrigger2();
    Q_INVOKABLE void rendererTrigger3();
    Q_INVOKABLE void rendererTrigger4();

    // Streaming settings.
    Q_INVOKABLE void setStreamingMode(int streamingMode);
    Q_INVOKABLE void setStreamingFPS(int streamingFPS);
    Q_INVOKABLE void setSendInactive(bool newVal);
    Q_INVOKABLE void setStreamInactive(bool newVal);
    Q_INVOKABLE void setStreamingJointOrientMode(int jointsOrientMode);
    // "World", "Parent" or "ParentInWorld"; the command refuses any other text.
    Q_INVOKABLE void setStreamingJointSpace(QString space);
    // Asks the streaming server for one send to its peers, of the selected joints only or of all.
    Q_INVOKABLE void sendJointsValues(bool selectedOnly);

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

    // The drag's start hung temporary effectors: its end takes them away whatever the brush is by then.
    bool m_IkDragOpen = false;
    // False while the scene's speed factor times frame rate gives no finite interval: playback stays off.
    bool m_PlaybackRateValid = true;
    void SetSelectedEffectorsPinning(int pinningMode);
};

} // namespace velk::jsengine

Q_DECLARE_METATYPE(velk::jsengine::JSWrapperScene*)
