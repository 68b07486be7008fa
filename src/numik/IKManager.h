#pragma once

#include "maths/Matrix4x4.h"
#include "maths/MatrixNxM.h"
#include "maths/Quaternion.h"
#include "scene/BaseNode.h"

#include <array>
#include <atomic>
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

// The side a joint node is held on: its first `count` parameters (its bend, in its anatomical type's terms) keep a
// component along `normal` of at least kBendSideMargin, so that a limb the scene bends one way is never solved
// bent the other way, nor straightened through to it.
struct BendSide {
    std::size_t node = 0;
    int count = 0;
    std::array<double, 3> normal {};
};
constexpr double kBendSideMargin = 0.01;

// The whole solver state of one character: the joints it may move, the effectors that
// pull on them grouped in priority layers, the settings, the reference postures and the
// frame window of the multi-frame solve. One Solve is one prioritised damped
// least-squares step; the caller iterates.
class IKManager : public scene::BaseNode {
public:
    // The sorted effector list of one layer build has room for this many effectors.
    static constexpr int kMaxLayeredEffectors = 1000;
    static constexpr int kDampingCandidates = 10;
    // Trial poses a frame's step may spend on step-outs of a stall (CutDirectionEscape),
    // per layer: twice what the layer's damping candidates set at most. Unbounded, a step
    // tries every weak or cut direction of a layer at twelve lengths and signs, up to
    // twelve poses per row of the layer, and a stall the frame cannot leave is tried again
    // at every pass of a multi-frame solve, which goes on while any frame still moves.
    static constexpr int kFrameStepOutTrialsPerLayer = 2 * kDampingCandidates;

    // Trial poses set by the multi-core steps, by purpose. Frame copies count into the
    // manager they were copied from.
    struct TrialCounts {
        long long candidates = 0;
        long long stepOuts = 0;
        // The most step-out trial poses one step (of one frame, or of the single pose) set.
        long long mostStepOutsInAStep = 0;
    };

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
    // A layer's reach scales its damping search. BuildLayers measures it at whatever pose the layers are built at
    // (a drag's temporary effectors rebuild them at the dragged pose); a caller that wants each solve to depend on
    // the pose it starts from alone measures every effector's reach there, and has the layers take it before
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
    // A second try at a solve the manager node's loop ended short of its targets while
    // the error still fell: the multi-core steps also step out of a creep along weak
    // singular directions (off by default, so that a first try is the plain solve).
    void SetStepOutOfCreep(bool on) { m_StepOutOfCreep = on; }
    bool GetStepOutOfCreep() const { return m_StepOutOfCreep; }
    // Step-out trial poses one frame's step of the multi-frame solve may spend, per layer:
    // kFrameStepOutTrialsPerLayer unless set; 0 turns the step-outs off there, a negative
    // value leaves them unbounded. The single-pose solve is never bounded.
    void SetFrameStepOutTrialsPerLayer(int trials) { m_FrameStepOutTrials = trials; }
    int GetFrameStepOutTrialsPerLayer() const { return m_FrameStepOutTrials; }
    // Whether the single-pose multi-core step may step out of a stall at all (on by default); off, for a
    // benchmark to weigh what the step-outs buy.
    void SetPoseStepOuts(bool on) { m_PoseStepOuts = on; }
    bool GetPoseStepOuts() const { return m_PoseStepOuts; }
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
    // The error of the effectors in the layers before `level` (higher priority).
    double ComputeErrorAbove(int level) const;
    // The error of every effector at the current pose, filling `work` with the next
    // layer's task; with `split`, also the position and the orientation errors apart.
    double ComputeCandidateError(maths::MatrixNxM& work, Layer* nextLayer, double* split = nullptr);

    // Counts since construction or the last reset; safe to read while nothing solves.
    TrialCounts GetTrialCounts() const;
    void ResetTrialCounts();
    // Called by the damping search and the steps, also from the threads that solve frames.
    void CountTrials(int candidates, int stepOuts);
    void CountStepOutsOfAStep(int stepOuts);

    // Solving.
    // One step; every joint then kept on its bend side.
    void Solve(double tolerance, bool multiFrame);
    void SetBendSides(std::vector<BendSide> sides) { m_BendSides = std::move(sides); }
    const std::vector<BendSide>& GetBendSides() const { return m_BendSides; }
    // Brings every joint back onto its side; true when one was off it.
    bool HoldBendSides();
    // The same on a parameter vector of every joint node, as a frame's.
    void HoldBendSides(maths::MatrixNxM& parameters) const;
    maths::MatrixNxM SolvePose(double tolerance);
    maths::MatrixNxM SolveStepSerial(maths::MatrixNxM& P, maths::MatrixNxM& dq);
    maths::MatrixNxM SolveStepMultiCore(maths::MatrixNxM& P, maths::MatrixNxM& dq, double tolerance);
    void MaskFrozenJoints(maths::MatrixNxM& J) const;
    // Gains the multi-core step tries for the first reference pull: a fixed series, so that a pose is the same
    // on every machine whatever its processor count.
    static constexpr int kReferenceGainCandidates = 8;
    static std::vector<double> ReferenceGainCandidates();
    // The same for a frame's step of the multi-frame solve, over its own range (0.05 to 1).
    static std::vector<double> FrameReferenceGainCandidates();
    void ApplyJointWeights(maths::MatrixNxM& step) const;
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
    maths::MatrixNxM SolveFrameStepMultiCore(int frame, maths::MatrixNxM& P, maths::MatrixNxM& dq, double tolerance);
    void ComputeFrameJacobiansAndTasks();
    static void ComputeFrameRange(int firstFrame, int endFrame, IKManager* manager);
    // [first, end) frame ranges of the worker threads for `frameCount` frames and
    // `threadCount` threads at most.
    static std::vector<std::pair<int, int>> FrameRanges(int frameCount, int threadCount);

private:
    class FrameCopy;
    class FrameRuns;

