#pragma once

#include "command/CheckedMutex.h"
#include "command/RendererFacade.h"
#include "maths/AABBox.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "renderer/AnnotationClass.h"
#include "renderer/BatchedMesh.h"
#include "renderer/EffectorClass.h"
#include "renderer/EngineMeshFile.h"
#include "renderer/FootControlClass.h"
#include "renderer/GhostFrames.h"
#include "renderer/GizmoMgr.h"
#include "renderer/PolylineClass.h"
#include "renderer/RenderRecords.h"
#include "renderer/RendererState.h"
#include "renderer/SceneTextures.h"
#include "scene/Color.h"
#include "scene/Line.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velk::renderer {

class AncurveClass;
class JointClass;
class LightClass;
class RenderPoseClass;
class ShapeInstance;
class ViewportClass;

// The renderer of the 3D view: it keeps its own copies of what the scene says and draws them through ovra, its
// only way to the GPU. The application makes one, installs it with CommandImpl::SetRenderer before the first
// scene is made, and uninstalls it before destroying it. Init, the update step, drawing and Cleanup run on the
// render thread with its GL context current; the flag setters come from the GUI thread and write atomics.
class OVRARenderer : public command::RendererFacade {
public:
    // Engine assets and plug-ins are read from the program's folder, or from `applicationFolder` when given
    // (its "/Assets" and the plug-ins beside it).
    OVRARenderer();
    explicit OVRARenderer(const QString& applicationFolder);
    ~OVRARenderer() override;
    OVRARenderer(const OVRARenderer&) = delete;
    OVRARenderer& operator=(const OVRARenderer&) = delete;

    // ---- start-up and clean-up ----
    // Checks the GL version (none, or below 2: the process ends with status 1), starts ovra with its plug-ins,
    // fonts, programs, engine meshes and textures, and makes the five viewports.
    void Init(int width, int height) override;
    // Releases every render object and ovra object and shuts ovra down; the caller holds the scene mutex.
    void Cleanup() override;
    void LoadFonts(int bigSize);
    void LogCapabilities();
    void InitShaders(const std::string& baseFolder);
    int LoadShaderProgram(const std::string& name, const std::string& folder, const std::string& vertexFile,
        const std::string& fragmentFile);
    void LoadEngineMesh(const std::string& fileName);
    void LoadEngineMeshes();

    // ---- textures, ground and captured pictures ----
    void CreateGround();
    void LoadCapturedFrames();
    // The meshes' textures, decoded off the render thread; under the renderer lock.
    SceneTextures& GetSceneTextures() { return m_SceneTextures; }

    // ---- viewports ----
    void ResizeView(int panelHeight) override;
    // Lays out the window cameras and the viewports for the window size; done by the update after a resize.
    void LayoutViewports(int windowWidth, int windowHeight);
    void SetBackgroundColor(const scene::Color& color) override;
    void SetBackgroundColorA(const scene::Color& color) override;
    void SetBackgroundColorB(const scene::Color& color) override;
    void SetCameraUid(const std::string& uuid) override;

    // ---- small entry points of the command layer ----
    void Trigger1() override;
    void Trigger2() override;
    void Trigger3() override;
    void Trigger4() override;
    void SetAnimationPlaying(bool playing) override;
    void SetManipulating(bool manipulating) override;
    std::string GetDisplaySettingsSummary() override;

    // ---- render objects, the update step and drawing ----
    void AddPendings(const std::vector<std::string>& uuids) override;
    void RemoveResource(const std::string& uuid) override;
    void RemoveResources(const std::vector<std::string>& uuids) override;
    void ClearScene(bool final) override;
    void DeletePendings();
    void UpdateRenderer() override;
    void UpdateNumIKManagers() override;
    bool IsLockedByThisThread() const override { return m_RendererMutex.IsHeldByCurrentThread(); }
    void Render() override;
    void SetCaptureRequest(int frame) override;
    void AddStroke3D(const std::string& annotationUuid, const std::string& strokeName) override;
    int ClearStrokes3D(const std::string& annotationUuid) override;
    void SetSelectionRectangle(const std::vector<maths::Real3>& corners) override;
    void HideSelectionRectangle() override;
    void GetManipulationMode(double mouseX, double mouseY, int& translation, int& rotation, int& scale) override;
    bool IsGizmoHovered() override;
    double FitDisplaySizesToScene() override;
    void FrameKeys() override;
    void FrameJoints(const std::string& cameraUuid) override;
    PickedKey Pick(double x, double y, int nodeType, double tolerance) override;
    std::vector<PickedKey> SelectKeysInRect(
        double left, double top, double right, double bottom, bool dragging) override;
    void RequestGhostsUpdate() override;
    void SetSketching(bool sketching) override;
    void RequestScreenshot() override;

