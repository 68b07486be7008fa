#pragma once

#include "command/CommandStatus.h"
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

    // Animation layers, keys and the curve view.

    // Scene settings and lights.

    // Scene files. The file workers report their progress and a refused file; see Scene.
    static std::string CreateNew(CommandStatus& status);
    static std::string OpenFile(const std::string& path, CommandStatus& status);
    static std::string MergeFile(const std::string& path, CommandStatus& status);
    static std::string ImportFile(const std::string& path, CommandStatus& status);
    static bool ImportAnimation(const std::string& path, CommandStatus& status);
    static std::string ExportAnimation(const std::string& path);
    static std::string Save(const std::string& path, CommandStatus& status);
    static std::string GetWorkingFileFullPath();
    // Marks as animated every mesh deformed from this joint down (the legacy six-degrees-of-freedom step).
    static void SetAnimatedMeshes(const std::string& jointUuid);
};

} // namespace velk::command
