#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "numik/IKManager.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/DefaultTime.h"
#include "scenegraph/LongOperations.h"
#include "scenegraph/MultiFramePasses.h"
#include "scenegraph/NumIKSolveState.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGJoint.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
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
    // Per-frame solves run since the node was made; an evaluation that keeps the last pose counts none.
    long long GetFrameSolveCount() const { return m_FrameSolves; }
    // Frames of the window at rest when the last multi-frame solve ended its passes.
    int GetSolvedFrameCount() const { return m_SolvedFrames; }
    // How the last multi-frame solve ended its passes; none when it ran none. A cancelled one left the joints and
    // the memory of the solve before it as they were, and its frames' results are not to be used.
    std::optional<MultiFramePasses::End> GetMultiFrameEnd() const { return m_MultiFrameEnd; }

    // While it lives, every controlled joint shows the frame's start pose, the one a solve at the frame starts
    // from whatever was solved or shown before: its start value, or its source's value where it is driven. What
    // the joints held comes back to the bit as it ends.
    class FrameStartPose {
    public:
        explicit FrameStartPose(const SGNumIKManager& manager);
        ~FrameStartPose();
        FrameStartPose(const FrameStartPose&) = delete;
        FrameStartPose& operator=(const FrameStartPose&) = delete;

    private:
        std::vector<std::pair<SGJoint*, SGJoint::Shown>> m_Shown;
    };

    // After a scene is opened or merged and after undo and redo.
    void Reset();
    // A drag of joints by the solver effectors it hung on them is released: the pose it left is kept in the joints
    // those effectors moved, and in the joints of every other effector sharing a joint with them, which moved with
    // them. The frame's solve then starts from it, without the drag's effectors, and gives the pose released.
    void KeepDraggedPose(const std::vector<const numik::Effector*>& dragged);
    // A hand edit of one joint is coming: the pose shown is kept, as a released drag keeps it, in the joints the
    // effectors moving this one move, and those of every effector sharing a joint with them, so that the frame's
    // solve starts where the view stands and the edit changes only what it writes. Nothing when no effector moves
    // the joint.
    void KeepPoseMovedWith(const SGJoint& joint);
    void SetSecondRefPoseFromJoints();

    // The solver's per-frame storage and frame window (used by the multi-frame solve).
    void AllocMem();
    void SetFrameWindow(int firstFrame, int frameCount);
    void BeginCurveEditMode() { m_CurveEditMode = true; }
    void EndCurveEditMode() { m_CurveEditMode = false; }
    bool IsInCurveEditMode() const { return m_CurveEditMode; }

    // The position tolerance of a solve: the relative tolerance (an angle in degrees) seen over the reach of the
    // character's effectors (over a metre without one), whatever the view. A solve ends at the first step that turns no
    // joint by more than that angle.
    static double PositionTolerance(double relativeToleranceDegrees, double reach);

private:
    // What the multi-frame solve remembers from one solve to the next: the summed error of its frames.
    struct MultiFrameMemory {
        std::optional<double> summedFrameError;
    };

    SolveInputs ReadSolveInputs(const std::vector<numik::Effector*>& effectors, double frame) const;
    // Every node this one names by reference (the joints it controls, its effectors, its root): all the solve reads
    // of the graph is among their inputs and this node's own.
    std::vector<SGBaseNode*> ReadNodes() const;
    // This node and those, each with its input revision.
    std::vector<NodeRevision> ReadRevisions() const;
    // The side each controlled joint with a preferred bend is held on, in its anatomical parameters.
    std::vector<numik::BendSide> ReadBendSides() const;
    // Whether the effector's solve turns or moves the controlled joint of index `joint`.
    static bool Moves(const numik::Effector& effector, std::size_t joint);
    // The pose kept in the joints the `counted` effectors (by index in the manager's list) move, taking in every
    // effector that shares a joint with them.
    void KeepPoseMovedBy(std::vector<bool> counted);
    // Whether every controlled joint still holds the last solve's write-back.
    bool JointsHoldLastSolve() const;
    // Where the skeleton stands in the world: its root joint's parent's world transform (RigFrame).
    maths::Matrix4x4 RigPlacement() const;
    // Every joint back to the frame's start, and the reach that scales the damping and the second reference pose
    // taken there.
    void RestartFromFrameStart();

    bool SolveCurrentFrame();
    // The joint weights to the solver: only the joints an effector pulls are pulled to a reference posture.
    void SetUpJointWeights(const std::vector<SolveSettings::Joint>& joints);
    // The timeline values, false (with a message) when the snapping step cannot divide a frame range.
    bool ReadTimeWindow(DefaultTimeValues& values);

    std::unique_ptr<numik::IKManager> m_Manager;
    int m_MaxIterations = 25;
    double m_MaxDamping = 18.0;
    double m_RelTransTolerance = 0.01;
    std::vector<SGJoint*> m_ControlledJoints;
    int m_Iterations = 0;
    long long m_FrameSolves = 0;
    int m_SolvedFrames = 0;
    std::optional<MultiFramePasses::End> m_MultiFrameEnd;
    int m_PFIKMode = 0;
    int m_GhostVisualisation = 1;
    bool m_CurveEditMode = false;
    int m_AllocatedFrameCount = 0;
    int m_AllocatedEffectorCount = 0;
    bool m_SecondRefPoseSet = false;
    bool m_SnappingReported = false;
    // This evaluation was asked by code that a long operation holds back: it solves nothing. Read by the
    // evaluation's own Process alone, before the solve lets any event run.
    bool m_HeldBack = false;
    // From this evaluation's UpdateInternals to its PostProcess: the solve's writes into the joints go ahead when it
    // answers a query.
    std::optional<LongOperations::SolveForQuery> m_SolvingForQuery;
    FrameSolveState m_State;
    MultiFrameMemory m_MultiFrame;
    // The joints are to take the solve's values: set by the solve that ran, taken by its own PostProcess, so that
    // an evaluation nested in the solve's progress report cannot cancel it.
    bool m_WriteBackDue = false;

    SGAttribute<std::string>* m_TopologicalRootIn = nullptr;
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