    // ---- what the start-up made, for the passes and the tests ----
    bool IsOvraReady() const { return m_OvraReady; }
    int GetGLMajor() const { return m_GLMajor; }
    int GetGLMinor() const { return m_GLMinor; }
    const std::vector<ViewportClass*>& GetViewports() const { return m_Viewports; }
    // How many times the first frame since the start drew every view over; 0 before that frame.
    int GetWarmUpPasses() const { return m_WarmUpPasses; }
    const std::vector<int>& GetEngineMeshes() const { return m_EngineMeshes.m_Ids; }
    bool IsAnimationPlaying() const { return m_JointUpdateFlag; }
    bool IsManipulating() const { return m_Manipulating; }
    bool IsDebugFlagSet() const { return m_DebugFlag; }
    // The values the renderer's parts share; the passes and the tests read and set them through here.
    RendererState& State() { return m_State; }
    const RendererState& State() const { return m_State; }

    // ---- projection, viewport lookup and scene queries ----
    // The enabled viewport under a window position (origin top-left) with the greatest index, the first on a
    // tie; null when none.
    ViewportClass* GetViewportAt(double x, double y) const;
    // Window pixel of a world point (origin bottom-left), in whole pixels of the view size.
    maths::Vec2 ProjectToWindow(
        const maths::Real3& point, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection) const;
    // Window position of the centre; `radius` becomes the squared on-screen radius plus tolerance².
    maths::Vec2 ProjectSphere(ViewportClass* viewport, const maths::Real3& centre, double& radius, double tolerance,
        const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection) const;
    // Pixel of a world point seen by the scene camera, as the update step last copied it.
    maths::Vec2 WorldToScreen(const maths::Real3& point) const;

    // ---- frame drawing ----
    void RenderViewports();
    // Draws the scene into one viewport's multisampled target; nothing for a null viewport.
    void MainRender(ViewportClass* viewport);
    // The mesh passes of one viewport: flashlight, unlit, or per light a shadow map and a lit pass.
    void RenderMeshes(int camera, int target);
    // Shows or hides the ground's instances, making the ground the first time it is shown.
    void SetGroundVisible(bool visible);
    // The overlay passes of the icon records and annotations the last update made, with the camera bound by
    // the caller; each draws nothing while its display setting is off or its list is empty.
    void RenderPlanes();
    void RenderLightIcons();
    // Effector icons, the dashes to their joints (outside the curve view) and their tripods.
    void RenderEffectors();
    void RenderAnnotationIcons();
    void RenderAnnotations();
    // Light render objects in creation order: the order of the lit passes.
    const std::vector<LightClass*>& GetLights() const { return m_Lights; }

    // ---- screenshots, playblast frames and debug text ----
    // Writes the picture the request asks for from the drawn frame (-2 a screenshot, 0 or more a playblast
    // frame, -1 nothing), then clears the request. Called by the drawing after the views are drawn.
    void TakeScreenshot(int request);
    int GetCaptureRequest() const;
    // The frame rate, render time and mouse position over the view when the debug text is on.
    void TestDraw();
    // The colour of the render-time line: green for fast frames turning white at 2 s, then red for slower ones.
    static scene::Color RenderTimeColor(double milliseconds);
    // The developer table of the joints' influence states, formatted at trace level 2. Reads the scene, so it takes
    // the scene mutex, then the renderer lock: the caller holds neither.
    void PrintInfluenceTable();

