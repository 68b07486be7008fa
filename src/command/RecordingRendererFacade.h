#pragma once

#include "command/RendererFacade.h"
#include "scene/Polyline.h"

#include <mutex>
#include <string>
#include <vector>

namespace velk::command {

// The renderer stand-in: it draws nothing and writes one line per call, "Name(arguments)", so that tests and
// headless runs can see what the command layer asked of the renderer. Calls arrive from the GUI and the
// render thread; the record has its own lock.
class RecordingRendererFacade : public RendererFacade {
public:
    void AddPendings(const std::vector<std::string>& uuids) override;
    void RemoveResource(const std::string& uuid) override;
    void RemoveResources(const std::vector<std::string>& uuids) override;
    void ClearScene(bool final) override;
    void Init(int width, int height) override;
    void Render() override;
    void Cleanup() override;
    void ResizeView(int panelHeight) override;
    void UpdateRenderer() override;
    void UpdateNumIKManagers() override;
    bool IsLockedByThisThread() const override { return false; }
    void SetAnimationPlaying(bool playing) override;
    void SetCameraUid(const std::string& uuid) override;
    void SetCaptureRequest(int frame) override;
    void AddStroke3D(const std::string& annotationUuid, const std::string& strokeName) override;
    int ClearStrokes3D(const std::string& annotationUuid) override;
    void SetSelectionRectangle(const std::vector<maths::Real3>& corners) override;
    void HideSelectionRectangle() override;
    void GetManipulationMode(double mouseX, double mouseY, int& translation, int& rotation, int& scale) override;
    bool IsGizmoHovered() override;
    double FitDisplaySizesToScene() override;
    void FrameKeys() override;
    void SetBackgroundColor(const scene::Color& color) override;
    void SetBackgroundColorA(const scene::Color& color) override;
    void SetBackgroundColorB(const scene::Color& color) override;
    void Trigger1() override;
    void Trigger2() override;
    void Trigger3() override;
    void Trigger4() override;
    std::string GetDisplaySettingsSummary() override;

    // Nodes, skeletons, cameras, transforms, joint properties and the reference pose.

    // Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.
    void FrameJoints(const std::string& cameraUuid) override;

    // Deletion, postures, copy and paste, poses, trails and dragging.

    // Animation layers, keys and the curve view.
    // Each records its call and answers what the test set last: a miss and no key until then.
    PickedKey Pick(double x, double y, int nodeType, double tolerance) override;
    std::vector<PickedKey> SelectKeysInRect(
        double left, double top, double right, double bottom, bool dragging) override;
    void SetPickAnswer(const PickedKey& answer);
    void SetKeysInRectAnswer(const std::vector<PickedKey>& answer);

private:
    PickedKey m_PickAnswer;
    std::vector<PickedKey> m_KeysInRectAnswer;

public:
    // Scene settings and lights.
    void RequestGhostsUpdate() override;

    // Scene files.

    std::vector<std::string> Calls() const;
    // The calls whose line starts with `name` followed by "(".
    std::vector<std::string> CallsTo(const std::string& name) const;
    void ClearCalls();

protected:
    void Record(const std::string& line);

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Calls;

public:
    // Sketching.
    void SetSketching(bool sketching) override;
    bool IsSketching() const;
    // The copy of the display polyline taken by the last update step while sketching.
    scene::Polyline SketchPolyline() const;

protected:
    // The update step's part for the sketch, under the scene mutex.
    void CopySketchPolyline();

private:
    bool m_Sketching = false;
    scene::Polyline m_SketchPolyline;

public:
    // Picking, tool modes, undo and redo, camera navigation.
    void RequestScreenshot() override;
    void SetManipulating(bool manipulating) override;
    bool IsManipulating() const;
    bool IsScreenshotRequested() const;
    // The gizmo handle codes GetManipulationMode answers, 7 (none) until a test sets them, and whether a gizmo
    // counts as hovered (false until set).
    void SetGizmoAnswer(int translation, int rotation, int scale = 7);
    void SetGizmoHovered(bool hovered);

protected:
    // Outside the curve view: the node of that type whose world position, projected with the default camera,
    // lies nearest the point within the tolerance. The caller holds the scene mutex.
    PickedKey PickByProjection(double x, double y, int nodeType, double tolerance) const;

private:
    bool m_Manipulating = false;
    bool m_ScreenshotRequested = false;
    int m_GizmoTranslation = 7;
    int m_GizmoRotation = 7;
    int m_GizmoScale = 7;
    bool m_GizmoHovered = false;
};

} // namespace velk::command
