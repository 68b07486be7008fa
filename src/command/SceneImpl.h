#pragma once

#include "command/CommandStatus.h"
#include "command/CommandStream.h"
#include "command/PoseTypes.h"
#include "command/PosesCache.h"
#include "command/PreferredBends.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "scene/Color.h"
#include "scene/Line.h"
#include "scene/Plane.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/LongOperation.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velk::scene {
class Line;
class Polyline;
class Stroke;
class Transform;
} // namespace velk::scene

namespace velk::spline {
class ExpMapSpline;
class QuatSpline;
class TCBSpline;
} // namespace velk::spline

namespace velk::command {

// The workers of the scene commands. A worker takes no lock: its caller holds the scene mutex (a public
// function of Scene, the renderer's update step, a loader, another worker). Two are called without it and take
// it themselves, RotateSelectedNodes and TranslateNodes; ReportProgress lets it go while events run. A changing
// worker writes its outcome into the status it is given.
class SceneImpl {
public:
    // The redraw flag only; no lock, no signal.
    static void ForceRedraw();

    // After a file has been loaded: forgets the recorded modifications and takes a fresh undo baseline.
    static bool ClearNodesStatus();

    // For long operations, with the scene mutex held: emits the progress, then lets the event loop run once with
    // the user's presses dropped and the mutex free, and takes the mutex again. Only the outermost operation of
    // the calling thread lets events run, none while a gesture is open (its release would land inside the
    // operation) and none inside the renderer's lock (the next frame would take it again): a report inside
    // another operation, or without one, only reports. Meanwhile a request that would change the scene stands
    // back (Ask).
    static void ReportProgress(double percent, const std::string& text);
    // Sends a long solve's progress to the panel: through ReportProgress when the solve runs on the GUI thread
    // under the scene mutex, where it becomes a long operation of its own, else (the frame's update step, on the
    // render thread or inside the renderer's lock on the GUI thread) by the signal alone, heard after the update.
    static void InstallSolveProgress();
    // Lets Qt process the pending events once with the user's presses dropped, each told to the user as held
    // back by an operation of `kind`: for a long operation's progress steps and, once it ends, for the input that
    // arrived while it ran. Takes no lock.
    static void ProcessEventsWithoutUserInput(
        scenegraph::LongOperations::Kind kind = scenegraph::LongOperations::Kind::File);
    // Opened by a file worker around its whole operation (save, open, merge, import, export), under the scene
    // mutex: a long operation of kind File. The outermost operation of the thread emits progressFinished as it
    // closes, on every path, so that the interface takes its progress down.
    class FileOperation {
    public:
        FileOperation();
        ~FileOperation();
        FileOperation(const FileOperation&) = delete;
        FileOperation& operator=(const FileOperation&) = delete;

    private:
        scenegraph::LongOperation m_Operation;
    };
    // Held by a playblast from its first frame change until it has put the user's frame back, opened and let go
    // under the scene mutex on the thread that takes the pictures: its pictures must show the frames it sets, so
    // the user's changes wait for its end. The playblast's own work runs in its steps (Step), each a picture or
    // the frame put back; between two, everything stands back, whichever thread draws the window.
    class PlayblastHold {
    public:
        PlayblastHold();
        scenegraph::LongOperation& Operation() { return m_Operation; }

    private:
        scenegraph::LongOperation m_Operation;
    };