    // ---- ghosts ----
    // Reads the ghost settings while the ghosts are shown and, when a ghost command marked them out of date,
    // samples every mesh at each ghost frame, then brings the scene back to its frame. Under the scene mutex.
    void UpdateGhosts();
    // The keyed frames of the ghost range, of every joint and effector.
    void CollectGhostKeyFrames();
    const GhostSettings& GetGhostSettings() const { return m_GhostSettings; }
    const std::vector<double>& GetGhostFrames() const { return m_GhostFrames; }
    double GetGhostFirstFrame() const { return m_GhostFirstFrame; }
    double GetGhostLastFrame() const { return m_GhostLastFrame; }
    // ---- the renderer lock and the render objects ----
    // The renderer's own lock over its members and multi-call ovra sequences: the render thread's update and
    // drawing take it, and so does every entry of another thread that touches the renderer's members. Taken
    // after the scene mutex, never before it; not recursive.
    std::unique_lock<command::CheckedMutex> LockRenderer() const;
    bool IsLockedByCurrentThread() const { return m_RendererMutex.IsHeldByCurrentThread(); }
    // Render objects that mirror scene nodes (joints, mesh instances, lights, lines, effectors, planes, selection
    // groups, IK managers, annotations, ghost poses, polylines, curves, feet), or those of one node; a freed
    // polyline kept for reuse does not count.
    std::size_t GetSceneRenderObjectCount(const std::string& uuid = std::string()) const;
    const std::vector<JointClass*>& GetJoints() const { return m_Joints; }
    // Every joint's world frame from the last joint update while the debug flag was set; the gizmo pass draws
    // axes on them.
    const std::vector<maths::Matrix4x4>& GetJointDebugFrames() const { return m_JointDebugFrames; }
    const std::vector<RenderPoseClass*>& GetGhostPoses() const { return m_GhostPoses; }
    const std::vector<std::string>& GetNumIKManagers() const { return m_NumIKManagers; }
    const std::vector<maths::AABBox>& GetFrameObjects() const { return m_FrameObjects; }
    int GetUpdateCount() const { return m_UpdateCount; }
    const std::string& GetCameraUid() const { return m_CameraUid; }

    // ---- bones, lines, strokes and the curve view ----
    // The frame's bone pass for the character (no ghost pose) or a ghost pose, and the curve view over a viewport,
    // on the render thread under the renderer lock.
    void RenderBones(int camera, ViewportClass* viewport, RenderPoseClass* ghostPose);
    void RenderAncurves(int mouseX, int mouseY, ViewportClass* viewport);
    // What the last bone pass drew, and the animation curves; read under the renderer lock.
    const std::vector<BoneRecord>& GetBoneRecords() const { return m_BoneRecords; }
    const std::vector<AncurveClass*>& GetAncurves() const { return m_Ancurves; }
    const std::vector<IconRecord>& GetLightIcons() const { return m_LightIcons; }
    const std::vector<IconRecord>& GetEffectorIcons() const { return m_EffectorIcons; }
    const std::vector<IconRecord>& GetSelectionGroupIcons() const { return m_SelectionGroupIcons; }
    const std::vector<IconRecord>& GetPlaneIcons() const { return m_PlaneIcons; }
    const std::vector<EffectorClass>& GetEffectors() const { return m_Effectors; }
    const std::vector<AnnotationClass>& GetAnnotations() const { return m_Annotations; }
    const std::vector<PolylineClass>& GetPolylines() const { return m_Polylines; }
    int GetLinePolyline(const std::string& uuid) const
    {
        const auto line = m_LinePolylines.find(uuid);
        return line != m_LinePolylines.end() ? line->second : 0;
    }

    // ---- gizmos, picking and foot controls ----
    GizmoMgr& GetGizmos() { return m_Gizmos; }
    const std::vector<FootControlClass>& GetFootControls() const { return m_FootControls; }

    // ---- batched bones ----
    // The size the joint shapes are drawn at: the joints size setting times the size factor, as a float.
    double GetJointShapeSize() const { return static_cast<float>(m_JointsSize * m_SizeFactor); }

protected:
    // The version the programs are chosen by; the start-up sets it from the context.
    int m_GLMajor = 0;
    int m_GLMinor = 0;

private:
    void CreateGrid();
    void CreateOverlayCameras();
    void CreateLightCameras();
    void CreateStartupShapes();
    void UpdateBackgroundColors();
    ShapeInstance* MakeStartupShape(int meshId);

