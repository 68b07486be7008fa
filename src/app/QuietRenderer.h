#pragma once

#include "command/RendererFacade.h"

namespace velk::app {

// The renderer the application runs on until it draws: it keeps nothing and draws nothing, but its update step
// does what every renderer's must, so the scene behaves as it will with a real one: it reads each IK manager's
// output (which runs the frame's solve) and takes down the graph's changed flag. Pickers find nothing.
class QuietRenderer : public command::RendererFacade {
public:
    void AddPendings(const std::vector<std::string>&) override { }
    void RemoveResource(const std::string&) override { }
    void RemoveResources(const std::vector<std::string>&) override { }
    void ClearScene(bool) override { }

    void Init(int, int) override { }
    void Render() override { }
    void Cleanup() override { }
    void ResizeView(int) override { }

    void UpdateRenderer() override;
    void UpdateNumIKManagers() override;

    void SetAnimationPlaying(bool) override { }
    void SetCameraUid(const std::string&) override { }
    void SetCaptureRequest(int) override { }

    void AddStroke3D(const std::string&, const std::string&) override { }
    int ClearStrokes3D(const std::string&) override { return 0; }

    void SetSelectionRectangle(const std::vector<maths::Real3>&) override { }
    void HideSelectionRectangle() override { }
    void GetManipulationMode(double, double, int& translation, int& rotation, int& scale) override;
    bool IsGizmoHovered() override { return false; }

    double FitDisplaySizesToScene() override { return 0.0; }
    void FrameKeys() override { }

    void SetBackgroundColor(const scene::Color&) override { }
    void SetBackgroundColorA(const scene::Color&) override { }
    void SetBackgroundColorB(const scene::Color&) override { }

    void Trigger1() override { }
    void Trigger2() override { }
    void Trigger3() override { }
    void Trigger4() override { }

    std::string GetDisplaySettingsSummary() override { return std::string(); }
    void FrameJoints(const std::string&) override { }
    PickedKey Pick(double, double, int, double) override { return PickedKey(); }
    std::vector<PickedKey> SelectKeysInRect(double, double, double, double, bool) override { return {}; }
    void RequestGhostsUpdate() override { }
    void SetSketching(bool) override { }
    void RequestScreenshot() override { }
    void SetManipulating(bool) override { }
};

} // namespace velk::app