    // The long operations open on the scene, owned by its graph; see LongOperations for who is held back and when.
    using Gate = scenegraph::LongOperations;
    static Gate& OpenOperations();
    // The one check of every request that changes the scene, the selection, tool modes, the undo history or the
    // playback state, starts a long operation, or makes part of a gesture (Gate::Purpose), under the scene mutex:
    // OpenOperations().Ask, told of an open node drag and of the stream that asks (CommandStream). A refusal is
    // told to the user once per operation in the words of its kind, and each time an open gesture refuses, in
    // words that say which gesture is open, whose it is and how to end it; `reason`, when given, receives those
    // words; a look tells nobody.
    static Gate::Verdict Ask(Gate::Request request, std::string* reason = nullptr);
    // The frame's pose as the view's next update shows it (SceneGraph::SolveFramePose), for the readers of what a
    // solve sets; under the scene mutex.
    static void SolveFramePose();
    // The same for a reader of one node, or of its attribute of that name: only when what it reads can be moved by
    // a solve (SceneGraph::ReadsPose).
    static void SolveFramePoseFor(const std::string& uuid, const std::string& attributeName = std::string());
    // A node drag holds temporary effectors from its start to its end.
    static bool IsNodeDragOpen();
    // Whether any gesture is open (a node drag holding temporary effectors included).
    static bool IsGestureOpen();
    // A report's two texts: what happened, what to do.
    struct UserWords {
        std::string error;
        std::string solution;
    };
    // What the user reads when `what` ("This action", "The key Ctrl+S") was held back by an open operation of
    // `kind`: "<what> was ignored because a file is being read or written." and how long to wait.
    static UserWords HeldBack(Gate::Kind kind, const std::string& what);
    // Tells the user those words: while an open operation holds the request back, as a notice that gives way at
    // its end (Logger::ReportHeldBack); a gesture's or a query's refusal as a report that stays.
    static void ReportHeldBack(Gate::Kind kind, const UserWords& words);
    // A long operation's end as the interface hears it: its progress goes, and a held-back notice still on the
    // user's line gives way to what it covered.
    static void TellOperationEnded();
    // What the user reads of an open gesture that refused an operation: what is open, whose it is, how to end it.
    static UserWords RefusalByGesture(const Gate::OpenGesture& open);
    // What the user reads of a gesture ended because its owner went (Scene::EndGestureOf).
    static UserWords EndedWithItsOwner(
        Gate::Gesture gesture, const CommandStream::Description& owner, const char* when);

    // The single IK manager. The reporting lookup tells the user when there is none or several; the quiet
    // one, for refreshes that run after every frame change, load, undo, redo or drag release, says nothing
    // (with two characters it would report on every frame of a playback).
    enum class ManagerLookup { Report, Quiet };
    static std::string GetNumIKManager(ManagerLookup lookup);
    // -1 when the lookup fails or the manager has no mode.
    static int GetRefPoseMode();
    static int GetRefPoseMode(ManagerLookup lookup);
    // 0 with status Unchanged when the lookup fails.
    static int GetNumIKMaxIters(CommandStatus& status);
    // Makes the pose the frame's solve starts from the solvers' reference pose again.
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
    // The reference pose of the single IK manager: the controlled joints' current pose, captured into its
    // "RefPose" node (made on first need). No manager: a Warning and NothingDone.
    static void SetCurrentPoseAsRefPose(CommandStatus& status);
    // Changed when a preferred rotation moved, Rejected when no joint took the pose; reports what it did.
    static PreferredBends::Report SetCurrentPoseAsPreferredPose(CommandStatus& status);
    // 0 deactivated, 1 manual, 2 follows every edit; returns its argument.
    static unsigned SetRefPoseMode(unsigned mode, CommandStatus& status);
    static bool SetRefPoseVisibility(bool visible, CommandStatus& status);
    // Moves the nodes by a mouse delta in the view, each along its own manipulation frame, under the scene
    // mutex that it takes itself (call it without the mutex). Returns the leader with its translation in the
    // tool's space, or "" when nothing moved.
    static std::string TranslateNodes(
        const std::vector<std::string>& nodes, double deltaX, double deltaY, maths::Real3& leaderTranslation);
    // The ray through a pixel of the view, from the near to the far plane, with the default camera.
    static scene::Line UnprojectScreenPoint(const maths::Vec2& screenPoint);
    static scene::Line UnprojectScreenPointWithCamera(const maths::Vec2& screenPoint,
        const maths::Matrix4x4Gen& inverseProjection, const maths::Real3& cameraPosition,
        const maths::Quaternion& cameraOrientation);
    // From the default camera's look-at point towards the camera, normalised; zero when the two meet.
    static maths::Real3 GetCameraViewDirection();
    static scene::Plane GetCameraFacingPlane(const maths::Real3& point);

    // Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.
    // The selection is the SelectedNodes of every selection group but the two key groups, each uuid once in
    // first-seen order; a filter other than 0 keeps one node type.
    static std::vector<std::string> GetSelectedNodes(int nodeTypeFilter);
    // The default nodes group's Leader; in root-selection mode the last root joint.
    static std::string GetDefaultSelectedNodesLeader();
    // The selection changes below refuse, with a Warning, while the default nodes group is not active.
    static void ClearDefaultNodesSelectionGroup(CommandStatus& status);
    static void ClearDefaultKeysInACVSelectionGroup(CommandStatus& status);
    static void DeselectAll(CommandStatus& status);
    static void DeselectByUUID(const std::string& uuid);
    static void DeselectByUUIDAndUpdateInfluences(const std::string& uuid);
    static void SelectByUuid(const std::string& uuid, bool eraseGroup, bool toggleIfSelected);
    static void SelectByUuidAndUpdateInfluences(const std::string& uuid, bool eraseGroup, bool toggleIfSelected);
    static void SelectByUuids(const std::vector<std::string>& uuids, bool eraseGroup, bool toggleIfSelected);
    // Moves the default nodes group's joints to their parents ("Up") or children ("Down"); false when refused.
    static bool MoveDefaultNodesSelectionGroup(const std::string& direction, bool eraseGroup);
    // Switches between the user's selection and the IK roots; refuses in a scene without roots.
    static void ToggleRootSelectionGroup();
    // Flips Active of the selection groups hanging under the selected nodes.
    static void ToggleSelectionGroup();

    // The three influence flags of every joint, from the selection, the joints' effective influences and the
    // pinned effectors and smart feet.
    static void UpdateInfluences();
    static void ClearInfluenceFlags();
    static void CollectDownInfluencedJoints(const std::string& joint, std::vector<std::string>& joints);
    static void CollectUpInfluencedJoints(const std::string& joint, std::vector<std::string>& joints);
    static std::vector<std::string> GetJointsUpInfluencedByEffectors();
    // The pinned effectors and smart feet whose solve weighs the joint, in the scene graph's order.
    static std::vector<std::string> GetEffectorsHolding(const std::string& joint);
    static std::vector<std::string> GetInfluencedJointsOfJoint(const std::string& joint);
    static std::vector<std::string> GetInfluencedJoints(const std::vector<std::string>& joints);
    static std::vector<std::string> GetUpInfluencedBySelection();

    // Node creation. CreateNode answers "" for a type name outside the table and then queues nothing.
    static std::string CreateNode(const std::string& typeName, const std::string& name);
    static void AddNodeToRenderer(const std::string& uuid);
    // (transform, light).
    static std::pair<std::string, std::string> CreateLight(const std::string& name, CommandStatus& status);
    // The annotation's uuid, "" when its nodes could not be wired.
    static std::string CreateNewAnnotation();
    static std::string CreateNewLine(const scene::Line& line);
    static std::string CreateNewPolyline(const scene::Polyline& polyline);
    static std::string CreateNewCross(const maths::Real3& centre, double halfSize, const scene::Color& color);
    static std::string CreateNewTrajectory(const std::string& joint, const spline::TCBSpline& spline);
    static void CreateSelectionGroup();
    static bool Connect(const std::string& sourceNode, const std::string& sourceAttribute,
        const std::string& destinationNode, const std::string& destinationAttribute);
    static bool Disconnect(const std::string& sourceNode, const std::string& sourceAttribute,
        const std::string& destinationNode, const std::string& destinationAttribute);

    // Scene lines and annotation strokes; the caller holds the scene mutex.
    static int AddSceneLine(int x, int y);
    static void ClearSceneLines();
    static std::string Draw3DLine(
        const maths::Real3& planePoint, int x1, int y1, int x2, int y2, const scene::Color& color);
    static void AddStroke(const std::string& annotation, const std::vector<std::vector<int>>& segments);
    static void ClearStrokes(const std::string& annotation);
    static void ShowAnnotationPlane(const std::string& annotation, bool visible);
    static void ShowAnnotationStrokes(const std::string& annotation, bool visible);
    // Attaches the annotation to the nodes (annotations and plain transforms skipped) and rebuilds its 3D
    // strokes; false when its parent chain is not one transform under one barycenter or a connection fails.
    static bool StoreAnnotationAffectedNodes(const std::string& annotation, const std::vector<std::string>& nodes);
    static void RebuildAnnotationStrokes3D(const std::string& annotation);
    static void ProjectAnnotationStroke(const std::string& annotation, const scene::Stroke& stroke2D);

