#pragma once

#include "maths/Matrix4x4.h"
#include "maths/MatrixNxM.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/BaseNode.h"

#include <Eigen/Core>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velk::skeleton {
class Joint;
}

namespace velk::numik {

class Effector;
class Layer;
class Node3d;
class WorkerPool;

// The side a joint node is held on: the child bone of its joint keeps a side value (BendSide.h) of at least
// kBendSideMargin towards `normal`, so that a limb the scene bends one way is never solved bent the other way, nor
// straightened through to it. The normal is in the frame the joint's rotation is given in, its parent's.
struct BendSide {
    std::size_t node = 0;
    maths::Real3 normal;
};
// Held inside every step as a constraint on the step: a limb kept this far off straight (about 6 degrees) bends in
// the plane of its side when a target comes closer, rather than in whichever plane the last steps leave it.
constexpr double kBendSideMargin = 0.1;

// The whole solver state of one character: the joints it may move, the effectors that
// pull on them grouped in priority layers, the settings, the reference postures and the
// frame window of the multi-frame solve. One Solve is one prioritised damped
// least-squares step; the caller iterates.
class IKManager : public scene::BaseNode {
public:
    // The sorted effector list of one layer build has room for this many effectors.
    static constexpr int kMaxLayeredEffectors = 1000;
    using FramePose = std::map<std::string, maths::Matrix4x4>;
    using FrameJointMatrices = std::map<const skeleton::Joint*, maths::Matrix4x4>;
    using FrameLayerMatrices = std::map<int, maths::MatrixNxM>;

    explicit IKManager(const std::string& name);
    ~IKManager() override;
    IKManager(const IKManager&) = delete;
    IKManager& operator=(const IKManager&) = delete;

    // Set-up.
    void AddJoints(const std::vector<skeleton::Joint*>& joints);
    bool AddEffector(Effector* effector);
    bool RemoveEffector(Effector* effector);
    void BuildLayers();
    void RebuildLayers();
    // A layer's reach scales the step's damping and tolerances. BuildLayers measures it at whatever pose the layers are
    // built at (a drag's temporary effectors rebuild them at the dragged pose); a caller that wants each solve to
    // depend on the pose it starts from alone measures every effector's reach there, and has the layers take it before
    // each step. An effector not yet measured is measured when the layers take it.
    void MeasureReach();
    void ApplyReach();
    void Reset();
    void SetTopologicalRoot(scene::BaseNode* root);
    scene::BaseNode* GetTopologicalRoot() const { return m_TopologicalRoot; }
    void Refresh();
    // Every effector's joints from the skeleton as it stands (Effector::RefreshInfluences).
    void RefreshInfluences();

    // Settings.
    void SetIKMode(int mode);
    int GetIKMode() const { return m_Mode; }
    void SetMaxDamping(double damping) { m_MaxDamping = damping; }
    double GetMaxDamping() const { return m_MaxDamping; }
    void SetJointWeights(const float* weights);
    const std::vector<float>& GetJointWeights() const { return m_JointWeights; }

    // Reference postures.
    void SetRefPoseMode(int mode);
    int GetRefPoseMode() const { return m_RefPoseMode; }
    void SetRefPose(const std::vector<maths::Quaternion>& rotations);
    maths::MatrixNxM GetRefPose() const { return m_RefPose; }
    const maths::MatrixNxM& GetRefPoseDelta() const { return m_RefPoseDelta; }
    void ComputeRefPoseDelta(double gain);
    void SetSecondRefPose();
    const maths::MatrixNxM& GetSecondRefPose() const { return m_SecondRefPose; }
    const maths::MatrixNxM& GetSecondRefPoseDelta() const { return m_SecondRefPoseDelta; }
    void ComputeSecondRefPoseDelta(double gain);

    // Structure.
    const std::vector<Node3d*>& GetJoints() const { return m_Joints; }
    const std::vector<Effector*>& GetEffectors() const { return m_Effectors; }
    const std::vector<Layer*>& GetLayers() const { return m_Layers; }
    Layer* GetLayer(int index) const;
    // The enabled effectors that hold rows in the current layers, in list order.
    const std::vector<Effector*>& GetSolvedEffectors() const { return m_SolvedEffectors; }

    // Parameters and errors.
    int GetNbParameters() const { return m_NbParameters; }
    maths::MatrixNxM GetJointParameters() const;
    // The same values into `out`, reusing its storage.
    void ReadJointParameters(maths::MatrixNxM& out) const;
    void SetJointParameters(const maths::MatrixNxM& parameters);
    // Every joint node's parameters at full precision, and back: a pose to return to
    // exactly, which the float vectors above cannot promise.
    std::vector<double> SaveJointState() const;
    void RestoreJointState(const std::vector<double>& state);
    void GetErrors(double& positionError, double& orientationError);
    double ComputeError() const;