    // Before every member that holds on to it (the gizmos, the viewports).
    RendererState m_State;
    SceneTextures m_SceneTextures;
    // Set on the GUI thread, read by the update step on the render thread.
    std::atomic<bool> m_Manipulating { false };
    std::atomic<bool> m_DebugFlag { false };
    std::vector<ViewportClass*> m_Viewports;
    int m_MouseX = 0;
    int m_MouseY = 0;
    float* m_BoneMatrices = nullptr;
    int m_GridId = 0;
    int m_ScreenCamera = 0;
    int m_OverlayCamera = 0;
    int m_OrthoCamera = -1;
    int m_BigFontId = -1;
    int m_BigFontSize = 24;
    int m_GroundMeshId = 0;
    scene::Color m_BackgroundColorA { 1.0, 1.0, 1.0, 1.0 };
    scene::Color m_BackgroundColorB { 1.0, 1.0, 1.0, 1.0 };
    std::string m_CameraUid;
    int m_PlaneMeshId = 0;
    int m_AnnotationPlaneMeshId = 0;
    int m_LightPerspectiveCamera = 0;
    int m_LightOrthoCamera = 0;
    bool m_OvraReady = false;
    int m_Brush = 0;
    std::atomic<bool> m_JointUpdateFlag { false };
    double m_CameraZNear = 0.1;
    double m_CameraZFar = 1000.0;
    double m_CameraFoV = 65.0;
    bool m_ProjectionDirty = true;
    bool m_ShowDebugText = false;
    bool m_DebugViewsSetAside = false;
    int m_WarmUpPasses = 0;
    BoneMeshes m_EngineMeshes;
    ShapeInstance* m_SphereInstance = nullptr;
    ShapeInstance* m_BoxInstance = nullptr;
    std::vector<std::string> m_PendingCreations;
    std::vector<maths::Matrix4x4> m_JointDebugFrames;
    std::map<std::string, std::string> m_PendingDeletions;
    std::vector<std::string> m_StaticMeshesToDelete;
    std::vector<std::string> m_SkinnedMeshesToDelete;

    // Screenshots, playblast frames and debug text.
    std::atomic<int> m_ScreenshotRequest { -1 };
    int m_FrameCount = 0;
    std::int64_t m_FrameStart = 0;
    std::int64_t m_CounterFrequency = 0;
    double m_Fps = 0.0;

    // Ghosts.
    void ReadGhostSettings();
    void SampleGhosts();
    void CollectGhostKeyCurves();
    bool IsGhostKeyFrame(double frame) const;
    void RenderSkinGhosts(int camera, float currentFrame);
    std::atomic<int> m_GhostsDirty { 0 };
    GhostSettings m_GhostSettings;
    std::vector<double> m_GhostFrames;
    double m_GhostFirstFrame = 0.0;
    double m_GhostLastFrame = 0.0;
    // The translation and rotation curves (either may be empty) of every animated joint and effector.
    std::vector<std::pair<std::string, std::string>> m_GhostKeyCurves;
    // Render-object registry, scene synchronisation, joints, ghost poses and meshes.
    void CreatePendings();
    void CreateMesh(const std::string& uuid);
    void CreateLine(const std::string& uuid);
    void CreateGhostPose(const std::string& uuid);
    bool RemoveAnnotation(const std::string& uuid);
    // Forgets the annotation's 3D strokes and queues their polylines for release; how many there were.
    int ReleaseAnnotationStrokes(const std::string& uuid);
    void ClearSceneLocked(bool final);
    void DeletePendingsLocked();
    void ReleaseJointObject(const std::string& uuid);
    // Frees the first render object of the node that the lists hold, the deletion kind naming textures; false
    // when there was none.
    bool ReleaseRenderObject(const std::string& uuid, const std::string& kind);
    // The update itself, without taking the lock: the ghost step runs it once more from inside itself.
    void RunUpdate();
    void UpdateDisplaySettings();
    void UpdateTime();
    void UpdateNumIKManagersLocked();
    void UpdateCamera();
    void FrameQueuedCameras();
    void UpdateMousePosition();
    void UpdateManipulations();
    void UpdateSelectedNodes();
    void UpdateJoints();
    void UpdateRenderPoses();
    void UpdateRenderPose(RenderPoseClass* pose);
    void UpdateMeshes();
    void ApplyMaterial(ShapeInstance& instance);
    JointClass* FindJoint(const std::string& uuid) const;
    void MarkEffectorInfluence(JointClass* joint, JointClass* parent);
    std::string GetRotationCurve(const std::string& uuid, int nodeType) const;
    std::string GetTranslationCurve(const std::string& uuid, int nodeType) const;

