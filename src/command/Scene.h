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
    // Captures the controlled joints' pose as the IK reference pose; a version and a redraw, no signal.
    static void SetCurrentPoseAsRefPose();
    // Returns its argument; a mode above 2 is refused and still emits sceneRefPoseModeChanged.
    static unsigned SetRefPoseMode(unsigned mode);
    static bool SetRefPoseVisibility(bool visible);
    // Moves the selection's transform carriers by a mouse delta; returns the last selected node, "" when
    // nothing is selected. Takes the scene mutex only for the move.
    static std::string TranslateSelectedNodes(double deltaX, double deltaY);

    // Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.

    // Deletion, postures, copy and paste, poses, trails and dragging.

    // Animation layers, keys and the curve view.

    // Scene settings and lights.

    // Scene files.
};

} // namespace velk::command