    // Stored views and projection through the default camera.
    static void SaveCameraPosition(const std::string& annotation);
    static void MoveCameraToStoredPosition(const std::string& annotation);
    static void RendererFrameJoints();
    static maths::Real3 WorldToNDC(const maths::Real3& point);
    static maths::Vec2 NDCToScreen(const maths::Real3& point);
    static scene::Stroke PolylineToScreenStroke(const scene::Polyline& polyline);
    // Keeps the drag's components along the mode's axes of `frame`, rescaled to the drag's length; the
    // result is in the frame's axes. Mode 7 returns the drag unchanged.
    static maths::Real3 ConstrainToManipulationMode(const maths::Real3& drag, const maths::Matrix4x4& frame, int mode);
    // The joint's world matrix from sampled local values (uuid -> translation, rotation) of its path.
    static maths::Matrix4x4 ComputeFKWorldTransform(
        const std::string& joint, const std::map<std::string, std::pair<maths::Real3, maths::Quaternion>>& pose);
    // The animation curves feeding a joint, null where none; the splines belong to the curve nodes. A rotation
    // is animated by a quaternion curve or, as keying makes them, by an exponential-map curve.
    struct JointAnimCurves {
        spline::TCBSpline* translation = nullptr;
        spline::QuatSpline* rotation = nullptr;
        spline::ExpMapSpline* expMapRotation = nullptr;
    };
    // Every joint with its curves; the earliest first-key and latest last-key times over the curves found.
    static std::map<std::string, JointAnimCurves> GetAnimCurvesOfJoints(double& earliestStart, double& latestEnd);

    // Deletion, postures, copy and paste, poses, trails and dragging.
    // Every IK manager registers the scene's joints and effectors again and sizes its per-frame storage.
    static void AllocateNumIKManagers();

    // Deletion. A node hung under a transform (annotation, effector, light) takes its transform with that
    // transform's curves, keys and key transforms; a smart foot takes its pivots. Pivots and joints alone are
    // refused with a Warning (Rejected); a uuid that names no node is Rejected silently. Exactly the nodes
    // deleted lose their render objects.
    static void DeleteNode(const std::string& uuid, CommandStatus& status);
    static void DeleteNodes(const std::vector<std::string>& uuids, CommandStatus& status);
    // Deletes nodes whose making was not recorded either (the sketch's feedback lines): a recorded deletion would
    // bring them back at the undo of whichever version takes it, listed nowhere that removes them again.
    static void DeleteUnrecordedNodes(const std::vector<std::string>& uuids);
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
    // The start of a drag of the direct rotation brush: what the user reads of the selected joints that a pinned
    // effector or smart foot holds, one pair for each, since the frame's solve turns such a joint back as far as
    // the turn would move the effector's joint off its target. Nothing under another brush.
    static std::vector<UserWords> StartDirectRotation();
    // Its end: what the user reads of each joint whose side the drag's turns moved more than a few degrees.
    static std::vector<UserWords> EndDirectRotation();
    // Turns the nodes about the tool's axis by a mouse delta; takes the scene mutex itself. "false" when the
    // manipulation mode is not an axis (1 to 3). A joint that turns less than half the step (its anatomical type or
    // limits hold it) is told with a Warning, once a drag.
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
    // of its four lists are ignored. With `onlyJoints`, the other joints keep their values.
    static void ApplyPose(const std::string& pose, const std::vector<std::string>* onlyJoints = nullptr);
    // Touches no node.
    static SampledPose SamplePoseAtTime(const PoseCurvesMap& curves, double time);