    // Update steps of the lines, icons, curve view, feet and ghosts; each is filled where its drawing lives.
    void UpdateLine(const std::string& uuid, int polylineId);
    void UpdateLines();
    void UpdateLights();
    void UpdateEffectorRenderList();
    void UpdateSelectionGroups();
    void UpdatePlanes();
    void UpdateAnnotations();
    void UpdatePolylines();
    void UpdateSketchPolyline();
    void UpdateCurveEditPolyline();
    void UpdateAncurves();
    void UpdateFootRigs();
    // The gizmo manager's share of the display-settings, mouse-position and manipulation steps.
    void UpdateGizmoSize(double gizmosSize);
    void PickGizmoUnderMouse(ViewportClass* viewport, const maths::Real3& eye);
    void ClearGizmoPlacements();
    void SetGizmoFamily(int brush, int manipulationMode);
    // The gizmo under the mouse as translation 0..6, rotation 1..3 (7 none); the outputs start at 7.
    void HoveredGizmoModes(int& translation, int& rotation, int& scale) const;
    // The projected joint sphere under a window point (the joint hover pick).
    bool IsSphereUnderPoint(const JointClass& joint, const maths::Vec2& point, double tolerance, double& distance2,
        const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection);
    // Gives a Polyline or Trail node a polyline object with an empty wide line, reusing a freed one.
    void PrepareWideLine(const std::string& uuid);

    mutable command::CheckedMutex m_RendererMutex { "renderer lock" };
    ViewportClass* m_ActiveViewport = nullptr;
    bool m_SceneUnchanged = false;
    std::unordered_map<std::string, int> m_LinePolylines;
    std::vector<AnnotationClass> m_Annotations;
    std::unordered_multimap<std::string, AnnotationStroke> m_AnnotationStrokes;
    std::vector<JointClass*> m_Joints;
    int m_SelectedJointCount = 0;
    std::vector<std::string> m_NumIKManagers;
    std::vector<RenderPoseClass*> m_GhostPoses;
    std::vector<std::string> m_CamerasToFrame;
    double m_BrushThreshold = 1.0;
    bool m_AutoBranch = true;
    bool m_Sketching = false;
    bool m_HoveringEnabled = false;
    bool m_SceneMode = false;
    bool m_LastMsaa = true;
    int m_ClosestJoint = 0;
    std::vector<std::string> m_PathJoints;
    double m_SizeFactor = 1.0;
    double m_JointsSize = 1.0;
    std::vector<LightClass*> m_Lights;
    std::vector<IconRecord> m_LightIcons;
    std::vector<EffectorClass> m_Effectors;
    std::vector<IconRecord> m_EffectorIcons;
    std::vector<BoneRecord> m_BoneRecords;
    std::vector<BoneIcon> m_BoneIcons;
    std::vector<EffectorClass> m_SelectionGroups;
    std::vector<IconRecord> m_SelectionGroupIcons;
    std::vector<EffectorClass> m_Planes;
    std::vector<IconRecord> m_PlaneIcons;
    std::vector<FootControlClass> m_FootControls;
    std::string m_HoveredFootUid;
    int m_HoveredFootPart = 0;
    std::vector<PolylineClass> m_Polylines;
    std::vector<RdNodeClass*> m_Scurves;
    std::vector<AncurveClass*> m_Ancurves;
    std::vector<maths::Real3> m_FrameReals;
    std::vector<maths::AABBox> m_FrameObjects;
    int m_UpdateCount = 0;
    // Performance counter of the first update.
    std::int64_t m_FirstUpdateCounter = 0;
    std::string m_DisplaySettingsUuid;
    std::string m_CurveViewSettingsUuid;
    bool m_CurveViewMissingReported = false;
    // ovra polylines forgotten by a GUI-thread call, released by the next update on the render thread.
    std::vector<int> m_PolylinesToKill;

