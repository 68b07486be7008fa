#pragma once

#include "command/CommandStatus.h"
#include "command/PoseTypes.h"
#include "scene/Color.h"
#include "scene/SceneEnumerations.h"

#include <string>
#include <vector>

namespace velk::command {

// The workers of the scene commands. A worker takes no lock: its caller holds the scene mutex (a public
// function of Scene, the renderer's update step, a loader, another worker). A changing worker writes its
// outcome into the status it is given.
class SceneImpl {
public:
    // The redraw flag only; no lock, no signal.
    static void ForceRedraw();

    // After a file has been loaded: forgets the recorded modifications and takes a fresh undo baseline.
    static bool ClearNodesStatus();

    // For long file operations, with the scene mutex held: emits the progress, lets the event loop run once
    // without user input while the mutex is free, and takes the mutex again. Meanwhile a command that would
    // change the scene stands back with status NothingDone.
    static void ReportProgress(double percent, const std::string& text);
    // Whether a file operation waits in ReportProgress; read under the scene mutex.
    static bool IsFileOperationWaiting();
    // Opened by a file worker around its whole operation, under the scene mutex: a command refused while
    // the operation waits is reported once per operation, not once per refusal.
    class FileOperation {
    public:
        FileOperation();
        ~FileOperation();
        FileOperation(const FileOperation&) = delete;
        FileOperation& operator=(const FileOperation&) = delete;
    };
    // Under the scene mutex: true when a changing command must not run now; warns once per operation.
    static bool StandBackForFileOperation();

    // The single IK manager. The reporting lookup tells the user when there is none or several; the quiet
    // one, for refreshes that run after every frame change, says nothing when there is none.
    enum class ManagerLookup { Report, QuietWhenMissing };
    static std::string GetNumIKManager(ManagerLookup lookup);
    // -1 when the lookup fails or the manager has no mode.
    static int GetRefPoseMode();
    static int GetRefPoseMode(ManagerLookup lookup);
    // 0 with status Unchanged when the lookup fails.
    static int GetNumIKMaxIters(CommandStatus& status);
    // Makes the current pose the solvers' reference pose again.
    static void UpdateRefPose(CommandStatus& status);
    static std::string ResetNumIKManagers();

    // Timeline. A refused or missing frame leaves the current frame as it is.
    static double SetCurrentFrame(double frame, CommandStatus& status);
    static double GoToNextFrame(CommandStatus& status);
    static double GoToPreviousFrame(CommandStatus& status);
    static double GoToPlaybackStartFrame(CommandStatus& status);
    static double GoToPlaybackEndFrame(CommandStatus& status);
    static double GetCurrentFrame();

    // The default nodes of the open scene.
    static std::string GetDefaultCamera();
    static std::string GetDefaultDirectional();
    static std::string GetDefaultToolSettings();
    static std::string GetDefaultDisplaySettings();
    static std::string GetDefaultFbxOptionsSettings();
    static std::string GetDefaultGhostsSettings();
    static std::string GetDefaultSketchSettings();
    static std::string GetDefaultMirrorSettings();
    static std::string GetDefaultPoseSequence();
    static std::string GetDefaultTime();
    static std::string GetDefaultCopyPasteSettings();
    static std::string GetDefaultSceneSettings();
    static std::string GetDefaultAnimCurvesViewSettings();
    static std::string GetDefaultStreamingSettings();
    static std::string GetDefaultNodesSelectionGroup();
    static std::string GetDefaultKeysInACVSelectionGroup();

    // Single settings of the default nodes.
    static double GetSnapping();
    static double GetGhostsStartFrame();
    static double GetGhostsEndFrame();
    static double GetGhostsSnapping();
    static scene::Color GetGlobalAmbient();
    static int GetSceneMode();
    static double GetUnitSystemScale();
    static scene::MirrorDirection GetMirrorDirection();
    static scene::MirrorOperation GetMirrorOperation();
    static scene::MirrorPlane GetMirrorReferencePlane();
    static bool GetSketchAutoBranch();
    static bool GetSketchPrevAutoBranch();
    static int GetSketchBrushThreshold();
    static bool GetSketchCameraNormal();
    static bool GetSketchRenormalize();
    static scene::Color GetSketchSketchColor();
    static double GetSketchSketchWidth();
    static scene::SketchingMode GetSketchSketchingMode();
    static scene::TrackingMode GetSketchTrackingMode();
    static bool GetSketchTwist();
    static bool GetSketchVerbose();
    static bool GetSketchVisual();
    static bool GetSketchWindow();
    static scene::StreamingMode GetStreamingMode();
    static scene::StreamingJointOrientMode GetStreamingJointOrientMode();
    static scene::Space GetStreamingJointSpace();