    // The poses cache: one entry per playback frame from ceil(PlaybackStartFrame / Snapping), each joint's
    // local transform as its curves give it there, for at most kMaxPosesCacheFrames frames (a rebuild that
    // stops there warns once). Changes of keys, layers, playback range, snapping or of the whole scene (new,
    // open, merge, undo, redo) must mark it stale; it is rebuilt on the next use.
    static constexpr int kMaxPosesCacheFrames = 10000;
    // Sampled for trails (their chains only), nor for more than this many units of evaluation, a unit being an
    // input, an output or a connection of a node that a change of frame evaluates again (the cut warns too). A
    // keyed curve costs about 25 units a frame in one layer: trails whose chains hold 40 curves keep 3,000
    // frames. In a scene that scripts grew to dozens of layers and thousands of nodes, a unit costs up to 300 ns
    // of a loaded machine: about 1 s of sampling at the limit.
    static constexpr std::size_t kMaxTrailSamplingWork = 3000000;
    static void MarkPosesCacheStale();
    static bool IsPosesCacheStale();
    // Samples every joint's animation without moving the current frame, recording or solving.
    static void RebuildPosesCache();
    // The cache, rebuilt first when stale; when only the playback range or the step moved since it was
    // sampled, the frames it holds already are kept and only the others are sampled.
    static const PosesCache& GetPosesCache();
    // The same for the given joints at least: a trail needs only its chain, and each frame sampled evaluates
    // only what drives the joints sampled. Joints asked for earlier stay in the cache while it is valid.
    static const PosesCache& GetPosesCache(std::vector<std::string> joints);

    // Trails.
    static bool CreateTrails();
    static bool CreateNodeTrail(const std::string& nodeUuid);
    static std::string CreateNewTrail(const std::string& joint, const scene::Polyline& polyline);
    static scene::Polyline ComputeTrailPolyline(const std::string& joint);
    static bool UpdateTrails();

    // Animation layers, keys and the curve view.
    // After a scene file is read: a scene with layers but no current one gets the layer of highest level.
    static void EnsureCurrentAnimLayer();
    // Click and rectangle selection by scene mode; in the curve view (mode 1) they select keys.
    static std::string SelectByClick(double x, double y, bool eraseGroup, bool selectChildren, bool toggleIfSelected);
    static void StartSelectByRect(bool eraseGroup, CommandStatus& status);
    static void SelectByRect(
        double x1, double y1, double x2, double y2, bool eraseGroup, bool drawRect, CommandStatus& status);

