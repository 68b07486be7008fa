#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "numik/IKManager.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/DefaultTime.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGJoint.h"

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// The node that owns one IK manager and drives it. Its ForceUpdate output is always dirty, so every read
// evaluates the node, and evaluating it runs the solve; after a solve that stepped, the controlled joint
// nodes take the solved values back into their inputs.
class SGNumIKManager : public SGBaseNode {
public:
    // Takes ownership; the node is named after the manager.
    explicit SGNumIKManager(numik::IKManager* manager);
    // Effector nodes forget the manager before it is freed.
    ~SGNumIKManager() override;

    void OnInputConnected(SGBaseAttribute* attribute) override;
    // A controlled joint node that goes away is no longer written back.
    void OnInputDisconnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override;
    bool Process() override;
    bool PostProcess() override;
    std::string GetName() override;

    numik::IKManager* GetIKManager() const { return m_Manager.get(); }
    const std::vector<SGJoint*>& GetControlledJoints() const { return m_ControlledJoints; }
    // Iterations of the last per-frame solve.
    int GetIterationCount() const { return m_Iterations; }
    // Frames of the window that had converged when the last multi-frame solve ended its passes.
    int GetSolvedFrameCount() const { return m_SolvedFrames; }

    // After a scene is opened or merged and after undo and redo.
    void Reset();
    void SetSecondRefPoseFromJoints();

    // The solver's per-frame storage and frame window (used by the multi-frame solve).
    void AllocMem();
    void SetFrameWindow(int firstFrame, int frameCount);
    void BeginCurveEditMode() { m_CurveEditMode = true; }
    void EndCurveEditMode() { m_CurveEditMode = false; }
    bool IsInCurveEditMode() const { return m_CurveEditMode; }

    // The position tolerance of the next per-frame solve for these settings: the relative tolerance (an angle
    // in degrees) seen at the distance of the nearest effector's joint from the camera.
    static double PositionTolerance(double relativeToleranceDegrees, double nearestDistance);

    // Which effectors' joints set the distance of a solve's position tolerance: the per-frame solve counts the
    // position and orientation effectors, the multi-frame solve every effector.
    enum class ToleranceEffectors { PositionAndOrientation, All };
    // The distance from the camera to the nearest joint of a counted effector; 100000 when there is none.
    static double NearestEffectorDistance(
        const std::vector<numik::Effector*>& effectors, const maths::Real3& cameraPosition, ToleranceEffectors counted);

private:
    // Convergence values the per-frame solve carries from one solve to the next while the frame stays, so that a
    // drag goes on from where the last solve stopped; a new frame starts them afresh.
    struct LoopState {
        double lastPositionError = DBL_MAX;
        float referenceDistance = 1.0f;
        float previousReferenceDistance = 0.0f;
        // Summed position and orientation error over the frames after the last multi-frame solve.
        double summedFrameError = 0.0;
        bool summedFrameErrorKnown = false;
    };

    // At a frame other than the last solve's: every controlled joint back to its start, driven ones to their
    // sources, and the loop values afresh, so that the pose at a frame never depends on the frames before.
    void StartFrame();
    // Everything a per-frame solve reads besides the joints: two solves with the same values and joints that
    // still hold the first one's result would find the same pose. The effectors apart: a change of theirs is
    // the user's own move of a target, a change of the rest (camera, settings) is not.
    struct SolveInputs {
        std::vector<double> settings;
        std::vector<double> effectors;
    };
    SolveInputs ReadSolveInputs(const std::vector<numik::Effector*>& effectors, double frame);
    // Where the last solve of the user's own change (a new frame, joints or targets set) started from.
    struct SolveStart {
        std::vector<SGJoint::SolveStart> joints;
        LoopState loop;
    };
    // Taken from joints that do not hold a solve's values, it is also the frame's own start.
    void TakeSolveStart(bool frameStart, const SolveInputs& inputs);
    // Back to that start, when it is known for the joints controlled now; false when it is not.
    bool ResumeSolveStart(const SolveInputs& inputs);
    // Whether the joints hold again what the frame's first solve reached with these inputs (an undo of a drag
    // gives it back), which then needs no solve and is the start of the next camera's solve again.
    bool BackAtFramePose(const SolveInputs& inputs);

    bool SolveCurrentFrame();
    // The iteration loop from the given errors, which it updates; true when it ran out of
    // steps short of the targets while their errors still moved.
    bool Iterate(double tolerance, double& positionError, double& orientationError);
    // A solve's set-up when the errors moved: the joint weights to the solver, and the position tolerance,
    // `angleDegrees` seen at the distance of the nearest counted effector's joint.
    double SetUpSolve(const std::vector<numik::Effector*>& effectors, const maths::Real3& cameraPosition,
        ToleranceEffectors counted, double angleDegrees);
    // The timeline values, false (with a message) when the snapping step cannot divide a frame range.
    bool ReadTimeWindow(DefaultTimeValues& values);

    std::unique_ptr<numik::IKManager> m_Manager;
    int m_MaxIterations = 25;
    double m_MaxDamping = 18.0;
    double m_RelTransTolerance = 0.01;
    std::vector<SGJoint*> m_ControlledJoints;
    int m_Iterations = 0;
    int m_SolvedFrames = 0;
    int m_PFIKMode = 0;
    int m_GhostVisualisation = 1;
    bool m_CurveEditMode = false;
    int m_AllocatedFrameCount = 0;
    int m_AllocatedEffectorCount = 0;
    bool m_SecondRefPoseSet = false;
    bool m_SnappingReported = false;
    // The last evaluation was asked by code that a long operation holds back, and did nothing.
    bool m_HeldBack = false;
    LoopState m_Loop;
    // The frame of the last per-frame solve, and what that solve read.
    bool m_FrameKnown = false;
    double m_Frame = 0.0;
    SolveInputs m_LastSolveInputs;
    bool m_SolveStartKnown = false;
    bool m_SolveStartIsFrameStart = false;
    SolveStart m_SolveStart;
    bool m_FrameStartKnown = false;
    SolveStart m_FrameStart;
    SolveInputs m_FrameStartInputs;

    SGAttribute<std::string>* m_TopologicalRootIn = nullptr;
    SGAttribute<maths::Real3>* m_CameraPosIn = nullptr;
    SGAttribute<scene::NumIKMode>* m_NumIKModeIn = nullptr;
    SGAttribute<scene::PFIKMode>* m_PFIKModeIn = nullptr;
    SGAttribute<int>* m_PFIKGhostVisIn = nullptr;
    SGAttribute<scene::RefPoseMode>* m_RefPoseModeIn = nullptr;
    SGAttribute<std::vector<maths::Quaternion>>* m_RefPoseIn = nullptr;
    SGAttribute<int>* m_MaxItersIn = nullptr;
    SGAttribute<double>* m_MaxDampingIn = nullptr;
    SGAttribute<double>* m_RelTransToleranceIn = nullptr;
    SGAttribute<bool>* m_ForceUpdateOut = nullptr;

    // Curve editing.
    // The multi-frame solve over the frame window, run by Process in PFIK mode 1. Targets and starting poses
    // come from the installed curve-edit provider.
    bool SolvePFIK();
};

} // namespace velk::scenegraph