    // Solving.
    // One step, which keeps every joint on its bend side. False when the step is negligible: it turns no joint by more
    // than `tolerance` seen over the reach (GetReach) and moves none by more than `tolerance`, so that a solve may end
    // there; the step is taken either way.
    bool Solve(double tolerance, bool multiFrame);
    // Steps until a step is negligible (Solve), at most `maxSteps`; the steps taken. Every step is a continuous
    // function of the pose, the targets and the settings, so the pose a solve ends at is one too, as far as a
    // negligible step: reachable targets are reached to the tolerance, unreachable ones to their closest reachable
    // points. A pose that is not finite, or that moves a joint further than TranslationBound from its start, is no
    // solve: the start is kept instead.
    int SolveSteps(int maxSteps, double tolerance);
    void SetBendSides(std::vector<BendSide> sides) { m_BendSides = std::move(sides); }
    const std::vector<BendSide>& GetBendSides() const { return m_BendSides; }
    // The longest root path to a joint a position effector pulls, over every layer (0 without one): the scale of the
    // solve's damping and of its tolerances.
    double GetReach() const;
    // One step from the current pose: the prioritised layers, the sides and the reference pulls in one metric, the
    // same in both IK modes (the multi-core mode differs only in the threads a multi-frame solve takes).
    maths::MatrixNxM SolvePose(double tolerance);
    void MaskFrozenJoints(maths::MatrixNxM& J) const;
    // Runs task(0) .. task(taskCount - 1) and returns when all have finished. `taskWork`
    // estimates one task's cost in floating-point operations; a thread is woken only for
    // at least GetParallelWorkThreshold() of it, so small sections run on the calling
    // thread alone, larger ones on it and up to one worker per further processor, each
    // taking a contiguous run of tasks. Every task writes only its own slot, so the split
    // never changes a result. The workers are made on first use and kept until the
    // manager is destroyed. Not for use from inside a task.
    void RunParallel(int taskCount, double taskWork, const std::function<void(int)>& task);
    // Threads RunParallel uses for `taskCount` tasks of `taskWork` each.
    static int ParallelThreads(int taskCount, double taskWork);
    // The work one woken thread must at least get; returns the previous value. Tests set
    // 0 to send every section to the workers.
    static double SetParallelWorkThreshold(double work);
    static double GetParallelWorkThreshold();

    // Names.
    void ClearJointNames();
    void SetJointName(skeleton::Joint* joint, const std::string& uuid);
    std::string GetJointName(const skeleton::Joint* joint) const;
    skeleton::Joint* GetJointByName(const std::string& uuid) const;
    void ClearEffectorNames();
    void SetEffectorName(Effector* effector, const std::string& uuid);
    std::string GetEffectorName(Effector* effector) const;

    // Frame window and per-frame state of the multi-frame solve.
    void SetFrames(int firstFrame, int currentFrame, int frameCount);
    int GetFrameCount() const { return m_FrameCount; }
    int GetFirstFrame() const { return m_FirstFrame; }
    int GetCurrentFrame() const { return m_CurrentFrame; }
    void AllocateFrameTransforms(const std::vector<std::string>& uuids);
    void AllocateFrameJointTransforms(const std::vector<std::string>& uuids);
    void ResetFrameParameters();
    void AllocateFrameJacobiansAndTasks();
    void SetFramePoses(const std::vector<FramePose>& poses);
    void SetFrameParameters(int frame, const maths::MatrixNxM& parameters);
    maths::MatrixNxM GetFrameParameters(int frame) const;
    maths::MatrixNxM GetFrameStep(int frame) const;
    maths::MatrixNxM GetFrameRefPose(int frame) const;
    maths::Matrix4x4 GetFrameWorldMatrix(int frame, const skeleton::Joint* joint);
    maths::Matrix4x4 GetFrameLocalMatrix(int frame, const skeleton::Joint* joint);
    void GetFrameErrors(int frame, double& positionError, double& orientationError);
    // The frames whose solve has converged: a multi-frame step leaves each as it is (no step, its pose and matrices
    // kept), so that the later passes over a window cost what its unsettled frames cost, not the whole window again
    // for one frame that is still moving. Nothing is settled after SetFrames, ResetFrameParameters or
    // SetFramePoses; SetFrameParameters unsettles its frame.
    void SetSettledFrames(std::vector<bool> settled);
    bool IsFrameSettled(int frame) const
    {
        return frame >= 0 && static_cast<std::size_t>(frame) < m_SettledFrames.size() && m_SettledFrames[frame];
    }
    void SetFrameJointTransforms(
        int frame, const skeleton::Joint* joint, const maths::Matrix4x4& world, const maths::Matrix4x4& local);
    void SetFrameOutputTransforms(int frame, const std::string& uuid, const maths::Matrix4x4& world,
        const maths::Matrix4x4& local, const maths::Matrix4x4& parentWorld);
    const std::vector<FramePose>& GetFrameLocalTransforms() const { return m_FrameOutputLocal; }
    const std::vector<FramePose>& GetFrameWorldTransforms() const { return m_FrameOutputWorld; }
    const std::vector<FramePose>& GetFrameParentWorldTransforms() const { return m_FrameOutputParentWorld; }
    maths::MatrixNxM SolveFrames(double tolerance);
    // The step of one frame of the window, from its parameters, Jacobians and tasks.
    maths::MatrixNxM SolveFrameStepMultiCore(int frame);
    void ComputeFrameJacobiansAndTasks();
    static void ComputeFrameRange(int firstFrame, int endFrame, IKManager* manager);
    // [first, end) frame ranges of the worker threads for `frameCount` frames and
    // `threadCount` threads at most.
    static std::vector<std::pair<int, int>> FrameRanges(int frameCount, int threadCount);

private:
    class FrameCopy;
    class FrameRuns;