    // Bones, lines, strokes and the curve view.
    void ColourAnnotationStroke(const std::string& uuid, const AnnotationStroke& stroke);
    // The curve view's three channel lines, remade larger when a curve has more samples than they hold.
    void GrowChannelLines(std::size_t samples);
    // Forgets the ovra ids of the strokes' and the curve view's lines and the bone batches; the clean-up kills every
    // polyline and mesh.
    void ReleaseCurveObjects();
    BoneView MakeBoneView(int camera, const ViewportClass* viewport) const;
    void DrawBoneIcons(int camera, BatchedMesh& batch);
    // The joints as the bone pass reads them and their shape colours, kept between passes for their storage.
    std::vector<BoneJoint> m_BoneJoints;
    // Grows by 0.01 at every bone pass.
    float m_BoneTime = 0.0f;
    // Meshes already reported as unusable, each reported once.
    std::set<std::string> m_RejectedMeshes;
    std::vector<PaletteColour> m_BoneShapeColours;

    // ---- frame drawing ----
    enum MeshPassMode { Flashlight, Unlit, DepthPrePass, ShadowMap, Lit, Transparent, WireframePass };
    void RenderMeshPass(int mode, int camera, LightClass* light, bool first);
    void RenderOpaqueMeshes(int mode, bool first);
    // False when a skinned mesh has more joints than a palette holds: the pass draws no further mesh.
    bool RenderSkinnedMeshes(int mode, int camera, LightClass* light, bool first);
    void RebindStaticProgram(int mode);
    void RenderTransparentMeshes(int mode);
    void RenderTransparentPass(int camera, LightClass* light, bool first);
    void SetLightUniforms(const LightClass& light, int program, bool shadowsOn);
    // Binds the lit program with the light, the scene ambient, the samplers and the light's shadow map; the
    // program's id.
    int BindLitProgram(const LightClass& light, const std::array<float, 4>& sceneAmbient);
    void SetupShadowCamera(int camera, const LightClass& light);
    void RenderEngine(int camera);
    void RenderCursor(ViewportClass* viewport);
    void RenderGhostPoseBones(int camera, ViewportClass* viewport);
    // Line nodes, the sketch and curve-edit lines, and the polylines and trails.
    void RenderLines();
    // Forgets the drawing's own ovra objects, which the clean-up kills with their families.
    void ReleaseFrameObjects();
    int m_CursorQuad = 0;
    int m_DashPolyline = 0;
    long long m_FrameTimingStart = 0;
    int m_FrameTimingCount = 0;
    double m_RenderSeconds = 0.0;

    // ---- passes drawn by the bones, gizmos, foot controls, curve view and capture code ----
    void RenderGizmos(int camera);
    void RenderFootRigs(ViewportClass* viewport);
    void RenderGhosts(int camera);

    // Gizmos, picking and foot controls.
    // A pick ray from near to far, and the point distances are measured from.
    struct PickLine {
        scene::Line line;
        maths::Real3 reference;
    };
    GizmoView CurrentGizmoView(const maths::Real3& eye) const;
    PickedKey PickCurveKey(const maths::Vec2& position);
    std::string PickJoint(
        const maths::Vec2& position, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection);
    std::string PickLight(const PickLine& line, double referenceDistance);
    std::string PickEffector(
        const maths::Vec2& position, const maths::Matrix4x4& cameraWorld, const maths::Matrix4x4Gen& projection);
    std::string PickTrajectory(const maths::Vec2& position);
    std::string PickFootControl(const maths::Real3& reference, const maths::Vec2& position, int camera);
    std::string PickPivot(const maths::Real3& reference, const maths::Vec2& position, int camera);
    void UpdateFootControl(FootControlClass& foot, int hovered);
    void RenderFootControl(const FootControlClass& foot, int backMesh, int frontMesh, int sphereMesh,
        const std::array<float, 4>& eye, int mouseX, int mouseY, int camera);

    GizmoMgr m_Gizmos;

    // Batched drawing of the bone pass.
    // CPU copies of the engine meshes by slot (empty for a slot whose file could not be read).
    std::vector<BatchShape> m_EngineShapes;
    // One bone batch per pose (the character's first, then each ghost pose's), so that no upload waits for the
    // drawing of the batch before it.
    std::vector<std::unique_ptr<BatchedMesh>> m_BoneBatches;
    BatchedMesh& BoneBatchOf(const RenderPoseClass* ghostPose);
};

} // namespace velk::renderer
