#pragma once

#include "maths/Real3.h"
#include "scene/Color.h"

#include <atomic>
#include <string>
#include <vector>

namespace velk::command {

// The renderer as the command layer calls it. The command layer sits below the renderer, so the renderer
// installs itself here (CommandImpl::SetRenderer); until then a recording stand-in answers.
// Calls marked "under the scene mutex" expect the caller to hold it; the others take no lock.
class RendererFacade {
public:
    virtual ~RendererFacade() = default;

    // Render objects, keyed by node uuid: created by node type at the next update, or released then.
    virtual void AddPendings(const std::vector<std::string>& uuids) = 0;
    virtual void RemoveResource(const std::string& uuid) = 0;
    virtual void RemoveResources(const std::vector<std::string>& uuids) = 0;
    // Marks every scene render object for release at the next update.
    virtual void ClearScene(bool final) = 0;

    // GL life cycle, on the render thread.
    virtual void Init(int width, int height) = 0;
    virtual void Render() = 0;
    virtual void Cleanup() = 0;
    virtual void ResizeView(int panelHeight) = 0;

    // The per-frame synchronisation with the scene graph, under the scene mutex; it reads every IK manager's
    // output, which runs the solve.
    virtual void UpdateRenderer() = 0;
    virtual void UpdateNumIKManagers() = 0;
    // Whether the calling thread holds the renderer's own lock (the frame's update, a pick, a capture): code
    // running then must not let events run, since the next frame, drawn on that thread by a render loop without
    // a render thread, would take the lock again. No lock.
    virtual bool IsLockedByThisThread() const = 0;

    virtual void SetAnimationPlaying(bool playing) = 0;
    virtual void SetCameraUid(const std::string& uuid) = 0;
    // -1: nothing to capture; otherwise the frame number of the next drawn picture.
    virtual void SetCaptureRequest(int frame) = 0;

    // Annotation strokes drawn in 3D.
    virtual void AddStroke3D(const std::string& annotationUuid, const std::string& strokeName) = 0;
    virtual int ClearStrokes3D(const std::string& annotationUuid) = 0;

    virtual void SetSelectionRectangle(const std::vector<maths::Real3>& corners) = 0;
    virtual void HideSelectionRectangle() = 0;
    // Gizmo handle codes under the mouse as the last hover pick found them: translation 0 to 6, rotation 1 to 3,
    // scale 1 to 3, 7 for none. Takes no scene lock.
    virtual void GetManipulationMode(double mouseX, double mouseY, int& translation, int& rotation, int& scale) = 0;
    // True when the last hover pick found any gizmo under the mouse, a handle or the inside of a rotation gizmo.
    virtual bool IsGizmoHovered() = 0;

    // After an import: display sizes fitted to the character's bones; the size.
    virtual double FitDisplaySizesToScene() = 0;
    // Fits the curve view to the shown keys; calls public commands, so the caller must not hold the mutex.
    virtual void FrameKeys() = 0;

    virtual void SetBackgroundColor(const scene::Color& color) = 0;
    virtual void SetBackgroundColorA(const scene::Color& color) = 0;
    virtual void SetBackgroundColorB(const scene::Color& color) = 0;

    // Renderer debug switches.
    virtual void Trigger1() = 0;
    virtual void Trigger2() = 0;
    virtual void Trigger3() = 0;
    virtual void Trigger4() = 0;

    // Short text of the display flags for usage statistics.
    virtual std::string GetDisplaySettingsSummary() = 0;

    // Nodes, skeletons, cameras, transforms, joint properties and the reference pose.

    // Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.
    // Under the scene mutex: frames the joints, effectors and feet in that camera at the next camera update.
    virtual void FrameJoints(const std::string& cameraUuid) = 0;

    // Deletion, postures, copy and paste, poses, trails and dragging.

    // Animation layers, keys and the curve view.
    // The curve view. A key under a point: its uuid and the bit of the component curve hit (1 X, 2 Y, 4 Z), or
    // the bit set of its components inside a rectangle (1 to 7).
    struct PickedKey {
        std::string uuid;
        int components = 0;
    };
    // With the node type 0 while the curve view is shown: the key whose visible component curve lies nearest
    // the point within the tolerance in pixels; an empty uuid when none. Under the scene mutex.
    virtual PickedKey Pick(double x, double y, int nodeType, double tolerance) = 0;
    // Keeps the rectangle for drawing while `dragging`; otherwise returns every shown key with visible
    // component points inside it. Under the scene mutex.
    virtual std::vector<PickedKey> SelectKeysInRect(double left, double top, double right, double bottom, bool dragging)
        = 0;

    // Scene settings and lights.
    // Asks the next update to rebuild the ghost poses from the ghosts settings; no lock.
    virtual void RequestGhostsUpdate() = 0;

    // Scene files.

    // Sketching.
    // Under the scene mutex: a stroke is being drawn; the update step then copies SketchImpl::GetStroke.
    virtual void SetSketching(bool sketching) = 0;

    // Picking, tool modes, undo and redo, camera navigation.
    // The shaped 3D cursor and multisampling, both on at start: plain flags that the GUI thread writes and the
    // render thread reads, kept here for every renderer. No lock.
    void SetShapedCursorVisible(bool visible);
    bool IsShapedCursorVisible() const;
    void SetMsaaEnabled(bool enabled);
    bool IsMsaaEnabled() const;
    // The next drawn frame is written as a screenshot; no lock.
    virtual void RequestScreenshot() = 0;
    // True while the user drags nodes; the joint and gizmo updates read it. No lock.
    virtual void SetManipulating(bool manipulating) = 0;

private:
    std::atomic<bool> m_ShapedCursorVisible { true };
    std::atomic<bool> m_MsaaEnabled { true };
};

} // namespace velk::command
