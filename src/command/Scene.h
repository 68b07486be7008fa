#pragma once

#include "scene/SceneEnumerations.h"

#include <string>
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

    // Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.

    // Deletion, postures, copy and paste, poses, trails and dragging.

    // Animation layers, keys and the curve view.

    // Scene settings and lights.

    // Scene files.
    // Each switches streaming off first. New: always "true" and sceneNewCreated.
    static std::string CreateNew();
    // "true", or "false" with an Error when the file cannot be loaded; the open scene then stays as it was.
    static std::string OpenFile(const std::string& path);
    static std::string MergeFile(const std::string& path);
    // A character from an FBX, COLLADA or OBJ file: "true" or "false".
    static std::string ImportFile(const std::string& path);
    // A BVH motion as a new keyed skeleton in an empty scene.
    static bool ImportAnimation(const std::string& path);
    // "Animation exported in <path>", or "" when nothing was written.
    static std::string ExportAnimation(const std::string& path);
    // An empty path saves to the working file. The full path written, or "" ("Cannot save file" for a scene
    // too large to write); sceneFileSaved follows a successful save only.
    static std::string Save(const std::string& path);
    static bool IsModified();
    // "" without a working file or for a sample scene of the application's data folder.
    static std::string GetWorkingFileFullPath();
    // The scene graph's node check, on the standard output; takes no lock.
    static bool CheckSGNodesStatus();
};

} // namespace velk::command
