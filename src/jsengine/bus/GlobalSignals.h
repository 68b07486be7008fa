#pragma once

#include "scene/SceneEnumerations.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace velk::jsengine {

// The change-notification bus: the core emits here after a command has changed the scene, and the interface,
// the bridge's wrappers, the viewport and the streaming server listen. QML handlers read the arguments by
// the parameter names below, so those names are part of the interface.
//
// The bus is created on the GUI thread before any other thread runs and lives there. Signals carrying a
// std::vector or a scene enumeration are not registered with the meta-type system: emit them on the GUI
// thread only.
class GlobalSignals : public QObject {
    Q_OBJECT

public:
    // Created with no parent on the first call; not guarded, the first call happens during start-up.
    static GlobalSignals* GetInstance();
    // Deletes the bus and its remaining connections; a later GetInstance makes a new, unconnected one.
    static void DestroyInstance();

signals:
    // The scene document.
    void sceneNewCreated();
    void sceneFileOpened();
    void sceneFileImported();
    void sceneFileMerged();
    void sceneFileSaved();
    void sceneAnimationImported();
    void sceneModified();
    // The modified flag turned either way, by any route (a change, a save, an open, New): the title's star reads
    // the flag again. Emitted on the GUI thread, after the scene mutex is let go.
    void sceneModifiedChanged();
    void sceneUndone();
    void sceneRedone();

    // Scene nodes and the selection.
    void sceneSelectionChanged();
    void sceneSelectedNodesLeaderChanged();
    void sceneSelectedNodesManipulated();
    void sceneNodeCreated(QString);
    void sceneNodeDeleted(QString);
    void sceneSelectedNodesDeleted(std::vector<std::string>);
    void sceneEffectorAttached(QString);
    void sceneNodesDeleted();

    // Scene settings and modes.
    void sceneBrushChanged();
    void sceneManipulationSpaceChanged();
    void sceneCopyPasteSettingsChanged();
    void sceneModeChanged();
    void sceneDisplaySettingsChanged();
    void sceneNumIKModeChanged();
    void scenePFIKModeChanged();
    void sceneRefPoseModeChanged();
    void sceneNumIKMaxItersChanged();
    void sceneNumIKMaxDampingChanged();
    void sceneNumIKRelTransToleranceChanged();
    void scenePlayblastNumIKMaxItersChanged();
    void scenePlayblastNumIKMaxDampingChanged();
    void scenePlayblastNumIKRelTransToleranceChanged();
    void sceneJointsInfluenceChanged();
    void sceneEffectorsInfluenceChanged();
    void sceneFbxExportFramesRangeModeChanged();
    void sceneFbxExportBakeModeChanged();
    void ghostsSettingsChanged();

    // The animation-curve view.
    void sceneScaleAnimCurvesViewChanged();
    void sceneOffsetAnimCurvesViewChanged();
    void sceneKeysAndTangentsChanged();

    // The scene camera; the interface re-reads the default camera.
    void cameraProjectionChanged();
    void cameraFoVChanged();
    void cameraOrthoWidthChanged();
    void cameraZNearChanged();
    void cameraZFarChanged();
    void cameraPositionChanged();
    void cameraOrientationChanged();
    void cameraLookAtChanged();

    // Nodes, by uuid.
    void nodeNameChanged(QString uuid);
    void nodeTranslated(QString uuid);
    void nodeRotated(QString uuid);
    void nodeVisibleChanged(QString uuid);
    void nodeActiveChanged(QString uuid);
    void nodeRotationOrderChanged(QString uuid);

    // Joints.
    void jointUpInfluenceChanged(QString uuid);
    void jointDownInfluenceChanged(QString uuid);
    void jointDownPinningModeChanged(QString uuid);
    void jointWeightChanged(QString uuid);
    void jointAnatomicalTypeChanged(QString uuid);
    void jointsAnatomicalTypeChanged();
    void jointEffectorsAttached(std::vector<std::string> effUuids);
    void jointSmartFootAttached(QString);

    // Effectors.
    void effectorPinningModeChanged(QString uuid);
    void effectorUpInfluenceChanged(QString uuid);
    void effectorPriorityChanged();
    void effectorsPinningModeChanged();
    void effectorsSnapped();

