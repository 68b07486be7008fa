#pragma once

#include "scene/Color.h"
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
};

} // namespace velk::command