    // Lookups; "" or an empty list when nothing matches. A type name outside the node-type table matches
    // nothing.
    static std::string GetNodeByName(const std::string& typeName, const std::string& name);
    static std::string GetNodeByName(const std::string& name);
    static std::string GetCameraByName(const std::string& name);
    static std::string GetJointByName(const std::string& name);
    // Type 0: every node.
    static std::vector<std::string> GetNodes(int nodeType);
    static std::vector<std::string> GetNodes();
    static std::vector<std::string> GetJoints();

    // Nodes, skeletons, cameras, transforms, joint properties and the reference pose.

    // Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.

    // Deletion, postures, copy and paste, poses, trails and dragging.
    // Every IK manager registers the scene's joints and effectors again and sizes its per-frame storage.
    static void AllocateNumIKManagers();

    // Deletion. A node hung under a transform (annotation, effector, light) takes its transform with that
    // transform's curves, keys and key transforms; a smart foot takes its pivots. Pivots and joints alone are
    // refused with a Warning (Rejected); a uuid that names no node is Rejected silently. Exactly the nodes
    // deleted lose their render objects.
    static void DeleteNode(const std::string& uuid, CommandStatus& status);
    static void DeleteNodes(const std::vector<std::string>& uuids, CommandStatus& status);
    // The selected nodes of every type, as they were before the deletion.
    static std::vector<std::string> DeleteSelectedNodes(CommandStatus& status);
    static void RemoveNode(const std::string& uuid, CommandStatus& status);
    static void DeletePivot(const std::string& uuid, CommandStatus& status);

    // Copy and paste of the selected joints' posture: "true", or "false" with two or more joints selected.
    static std::string CopySelectedJoints();
    static std::string PasteSelectedJoints(CommandStatus& status);

    // Dragging through the IK solver. The start hangs a temporary effector, carried by a temporary transform
    // placed on its joint, on every selected joint (brushes 1 and 2) and selects the effectors; the end
    // removes them and selects the joints again. The solve itself runs at the next update step.
    static void StartNodesManipulation();
    static void EndNodesManipulation();
    // Turns the nodes about the tool's axis by a mouse delta; takes the scene mutex itself. "false" when the
    // manipulation mode is not an axis (1 to 3).
    static std::string RotateSelectedNodes(const std::vector<std::string>& nodes, double deltaX, double deltaY);
    // Gives the selected joints (all joints when none is selected) the values of "defaultPose"; "true".
    static std::string ResetSelectedJoints();
    static bool IsCopyPastable(const std::string& nodeTypeName, const std::string& attributeName);
    // From the node to the default camera, normalised; zero when they meet.
    static maths::Real3 NodeToCameraDirection(const std::string& uuid);

    // Poses. Pose nodes are not undo-tracked; the joint values that applying a pose writes are.
    static std::string CreatePose(const std::string& name);
    static std::string CreateDefaultPose();
    static void StorePoseFromJoints(const std::string& pose, const std::vector<std::string>& joints);
    static void AddPoseToSequence(const std::string& sequence, const std::string& pose);
    static void ApplyNextPoseInDefaultSequence();
    static void ApplyPreviousPoseInDefaultSequence();
    // Removes the current pose from the list; true when a pose remains, which the caller then applies at
    // `applyIndex` (the one before the removed pose) once the mutex is free.
    static bool DeleteCurrentKeyframeInDefaultSequence(int& applyIndex);
    static void SaveKeyframeToDefaultSequence();
    static void PushPosesModelFromGUIToSG(const std::vector<std::string>& poses);
    static void SetCurrentPoseInDefaultSequence(int poseIndex);
    // Writes the pose node's entries onto the joints of the scene found by name; entries past the shortest
    // of its four lists are ignored.
    static void ApplyPose(const std::string& pose);
    // Touches no node.
    static SampledPose SamplePoseAtTime(const PoseCurvesMap& curves, double time);

    // The poses cache: one entry per playback frame from ceil(PlaybackStartFrame / Snapping), each joint's
    // local transform as its curves give it there. Changes of keys, layers, playback range, snapping or of the
    // whole scene (new, open, merge, undo, redo) must mark it stale; it is rebuilt on the next use.
    static void MarkPosesCacheStale();
    static bool IsPosesCacheStale();
    // Samples the animation without moving the current frame, recording or solving.
    static void RebuildPosesCache();
    // The cache, rebuilt first when stale.
    static PosesCache GetPosesCache();

    // Trails.
    static bool CreateTrails();
    static bool CreateNodeTrail(const std::string& nodeUuid);
    static std::string CreateNewTrail(const std::string& joint, const scene::Polyline& polyline);
    static scene::Polyline ComputeTrailPolyline(const std::string& joint);
    static bool UpdateTrails();

    // Animation layers, keys and the curve view.

    // Scene settings and lights.

    // Scene files.
};

} // namespace velk::command