    // Smart feet, by uuid.
    void smartFootRollChanged(QString uuid);
    void smartFootMaxBendAngleChanged(QString uuid);
    void smartFootHeelStraightAngleChanged(QString uuid);
    void smartFootToeStraightAngleChanged(QString uuid);
    void smartFootFootprintScaleChanged(QString uuid);
    void smartFootHeelPivotTranslationChanged(QString uuid);
    void smartFootBallPivotTranslationChanged(QString uuid);
    void smartFootToePivotTranslationChanged(QString uuid);

    // Keys, by uuid.
    void keyTensionChanged(QString uuid);
    void keyContinuityChanged(QString uuid);
    void keyBiasChanged(QString uuid);
    void keyTangentModeChanged(QString uuid);
    void keySelectedLeaderChanged();

    // Lights, by uuid.
    void lightTypeChanged(QString uuid);
    void lightColorChanged(QString uuid);
    void lightCastShadowsChanged(QString uuid);
    void lightCastLightChanged(QString uuid);

    // Animation layers.
    void animLayerCreated(QString currentAnimLayerUuid);
    void animLayerDeleted(QString uuid);
    void animLayerCurrentChanged();
    void animLayerBlendingTypeChanged(QString uuid);
    void animLayerWeightChanged(QString uuid);

    // Sketch settings.
    void sketchSettingVisualChanged();
    void sketchSettingVerboseChanged();
    void sketchSettingSketchingModeChanged();
    void sketchSettingTrackingModeChanged();
    void sketchSettingRenormalizeChanged();
    void sketchSettingTwistChanged();
    void sketchSettingWindowChanged();
    void sketchSettingCameraNormalChanged();
    void sketchSettingBrushThresholdChanged();
    void sketchSettingSketchColorChanged();
    void sketchSettingSketchWidthChanged();
    void sketchSettingAutoBranchChanged();

    // Mirror settings.
    void mirrorSettingMirrorReferencePlaneChanged();
    void mirrorSettingMirrorDirectionChanged();
    void mirrorSettingMirrorOperationChanged();

    // The timeline and playback.
    void timelineCurrentFrameChanged();
    void timelineStartFrameChanged();
    void timelineEndFrameChanged();
    void timelinePlaybackStartFrameChanged();
    void timelinePlaybackEndFrameChanged();
    void timelineKeysChanged();
    void timelineKeysRetimed();
    void timelineKeysRetimingFinished();
    void timelineSnappingChanged();
    void timelineFPSChanged();
    void timelinePlaybackSpeedFactorChanged();
    void timelinePlaybackStateChanged();

    // Streaming.
    void streamingModeChanged(velk::scene::StreamingMode mode);
    void streamingFPSChanged(int streamingFps);
    void streamingSendNow(bool selectedOnly);
    void receiverDone(ushort peerPort, int flag);
    void streamingJointOrientModeChanged();

    // The viewport and the window.
    void glViewportChanged();
    void sceneViewResized();
    void startGLViewportTimer();
    void windowGeometryChanged(int glx, int gly, int glwidth, int glheight);

    // Progress of long operations and updates.
    void progressChanged(double progressValue, QString progressText);
    // The long operation that reported progress has ended, however it ended.
    void progressFinished();
    // Whether the running long operation is a wait that the user may cancel (the model reader's).
    void progressCancellable(bool cancellable);
    // Progress of work that holds nothing back (the scene's textures being decoded): shown as a long operation's,
    // while the window stays as the user left it. progressFinished takes it down too.
    void backgroundProgressChanged(double progressValue, QString progressText);
    // A key pressed while a long operation dropped the user's presses, which waits for it (Quit), now that no
    // operation is open: the interface runs its action. `shortcut` in Qt's portable text ("Ctrl+Q").
    void shortcutAfterOperation(QString shortcut);
    void newUpdateAvailable(QString version, QString updatePath, double fileSize);

private:
    GlobalSignals() = default;
    ~GlobalSignals() override = default;
};

} // namespace velk::jsengine