    // One frame's multi-core step on this manager's joints and effectors, from that
    // frame's parameters, Jacobians and tasks (which may belong to another manager).
    maths::MatrixNxM SolveFrameStep(const maths::MatrixNxM& parameters, const FrameLayerMatrices& jacobians,
        const FrameLayerMatrices& tasks, maths::MatrixNxM& P, maths::MatrixNxM& dq, double tolerance);
    // Work of one frame's multi-core step, in the units of the parallel work threshold.
    double FrameStepWork() const;
    int UnsettledFrameCount() const;
    // Every frame's step into the frame steps, each run of frames on the solver `runs` gives it.
    void SolveFrameSteps(FrameRuns& runs, double tolerance);
    void ResetWeightSums();
    void ClearLayers();
    void ClearLayerRows();
    void UpdateAndWeightEffectors();
    void ApplyReferenceTerms(const maths::MatrixNxM& q0, maths::MatrixNxM& P, maths::MatrixNxM& dq, double firstGain);
    double SearchReferenceGain(
        const maths::MatrixNxM& q0, const maths::MatrixNxM& P, const maths::MatrixNxM& dq, double tolerance);
    void EnsureFrameStorage();
    // The layer Jacobians built by GetErrors serve the next step while nothing they were
    // built from has changed; the pose is compared bit for bit.
    void CollectJacobianInputs(std::vector<double>& out) const;
    bool JacobiansStillCurrent();
    bool ValidFrame(int frame) const { return frame >= 0 && frame < m_FrameCount; }
    void SetPoseAndRefresh(const maths::MatrixNxM& parameters);
    // A trial pose whose reference pull is computed again before it is read: the joints and their world matrices,
    // without the pull that Refresh computes too.
    void SetTrialPose(const maths::MatrixNxM& parameters);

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
    bool m_StepOutOfCreep = false;
    int m_FrameStepOutTrials = kFrameStepOutTrialsPerLayer;
    bool m_PoseStepOuts = true;
    std::atomic<long long> m_CandidateTrials { 0 };
    std::atomic<long long> m_StepOutTrials { 0 };
    std::atomic<long long> m_MostStepOutTrials { 0 };
    // Where CountTrials counts: this manager, or the one a frame copy was made from.
    IKManager* m_CountInto = this;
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

// One damping candidate's work, handed to a worker.
struct threaddata {
    double dampingBound = 0.0;
    const bool* transposed = nullptr;
    const maths::MatrixNxM* sharedU = nullptr;
    const maths::MatrixNxM* sharedS = nullptr;
    const maths::MatrixNxM* sharedV = nullptr;
    // The candidate's own singular values, damped; U and V are the shared ones.
    maths::MatrixNxM* S = nullptr;
    const maths::MatrixNxM* task = nullptr;
    maths::MatrixNxM* pseudoInverse = nullptr;
    maths::MatrixNxM* step = nullptr;
    const double* smallest = nullptr;
};

void ComputeCandidate(threaddata* data);

// A damping search's way out of a stall on a direction its truncation cut off. Near a
// singular pose (a stretched arm) the singular value that would bend the chain falls
// under the cut, no candidate moves along it, and the error stays where it is.
struct CutDirectionEscape {
    // In: the null-space projector of the higher layers, which the escape step keeps to.
    const maths::MatrixNxM* projector = nullptr;
    // In: the error at q0 + dq, before the layer's step. Out: the error the layer's
    // step leaves, escape included.
    double error = 0.0;
    // Out: empty, or the step along a cut direction to add to the layer's step.
    maths::MatrixNxM step;
    // In: whether a step that creeps is stepped out of too (IKManager::SetStepOutOfCreep).
    bool leaveCreep = false;
    // The layers searched so far in this step: the index of the next one.
    int layersSearched = 0;
    // In/out: the trial poses the step-outs may still set; negative: no bound.
    int trialsLeft = -1;
    // Out: the trial poses the step-outs have set in this step.
    int trialsSpent = 0;
    // In: per parameter, whether some layer's Jacobian reaches it. A step-out moves no other: a joint that no
    // effector depends on has nothing to gain from one and would be carried along for nothing.
    std::vector<bool> reached;
};

// Marks in `reached` (sized to J's columns) every parameter whose column of J is not all zero.
void MarkReachedParameters(const maths::MatrixNxM& J, std::vector<bool>& reached);

// Chooses one layer's damping among ten candidates by the error each leaves. With
// `escape`, a solve that would end short of its targets is stepped out of its stall, and
// nothing else changes: where the best candidate would leave this layer and the ones above
// above the tolerance and lower their error by less than a hundredth of it (where the
// manager node stops iterating) while a direction was cut off, the chosen step is
// lengthened along that direction when that lowers the error; where the last layer's
// chosen step would make the manager node stop short of its targets, the same is tried
// along the weak directions (a kept singular value under a fifth of the largest); with
// `leaveCreep`, also where the chosen step lowers the error by less than a tenth. A step
// below the first layer is never bought with the error of the layers above.
void SearchDamping(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector, IKManager* manager, const maths::MatrixNxM& dq,
    double tolerance, Layer* nextLayer, CutDirectionEscape* escape = nullptr);

} // namespace velk::numik
