#pragma once

#include "command/PreferredBends.h"
#include "scene/Color.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/LongOperations.h"

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk::command {

// The public scene commands: each locks the scene mutex around its worker of SceneImpl, then takes its
// follow-up steps outside the mutex (CommandRunner). Never call one while holding the scene mutex.
class Scene {
public:
    // Sets the redraw flag under the mutex, then emits glViewportChanged, changed scene or not.
    static void ForceRedraw();

    // Versions. CreateVersion commits the pending modifications as one undo step when versioning is active
    // and emits sceneModified when the scene becomes modified; true when a step was committed.
    static bool CreateVersion();
    // While paused, modifications accumulate into the step that RestartUndoSystem creates.
    static void PauseUndoSystem();
    static void RestartUndoSystem();
    static bool IsUndoSystemActive();
    // The undo history from HEAD to the root, on the standard output (developer use).
    static void PrintUndoFromHead();

    // Solver settings of the single IK manager; they report when there is none or several.
    static int GetRefPoseMode();
    static int GetNumIKMaxIters();
    // Makes the current pose the solvers' reference pose again; no signal, version or redraw.
    static void UpdateRefPose();
    // After a frame change or a load: captures the pose again when the mode is Auto. A scene without a
    // character has no manager and is left alone without a message.
    static void RefreshRefPoseWhenAuto();

    // Timeline. The four steps return the frame they read; SetCurrentFrame the resulting current frame.
    static double SetCurrentFrame(double frame);
    static double GoToNextFrame();
    static double GoToPreviousFrame();
    static double GoToPlaybackStartFrame();
    static double GoToPlaybackEndFrame();
    static double GetCurrentFrame();
    // The renderer's playing flag; no lock.
    static void SetAnimationPlaying(bool playing);
    // Under the scene mutex: whether playback may start or stop now, for the interface's play and pause, which no
    // command carries. False while a long operation holds the scene, with the stand-back warning a refused
    // command gives.
    static bool MayChangePlayback();

    // Default nodes of the open scene.
    static std::string GetDefaultCamera();
    static std::string GetDefaultToolSettings();
    static std::string GetDefaultDisplaySettings();
    static std::string GetDefaultFbxOptionsSettings();
    static std::string GetDefaultGhostsSettings();
    static std::string GetDefaultSketchSettings();
    static std::string GetDefaultMirrorSettings();
    static std::string GetDefaultTime();
    static std::string GetDefaultCopyPasteSettings();
    static std::string GetDefaultSceneSettings();
    static std::string GetDefaultAnimCurvesViewSettings();
    static std::string GetDefaultStreamingSettings();
    static std::string GetDefaultNodesSelectionGroup();

    // Settings.
    static double GetGhostsStartFrame();
    static double GetGhostsEndFrame();
    static double GetGhostsSnapping();
    static int GetSceneMode();
    static scene::StreamingMode GetStreamingMode();

    // Lookups; "" or an empty list when nothing matches.
    static std::string GetNodeByName(const std::string& typeName, const std::string& name);
    static std::string GetNodeByName(const std::string& name);
    static std::string GetCameraByName(const std::string& name);
    static std::string GetJointByName(const std::string& name);
    static std::string GetAnnotationByName(const std::string& name);
    static std::vector<std::string> GetNodes(int nodeType);
    static std::vector<std::string> GetNodes();
    static std::vector<std::string> GetJoints();
    static std::vector<std::string> GetCameras();
    // Reads the scene graph without the mutex.
    static std::vector<std::string> GetAnnotations();

    // Nodes, skeletons, cameras, transforms, joint properties and the reference pose.
    // Captures the controlled joints' pose as the IK reference pose; a version and a redraw, no signal.
    static void SetCurrentPoseAsRefPose();
    // The selected joints' bends on screen become their preferred rotations, the sides every solve holds them on;
    // with no joint selected, those of the joints that keep a side already. What it set, or why it set nothing, is
    // reported (a Success, or a Warning when a joint set nothing or changed side) and returned. A version and a
    // redraw, no signal.
    static PreferredBends::Report SetCurrentPoseAsPreferredPose();
    // Returns its argument; a mode above 2 is refused and still emits sceneRefPoseModeChanged.
    static unsigned SetRefPoseMode(unsigned mode);
    static bool SetRefPoseVisibility(bool visible);
    // Moves the selection's transform carriers by a mouse delta; returns the last selected node, "" when
    // nothing is selected. Takes the scene mutex only for the move.
    static std::string TranslateSelectedNodes(double deltaX, double deltaY);

    // Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.
    // Selection changes emit sceneSelectionChanged after unlocking and never make an undo version.
    static void ClearDefaultNodesSelectionGroup();
    static void ClearDefaultKeysInACVSelectionGroup();
    static void DeselectAll();
    static void DeselectByUUID(const std::string& uuid);
    static void SelectByUuid(const std::string& uuid, bool eraseGroup, bool toggleIfSelected);
    static void SelectByUuids(const std::vector<std::string>& uuids, bool eraseGroup, bool toggleIfSelected);
    // "Up" or "Down"; answers "".
    static std::string MoveDefaultNodesSelectionGroup(const std::string& direction, bool eraseGroup);
    static std::vector<std::string> GetSelectedNodes(int nodeTypeFilter);
    static std::string GetDefaultSelectedNodesLeader();
    static void ToggleRootSelectionGroup();
    // Flips the selection groups under the selected nodes; announces nothing.
    static void ToggleSelectionGroup();

    // Node creation. CreateNode answers "" for a type name outside the table, announcing nothing.
    static std::string CreateNode(const std::string& typeName, const std::string& name);
    // (transform, light).
    static std::pair<std::string, std::string> CreateLight(const std::string& name);
    static std::string CreateNewAnnotation();
    static void CreateSelectionGroup();
    static bool Connect(const std::string& sourceNode, const std::string& sourceAttribute,
        const std::string& destinationNode, const std::string& destinationAttribute);

    // Scene lines and annotation strokes: no version, no signal.
    static int AddSceneLine(int x, int y);
    static void ClearSceneLines();
    static std::string Draw3DLine(double planeX, double planeY, double planeZ, int x1, int y1, int x2, int y2,
        double red, double green, double blue, double alpha);
    static void AddStroke(const std::string& annotation, const std::vector<std::vector<int>>& segments);
    static void ClearStrokes(const std::string& annotation);
    static void ShowAnnotationPlane(const std::string& annotation, bool visible);
    static void ShowAnnotationStrokes(const std::string& annotation, bool visible);
    static bool StoreAnnotationAffectedNodes(const std::string& annotation, const std::vector<std::string>& nodes);

    // Views.
    static void SaveCameraPosition(const std::string& annotation);
    static void MoveCameraToStoredPosition(const std::string& annotation);
    static void RendererFrameJoints();
    // Holds no lock: the renderer's fit calls public commands.
    static void RendererFrameKeys();
    static void RendererTrigger1();
    static void RendererTrigger2();
    static void RendererTrigger3();
    static void RendererTrigger4();
    static void SendJointsValues(bool selectedOnly);

    // Deletion, postures, copy and paste, poses, trails and dragging.
    // Deletion: one version and sceneNodeDeleted (animLayerDeleted for a layer), or sceneSelectedNodesDeleted
    // with the selection as it was, when something was deleted; no redraw request.
    static void DeleteNode(const std::string& uuid);
    static void DeleteSelectedNodes();
    // "true" or "false". The copy always creates a version (committing what earlier commands left pending);
    // the paste creates one and redraws when it changed the joints.
    static std::string CopySelectedJoints();
    static std::string PasteSelectedJoints();
    // Trails of the selected joints; true.
    static bool CreateTrails();
    // The drag's press and release for brushes 1 and 2 (the interface makes the version after the release). False
    // when it stood back: a drag whose press stood back refuses its steps and its release (LongOperations::Gesture).
    static bool StartNodesManipulation();
    static bool EndNodesManipulation();
    // The press and release of a drag that hangs no effector (the other brushes): the gesture alone, so that its
    // steps stand back with its press. False when it stood back. A press of the direct rotation brush on joints a
    // pinned effector holds warns that the IK turns them back (SceneImpl::StartDirectRotation).
    static bool StartNodeDrag();
    static bool EndNodeDrag();
    // The release of a node drag: the end of a drag whose start hung effectors (`ikStart`) or of one that did
    // not, then the reference pose's refresh, the version and the redraw. False when it stood back.
    static bool FinishNodeDrag(bool ikStart);

    // Gestures and their owners (CommandStream). Ends the gesture `owner` left open, if any, as its owner's
    // going ends it: a stroke is dropped with nothing made from it; a drag or a rectangle selection ends as its
    // release does, and what it changed stays, as one undo step. The user is told, `when` finishing the
    // sentence ("when its connection closed"). False when `owner` has no gesture open.
    static bool EndGestureOf(scenegraph::LongOperations::Owner owner, const char* when);
    // Asked by each gesture's start before it opens: one pointer makes one gesture at a time, so a gesture
    // another stream left open ends first (and the user is told), and so does another gesture of the same stream.
    static void MakeWayForGesture(scenegraph::LongOperations::Gesture gesture);
    // One mouse move of a drag: the selection's carriers move or turn by the brush. The last selected node,
    // "" when nothing is selected or the brush cannot drag.
    static std::string ManipulateSelectedNodes(double deltaX, double deltaY);
    static std::string RotateSelectedNodes(double deltaX, double deltaY);
    // "true"; a version and a redraw.
    static std::string ResetSelectedJoints();
    // Poses of the default pose sequence. None of them creates a version, emits a signal or redraws: their
    // modifications join the next version another command makes.
    static std::string CreatePose(const std::string& name);
    static void ApplyNextPoseInDefaultSequence();
    static void ApplyPreviousPoseInDefaultSequence();
    static void DeleteCurrentKeyframeInDefaultSequence();
    static void SaveKeyframeToDefaultSequence();
    static void PushPosesModelFromGUIToSG(const std::vector<std::string>& poses);
    // -1 applies the last pose; nothing happens with an empty sequence.
    static void SetCurrentPoseInDefaultSequence(int poseIndex);

    // Animation layers, keys and the curve view.
    // The selection by the pointer: SelectByClick signals the selection and redraws; a rectangle starts with
    // StartSelectByRect, follows the pointer with SelectByRect (which signals nothing) and ends with the
    // selection's end of rectangle.
    static std::string SelectByClick(double x, double y, bool eraseGroup, bool selectChildren, bool toggleIfSelected);
    static void StartSelectByRect(bool eraseGroup);
    static void SelectByRect(double x1, double y1, double x2, double y2, bool eraseGroup, bool drawRect);

    // Scene settings and lights.
    // Each setter returns the value in effect after the call unless it says otherwise; refusals are Warnings.
    // Timeline: no version, no redraw; the signal on a change or a refusal.
    static double SetStartFrame(double frame);
    static double SetEndFrame(double frame);
    static double SetPlaybackStartFrame(double frame);
    static double SetPlaybackEndFrame(double frame);
    static double SetSnapping(double snapping);
    static double SetFPS(double fps);
    static double SetPlaybackSpeedFactor(double factor);
    // Solver settings of the single IK manager: 0 when there is none or several. A change makes a version.
    static int SetNumIKMaxIters(int iterations);
    static double SetNumIKMaxDamping(double damping);
    static double SetNumIKRelTransTolerance(double tolerance);
    static int SetPlayblastNumIKMaxIters(int iterations);
    static double SetPlayblastNumIKMaxDamping(double damping);
    static double SetPlayblastNumIKRelTransTolerance(double tolerance);
    // The mode written (the fall-back one without OpenCL), -1 when refused or without a manager.
    static int SetNumIKMode(unsigned mode);
    static int SetPFIKMode(unsigned mode);
    // The flag, or 1 when refused or without a manager.
    static int SetPFIKGhostVis(unsigned flag);
    // Display settings. The colour setters return their argument, the visibility setters whether they
    // changed something.
    static scene::Color SetBackgroundUpColor(const scene::Color& color);
    static scene::Color SetBackgroundDownColor(const scene::Color& color);
    static bool SetGridVisibility(bool visible);
    static bool SetGroundVisibility(bool visible);
    static bool SetJointsVisibility(bool visible);
    static bool SetMeshesVisibility(bool visible);
    static bool SetWireframeVisibility(bool visible);
    static bool SetShadowsVisibility(bool visible);
    static bool SetSkinWeightsVisibility(bool visible);
    static bool SetEffectorsVisibility(bool visible);
    static bool SetEffTripodsVisibility(bool visible);
    static bool SetLightsVisibility(bool visible);
    static bool SetFlashlightVisibility(bool visible);
    static bool SetTexturesVisibility(bool visible);
    static bool SetTrajectoryVisibility(bool visible);
    static double SetGizmosSensitivity(double sensitivity);
    static double SetGizmosSize(double size);
    static double SetJointsSize(double size);
    static double SetSelectionFontSize(double size);
    static scene::Color SetAmbientColor(const scene::Color& color);
    // Ghosts. The visibility setter returns whether it changed something.
    static double SetGhostsStartFrame(double frame);
    static double SetGhostsEndFrame(double frame);
    static double SetGhostsSnapping(double snapping);
    static double SetGhostsIntensity(double intensity);
    static scene::GhostsViewMode SetGhostsViewMode(scene::GhostsViewMode mode);
    static bool SetGhostsVisibility(bool visible);
    static scene::Color SetGhostsPrecedingStartColor(const scene::Color& color);
    static scene::Color SetGhostsPrecedingEndColor(const scene::Color& color);
    static scene::Color SetGhostsFollowingStartColor(const scene::Color& color);
    static scene::Color SetGhostsFollowingEndColor(const scene::Color& color);
    // FBX options.
    static int SetFbxExportBakeMode(int mode);
    static int SetFbxExportFileFormat(int format);
    static int SetFbxExportFramesRangeMode(int mode);
    static int SetFbxFileVersion(int version);
    static bool SetFbxImportCameras(bool import);
    static bool SetFbxImportLights(bool import);
    static double SetFbxImportScaling(double scaling);
    // Streaming. SetStreamingMode signals every decided outcome, so the server applies its mode again.
    static unsigned SetStreamingMode(unsigned mode);
    // The window came back to the front: the server hears the stored mode again. Nobody asked for a change, so a
    // long operation holds it back without a word; false then.
    static bool ResendStreamingMode();
    static unsigned SetStreamingFPS(unsigned fps);
    static unsigned SetStreamingJointOrientMode(unsigned mode);
    static unsigned SetStreamingJointSpace(unsigned space);
    static bool SetStreamInactive(bool inactive);
    static bool SetSendInactive(bool inactive);
    // Sketch settings. The toggles set the value they are given.
    static void ToggleAutoBranch(bool checked);
    static void ToggleCameraNormal(bool checked);
    static void ToggleRenormalization(bool checked);
    static void ToggleTwist(bool checked);
    static void ToggleWindow(bool checked);
    static void VerboseSketch(bool enable);
    static void VisualizeSketch(bool enable);
    static void SetSketchColor(const scene::Color& color);
    static void SetSketchSketchingMode(scene::SketchingMode mode);
    // Entering mode 1 turns renormalisation and auto-branch off, leaving it restores them.
    static void SetSketchTrackingMode(scene::TrackingMode mode);
    static void SetSketchPrevAutoBranch(bool autoBranch);
    static int SetBrushThreshold(int threshold);
    static double SetSketchWidth(double width);

    // Scene files.
    // Each switches streaming off first. New: always "true" and sceneNewCreated.
    static std::string CreateNew();
    // "true", or "false" with an Error when the file cannot be loaded; the open scene then stays as it was.
    static std::string OpenFile(const std::string& path);
    static std::string MergeFile(const std::string& path);
    // A character from an FBX, COLLADA or OBJ file: "true" or "false". When `refusal` is given, it receives why
    // the file was refused ("" when it was not, or nothing more was said): the JSON reply carries it.
    static std::string ImportFile(const std::string& path, std::string* refusal = nullptr);
    // A BVH motion as a new keyed skeleton in an empty scene.
    static bool ImportAnimation(const std::string& path);
    // "Animation exported in <path>", or "" when nothing was written.
    static std::string ExportAnimation(const std::string& path);
    // What an FBX, COLLADA or OBJ file says of itself, read under the mutex as a file operation of its own, whose
    // wait on the model reader lets events run and may be cancelled; empty when it cannot be read, was cancelled,
    // or stood back behind another long operation.
    static std::map<QString, QString> GetFBXFileInformations(const QString& path);
    // The user's Cancel of the running waits on the model reader (an import's, a summary's): their readers end at
    // once. False when none was running. Takes no lock: it comes while a wait lets events run.
    static bool CancelModelRead();
    // The user's Cancel under the progress ring: the running waits on the model reader, and the long operations
    // that offer a Cancel (a multi-frame solve), which put back what they changed. False when it reached none.
    // Takes no lock, as CancelModelRead.
    static bool CancelOperation();
    // An empty path saves to the working file. The full path written, or "" ("Cannot save file" for a scene
    // too large to write); sceneFileSaved follows a successful save only.
    static std::string Save(const std::string& path);
    static bool IsModified();
    // "" without a working file or for a sample scene of the application's data folder.
    static std::string GetWorkingFileFullPath();
    // The scene graph's node check, on the standard output; takes no lock.
    static bool CheckSGNodesStatus();

    // Picking, tool modes, undo and redo, camera navigation.
    // One step back or forth in the history with every refresh that follows it; false when there was none.
    static bool Undo();
    static bool Redo();
    // What the last undo or redo brought in, removed, renamed, and the effectors whose pinning mode it changed.
    static std::vector<std::string> GetCreatedNodes();
    static std::vector<std::string> GetDeletedNodes();
    static std::vector<std::string> GetRenamedNodes();
    static std::vector<std::string> GetModifiedNodes();
    // Tool modes: no version. The setters return the value in effect, SetBrush -1 for a brush it refuses.
    static int SetBrush(unsigned brush);
    static bool SetCopyPastable(const std::string& nodeType, const std::string& attributeName, bool copyPastable);
    static void SetDefaultSelectedNodesLeader(const std::string& leaderUuid);
    static void SetHovering(bool hovering);
    static bool GetHovering();
    static void SetManipulating(bool manipulating);
    static int SetManipulationMode(unsigned mode);
    static int SetManipulationSpace(unsigned space);
    static unsigned SetSceneMode(unsigned sceneMode);
    static int SwitchToNextBrush();
    static int SwitchToPreviousBrush();
    static int SwitchToNextManipulationMode();
    static int SwitchToPreviousManipulationMode();
    static int SwitchToNextManipulationSpace();
    static int SwitchToPreviousManipulationSpace();
    static void TakeScreenShot();
    // Raises gPlayblastRequested (PlayblastRequest.h); no lock, no signal, no redraw.
    static void OutputPlayblast();
    static void UpdateManipulationMode(double mouseX, double mouseY);
    static void UpdateMousePosition(double x, double y);
    // Without redraw it takes no lock, for workers that hold the scene mutex; always false.
    static bool UpdateSceneGhosts(bool redraw);
    // Closes a rectangle selection: hides the rectangle, then signals the selection and redraws.
    static void EndSelectByRect();

    // Rig editing.
    // The selection's influence steps: a version, the influence signals and a redraw when one element
    // changed without clamping.
    static void IncreaseSelectedJointsAndEffectorsUpInfluence();
    static void DecreaseSelectedJointsAndEffectorsUpInfluence();
    static void IncreaseSelectedJointsDefaultDownInfluence();
    static void DecreaseSelectedJointsDefaultDownInfluence();
    static void SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch();
    static void SetSelectedJointsAndEffectorsUpInfluenceToRoot();
    static void SetSelectedJointsDownInfluenceToTip();
    static void SetSelectedJointsDownInfluenceToZero();
    // Types 5 and 7; jointsAnatomicalTypeChanged even when the type is refused.
    static void SetSelectedJointsAnatomicalType(int type);
    static void SetSelectedJointsSketchable(bool sketchable);
};

} // namespace velk::command