    // One frame's step on this manager's joints and effectors, from that frame's parameters, Jacobians and tasks
    // (which may belong to another manager).
    maths::MatrixNxM SolveFrameStep(
        const maths::MatrixNxM& parameters, const FrameLayerMatrices& jacobians, const FrameLayerMatrices& tasks);
    // Work of one frame's multi-core step, in the units of the parallel work threshold.
    double FrameStepWork() const;
    int UnsettledFrameCount() const;
    // Every frame's step into the frame steps, each run of frames on the solver `runs` gives it.
    void SolveFrameSteps(FrameRuns& runs);
    void ResetWeightSums();
    void ClearLayers();
    void ClearLayerRows();
    void UpdateAndWeightEffectors();
    // The step from the layers' Jacobians and tasks (or a frame's `jacobians` and `tasks`) at the current pose.
    maths::MatrixNxM SolveStep(const FrameLayerMatrices* jacobians, const FrameLayerMatrices* tasks);
    // Each held side as a row of the step's inequalities (SideHold.h), at the current pose.
    void CollectSideRows(std::vector<Eigen::VectorXd>& gradients, std::vector<double>& needs) const;
    // Whether a step turns a joint by more than `tolerance` over the reach or moves one by more than `tolerance`.
    bool Moves(const maths::MatrixNxM& step, double tolerance) const;
    // How far a solve may move a joint from its start: twice the longest root path to an effector's joint and the
    // farthest position target's distance from its joint, now.
    double TranslationBound() const;
    // Whether every parameter is finite and no joint moved further than `bound` from where `start` (SaveJointState's,
    // with the world positions `startPositions`) had it.
    bool WithinBound(const std::vector<maths::Real3>& startPositions, double bound) const;
    std::vector<maths::Real3> JointPositions() const;
    // A frame's (or the live layers') matrix of layer `level` into `out`: zeros of that shape when there is none.
    static void LayerMatrixOf(
        const FrameLayerMatrices& matrices, int level, unsigned rows, int cols, maths::MatrixNxM& out);
    void EnsureFrameStorage();
    // The layer Jacobians built by GetErrors serve the next step while nothing they were
    // built from has changed; the pose is compared bit for bit.
    void CollectJacobianInputs(std::vector<double>& out) const;
    bool JacobiansStillCurrent();
    bool ValidFrame(int frame) const { return frame >= 0 && frame < m_FrameCount; }
    void SetPoseAndRefresh(const maths::MatrixNxM& parameters);

    std::vector<Node3d*> m_Joints;
    std::vector<BendSide> m_BendSides;
    int m_NbParameters = 0;
    std::vector<float> m_JointWeights;
    std::vector<Effector*> m_Effectors;
    std::vector<Effector*> m_SolvedEffectors;
    std::vector<Layer*> m_Layers;
    std::map<int, Layer*> m_LayerMap;
    // Root path length of each position effector's joint, as MeasureReach found it.
    std::map<std::pair<const Effector*, const skeleton::Joint*>, double> m_EffectorReach;
    scene::BaseNode* m_TopologicalRoot = nullptr;
    int m_Mode = 0;
    double m_MaxDamping = 10.0;
    int m_RefPoseMode = 0;
    maths::MatrixNxM m_RefPose;
    maths::MatrixNxM m_RefPoseDelta;
    maths::MatrixNxM m_SecondRefPose;
    maths::MatrixNxM m_SecondRefPoseDelta;

    int m_FrameCount = 1;
    int m_FirstFrame = 0;
    int m_CurrentFrame = 0;
    std::map<const skeleton::Joint*, std::string> m_JointToName;
    std::map<std::string, skeleton::Joint*> m_NameToJoint;
    std::map<Effector*, std::string> m_EffectorNames;
    std::vector<maths::MatrixNxM> m_FrameParameters;
    std::vector<maths::MatrixNxM> m_FrameSteps;
    std::vector<bool> m_SettledFrames;
    std::vector<FrameJointMatrices> m_FrameWorld;
    std::vector<FrameJointMatrices> m_FrameLocal;
    std::vector<FramePose> m_FrameOutputWorld;
    std::vector<FramePose> m_FrameOutputLocal;
    std::vector<FramePose> m_FrameOutputParentWorld;
    std::vector<FrameLayerMatrices> m_FrameJacobians;
    std::vector<FrameLayerMatrices> m_FrameTasks;
    std::unique_ptr<WorkerPool> m_Workers;
    // Parallel sections run on the calling thread alone: set on the copies that solve
    // frames beside this manager, and on it while they do.
    bool m_SectionsInline = false;
    int m_LayerBuilds = 0;
    int m_JacobianLayerBuild = -1;
    std::vector<double> m_JacobianInputs;
    std::vector<double> m_InputsScratch;
};

} // namespace velk::numik
