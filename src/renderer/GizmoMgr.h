#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "renderer/ShapeInstance.h"

#include <array>
#include <atomic>
#include <vector>

namespace velk::renderer {

// The gizmos in load order, which is also the order of the manipulation-mode codes: 0 to 6 translate in the
// camera plane, along X, Y, Z and in XY, XZ, YZ; 7 to 9 rotate about X, Y, Z; 10 to 12 scale along X, Y, Z.
constexpr int kGizmoCount = 13;
constexpr int kFirstRotateGizmo = 7;
constexpr int kFirstScaleGizmo = 10;
// The code of "no handle" in the manipulation-mode answers.
constexpr int kNoGizmoMode = 7;

struct RendererState;

// A selected node's manipulation frame and how its gizmos look: 0 the leader, 1 a node the brush cannot move
// (dimmed, never picked), 2 another selected node (faint, no axis line or plane), 3 yellow, 4 half transparent.
struct GizmoFrame {
    maths::Matrix4x4 frame;
    int kind = 0;
};

// What keeps a gizmo's size constant on screen.
struct GizmoView {
    bool perspective = true;
    // The renderer's eye point (perspective views).
    maths::Real3 eye;
    // Window pixels per scene unit and the window width (orthographic views).
    double orthoWidth = 1.0;
    int windowWidth = 0;
};

// The translate, rotate and scale manipulators drawn at the selected nodes, at a constant size on screen, with
// the constrained axis or plane highlighted and the gizmo under the mouse lit; it finds that gizmo by ray casts.
// Render thread only, under the renderer lock.
class GizmoMgr {
public:
    // One gizmo to draw: its table index, a copy of its node frame and the frame's kind. The frame is copied
    // because the selection update rebuilds the frames between a drawing and the next pick.
    struct DrawRecord {
        int gizmo = 0;
        maths::Matrix4x4 frame;
        int kind = 0;
    };

    // The gizmos draw with the renderer's programs, render states and engine materials.
    explicit GizmoMgr(RendererState& state);
    virtual ~GizmoMgr();
    GizmoMgr(const GizmoMgr&) = delete;
    GizmoMgr& operator=(const GizmoMgr&) = delete;

    // Reads the 13 gizmo mesh files from the engine asset folder, with the axis line and the highlight plane
    // made between the translate and the rotate gizmos. A file that cannot be read keeps its slot, with mesh id 0,
    // and is reported.
    void LoadGizmos();
    // Forgets the ovra objects, which the renderer's clean-up has released.
    void Forget();
    // The size setting of the display settings; 25 keeps the built-in size. Returns the new size constant.
    double SetGizmosSize(double size);
    // The gizmo's transform that keeps its size on screen; `s` receives the scale factor.
    maths::Matrix4x4 GizmoTransform(
        const ShapeInstance& gizmo, const maths::Matrix4x4* frame, const GizmoView& view, double& s) const;
    // The family and the active handle for a tool brush and its manipulation mode (the update step).
    void SetFamily(int brush, int manipulationMode);
    void ClearActive();
    // Rebuilds the draw lists from the selected frames and, with `debug`, the joint-axis frames; nearest last.
    void BuildLists(const std::vector<GizmoFrame>& selected, const std::vector<maths::Matrix4x4>& jointAxes, bool debug,
        const GizmoView& view);
    // Finds the gizmo of the main list under the window point (x, y) of the camera's viewport: the camera-plane
    // disc under the point, else a handle under it, else a handle within a few pixels of it (the nearer tolerance
    // first); among equals the nearest to the eye wins. Sets the hover flag when any gizmo, or the inside of a
    // rotation gizmo, is under the point.
    void PickGizmo(int x, int y, int camera, const GizmoView& view);
    void RenderGizmos(int camera, const std::vector<GizmoFrame>& selected,
        const std::vector<maths::Matrix4x4>& jointAxes, bool debug, const GizmoView& view);
    // The table index of the hovered gizmo, or -1.
    int GetHoveredGizmo() const;
    // The manipulation-mode codes of the hovered gizmo: 7 (none) for each family but the hovered one's. The
    // scale handles have no mode yet and answer 7.
    void GetModes(int& translation, int& rotation, int& scale) const;
    // Whether the last gizmo pick found a gizmo under the mouse; read from any thread.
    bool IsGizmoHovered() const { return m_Hovered; }

    int m_Family = 0;
    double m_SizeConstant = 6.0;
    int m_AxisLine = 0;
    int m_Plane = 0;
    int m_TranslateMode = kNoGizmoMode;
    int m_RotateMode = kNoGizmoMode;
    int m_ScaleMode = kNoGizmoMode;
    std::vector<DrawRecord> m_ScaleList;
    std::vector<DrawRecord> m_MainList;
    int m_HoveredMesh = 0;
    // The gizmo shapes by table index; a slot whose file could not be read has mesh id 0.
    std::vector<ShapeInstance> m_Gizmos;
    std::array<bool, kGizmoCount> m_Active {};

private:
    void RenderAxisLine(const std::vector<GizmoFrame>& selected, const GizmoView& view);
    void RenderPlaneHighlight(const std::vector<GizmoFrame>& selected, const GizmoView& view);
    void RenderMeshes(const GizmoView& view);
    std::array<float, 4> DiffuseOf(const ShapeInstance& gizmo) const;
    void SetGizmoHovered(bool hovered) { m_Hovered = hovered; }

    RendererState& m_State;
    std::atomic<bool> m_Hovered { false };
};

} // namespace velk::renderer