    // Scene settings and lights.
    // The workers of Scene's setters of the same names; each returns the value in effect after the call.
    static double SetStartFrame(double frame, CommandStatus& status);
    static double SetEndFrame(double frame, CommandStatus& status);
    static double SetPlaybackStartFrame(double frame, CommandStatus& status);
    static double SetPlaybackEndFrame(double frame, CommandStatus& status);
    static double SetSnapping(double snapping, CommandStatus& status);
    static double SetFPS(double fps, CommandStatus& status);
    static double SetPlaybackSpeedFactor(double factor, CommandStatus& status);
    static int SetNumIKMaxIters(int iterations, CommandStatus& status);
    static double SetNumIKMaxDamping(double damping, CommandStatus& status);
    static double SetNumIKRelTransTolerance(double tolerance, CommandStatus& status);
    static int SetPlayblastNumIKMaxIters(int iterations, CommandStatus& status);
    static double SetPlayblastNumIKMaxDamping(double damping, CommandStatus& status);
    static double SetPlayblastNumIKRelTransTolerance(double tolerance, CommandStatus& status);
    static void SetBackgroundUpColor(const scene::Color& color, CommandStatus& status);
    static void SetBackgroundDownColor(const scene::Color& color, CommandStatus& status);
    static bool SetGridVisibility(bool visible, CommandStatus& status);
    static bool SetGroundVisibility(bool visible, CommandStatus& status);
    static bool SetJointsVisibility(bool visible, CommandStatus& status);
    static bool SetMeshesVisibility(bool visible, CommandStatus& status);
    static bool SetWireframeVisibility(bool visible, CommandStatus& status);
    static bool SetShadowsVisibility(bool visible, CommandStatus& status);
    static bool SetSkinWeightsVisibility(bool visible, CommandStatus& status);
    static bool SetEffectorsVisibility(bool visible, CommandStatus& status);
    static bool SetEffTripodsVisibility(bool visible, CommandStatus& status);
    static bool SetLightsVisibility(bool visible, CommandStatus& status);
    static bool SetFlashlightVisibility(bool visible, CommandStatus& status);
    static bool SetTexturesVisibility(bool visible, CommandStatus& status);
    static bool SetTrajectoryVisibility(bool visible, CommandStatus& status);
    static double SetGizmosSensitivity(double sensitivity, CommandStatus& status);
    static double SetGizmosSize(double size, CommandStatus& status);
    static double SetJointsSize(double size, CommandStatus& status);
    static double SetSelectionFontSize(double size, CommandStatus& status);
    // Also run by the import's fit-to-scene step, under its lock.
    static scene::Color SetAmbientColor(const scene::Color& color, CommandStatus& status);
    // Only the FBX importer sets it; no status, no signal.
    static double SetUnitSystemScale(double scale);
    static double SetGhostsStartFrame(double frame, CommandStatus& status);
    static double SetGhostsEndFrame(double frame, CommandStatus& status);
    static double SetGhostsSnapping(double snapping, CommandStatus& status);
    static double SetGhostsIntensity(double intensity, CommandStatus& status);
    static scene::GhostsViewMode SetGhostsViewMode(scene::GhostsViewMode mode, CommandStatus& status);
    static bool SetGhostsVisibility(bool visible, CommandStatus& status);
    static scene::Color SetGhostsPrecedingStartColor(const scene::Color& color, CommandStatus& status);
    static scene::Color SetGhostsPrecedingEndColor(const scene::Color& color, CommandStatus& status);
    static scene::Color SetGhostsFollowingStartColor(const scene::Color& color, CommandStatus& status);
    static scene::Color SetGhostsFollowingEndColor(const scene::Color& color, CommandStatus& status);
    static int SetFbxExportBakeMode(int mode, CommandStatus& status);
    static int SetFbxExportFileFormat(int format, CommandStatus& status);
    static int SetFbxExportFramesRangeMode(int mode, CommandStatus& status);
    static int SetFbxFileVersion(int version, CommandStatus& status);
    static bool SetFbxImportCameras(bool import, CommandStatus& status);
    static bool SetFbxImportLights(bool import, CommandStatus& status);
    static double SetFbxImportScaling(double scaling, CommandStatus& status);
    static unsigned SetStreamingMode(unsigned mode, CommandStatus& status);
    static unsigned SetStreamingFPS(unsigned fps, CommandStatus& status);
    static unsigned SetStreamingJointOrientMode(unsigned mode, CommandStatus& status);
    static unsigned SetStreamingJointSpace(unsigned space, CommandStatus& status);
    static bool SetStreamInactive(bool inactive, CommandStatus& status);
    static bool SetSendInactive(bool inactive, CommandStatus& status);
    static bool ToggleAutoBranch(bool checked, CommandStatus& status);
    static bool ToggleCameraNormal(bool checked, CommandStatus& status);
    static bool ToggleRenormalization(bool checked, CommandStatus& status);
    static bool ToggleTwist(bool checked, CommandStatus& status);
    static bool ToggleWindow(bool checked, CommandStatus& status);
    static bool VerboseSketch(bool enable, CommandStatus& status);
    static bool VisualizeSketch(bool enable, CommandStatus& status);
    static scene::Color SetSketchColor(const scene::Color& color, CommandStatus& status);
    static scene::SketchingMode SetSketchSketchingMode(scene::SketchingMode mode, CommandStatus& status);
    static bool SetSketchPrevAutoBranch(bool autoBranch, CommandStatus& status);
    static int SetBrushThreshold(int threshold, CommandStatus& status);
    static double SetSketchWidth(double width, CommandStatus& status);

    // Scene files. The file workers report their progress and a refused file; see Scene.
    static std::string CreateNew(CommandStatus& status);
    static std::string OpenFile(const std::string& path, CommandStatus& status);
    static std::string MergeFile(const std::string& path, CommandStatus& status);
    // A model file; a loader's reason for refusing it goes to `refusal`. From the read until the file is accepted
    // the import changes nothing and the user's Cancel ends it.
    static std::string ImportFile(const std::string& path, CommandStatus& status, std::string& refusal);
    // Tells the user that the import of `path` was cancelled and left the scene as it was; the refusal's reason.
    static std::string RefuseImportAsCancelled(const std::string& path);
    // A file worker whose file was accepted: streaming stops, its setting written as Deactivated (an open only
    // tells the server, since the file's scene comes with its own setting) and the server told with the scene
    // mutex let go, so that no refused, failed or cancelled file stops it. An import calls it once its model is
    // read and built, before the scene changes; an open and a merge once the file's nodes are in, since only then
    // is it known that the file builds any (the operation holds every other reader of the scene back meanwhile).
    static void StopStreamingForFile(bool sceneReplaced = false);
    // The streaming mode while it serves peers (Manual or Auto); none while streaming is off. Read before a file
    // operation stops it, so that the user can be told how to stream again (ReportStreamingStopped).
    static std::optional<scene::StreamingMode> GetRunningStreamingMode();
    // Tells the user that streaming stopped for `what` ("the import of /a/b.obj", "the new scene") and how to
    // stream again: its peers were let go and the scene's streaming mode is Deactivated now.
    static void ReportStreamingStopped(const std::string& what, scene::StreamingMode stopped);
    // How to stream again after streaming in `stopped` mode was stopped for a file: "set Server mode back to ...".
    static std::string StreamAgainAdvice(scene::StreamingMode stopped);
    // What an import does with the model a loader made: the tree goes into the graph (which takes its objects),
    // the renderer, the default pose and the mirror mapping follow; `folder` becomes the scene's folder.
    static std::string ImportModel(scene::Transform* root, const std::string& folder, CommandStatus& status);
    static bool ImportAnimation(const std::string& path, CommandStatus& status);
    static std::string ExportAnimation(const std::string& path);
    static std::string Save(const std::string& path, CommandStatus& status);
    static std::string GetWorkingFileFullPath();
    // Marks as animated every mesh deformed from this joint down (the legacy six-degrees-of-freedom step).
    static void SetAnimatedMeshes(const std::string& jointUuid);
    // Scene files.

    // Picking, tool modes, undo and redo, camera navigation.
    static bool Undo(CommandStatus& status);
    static bool Redo(CommandStatus& status);
    static std::vector<std::string> GetCreatedNodes();
    static std::vector<std::string> GetDeletedNodes();
    static std::vector<std::string> GetRenamedNodes();
    static std::vector<std::string> GetModifiedNodes();
    static unsigned SetSceneMode(unsigned sceneMode, CommandStatus& status);
    static void SetDefaultSelectedNodesLeader(const std::string& leaderUuid);
    // Shows or hides every trail node; always true with status Changed.
    static bool ShowTrails(bool visible, CommandStatus& status);
    // The mouse position the interface sent last, in view pixels; no lock (it has its own).
    static maths::Vec2 GetMousePosition();
    static void SetMousePosition(const maths::Vec2& position);
    // Hides the selection rectangle; in the 3D view the curve view's key selection is cleared too.
    static void EndSelectByRect();
    // Rig editing.
    // Each aggregates its elements' steps: Changed as soon as one element changed without clamping, else
    // NothingDone.
    static void IncreaseSelectedJointsAndEffectorsUpInfluence(CommandStatus& status);
    static void DecreaseSelectedJointsAndEffectorsUpInfluence(CommandStatus& status);
    static void IncreaseSelectedJointsDefaultDownInfluence(CommandStatus& status);
    static void DecreaseSelectedJointsDefaultDownInfluence(CommandStatus& status);
    static void SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch(CommandStatus& status);
    static void SetSelectedJointsAndEffectorsUpInfluenceToRoot(CommandStatus& status);
    static void SetSelectedJointsDownInfluenceToTip(CommandStatus& status);
    static void SetSelectedJointsDownInfluenceToZero(CommandStatus& status);

    // Mirroring.
    // Write the default mirror settings node's value, recorded, only when it differs from the stored one.
    static void SetMirrorDirection(int mode);
    static void SetMirrorOperation(int mode);
    static void SetMirrorReferencePlane(int mode);
};

} // namespace velk::command
