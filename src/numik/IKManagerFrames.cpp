/*
 * Solves a window of frames together, one step per call. Each frame has its own parameters, step,
 * joint matrices, Jacobians and tasks, in lists indexed from 0 at the window's start. SetFrames
 * sets the window, SetFramePoses or SetFrameParameters fills in the poses, and SolveFrames poses
 * the frames to publish their matrices, builds the Jacobians from those, solves, and poses the
 * frames again to publish the outcome. Frames marked settled are passed over. Posing moves the
 * manager's own skeleton, so SolveFrames puts its pose back before returning.
 */
#include "numik/IKManager.h"
#include "numik/IKManagerFrameCopy.h"

#include "numik/AnatomicalAccess.h"
#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/WorkerPool.h"

#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velk::numik {

namespace {

constexpr const char* kSource = "VELKNumIK/IKManager";

// A matrix that already fits is returned with its contents; any other is replaced and its contents
// are lost. This is how a frame's matrices follow a layer whose row count has changed.
maths::MatrixNxM& FrameMatrix(IKManager::FrameLayerMatrices& matrices, int level, unsigned rows, int cols)
{
    auto it = matrices.find(level);
    if (it == matrices.end() || it->second.GetRows() != rows || it->second.GetCols() != cols) {
        return matrices[level] = maths::MatrixNxM(rows, cols);
    }
    return it->second;
}

maths::Matrix4x4 ParentWorldMatrix(const skeleton::Joint* joint)
{
    // dynamic_cast turns a null parent into null, so a joint without a parent gets the identity.
    const scene::BaseNode* parent = anatomy::AsNode(joint)->GetParent();
    if (const auto* transform = dynamic_cast<const scene::Transform*>(parent)) {
        return transform->GetWorldMatrix();
    }
    return maths::Matrix4x4::Identity;
}

} // namespace

// The per-frame lists keep their old length until EnsureFrameStorage next runs; only the window's
// numbers and the settled flags change here. A frameCount of -3 becomes 0, and a currentFrame of
// 12 in a window of 10 becomes 9.
void IKManager::SetFrames(int firstFrame, int currentFrame, int frameCount)
{
    m_FirstFrame = firstFrame;
    m_FrameCount = std::max(frameCount, 0);
    m_SettledFrames.clear();
    // The current frame indexes the per-frame lists, so it stays inside the window.
    m_CurrentFrame = std::clamp(currentFrame, 0, std::max(m_FrameCount - 1, 0));
}

void IKManager::AllocateFrameTransforms(const std::vector<std::string>& uuids)
{
    FramePose identities;
    for (const std::string& uuid : uuids) {
        identities[uuid] = maths::Matrix4x4::Identity;
    }
    m_FrameOutputWorld.assign(m_FrameCount, identities);
    m_FrameOutputLocal.assign(m_FrameCount, identities);
    m_FrameOutputParentWorld.assign(m_FrameCount, identities);
    common::PrintMessage(3, "Made PFIK Transforms for %d frames\n", m_FrameCount);
}

void IKManager::AllocateFrameJointTransforms(const std::vector<std::string>& uuids)
{
    FrameJointMatrices matrices;
    for (const std::string& uuid : uuids) {
        // Names that match no joint are left out. SetFrameJointTransforms adds a joint's entry
        // when it is first written.
        if (skeleton::Joint* joint = GetJointByName(uuid)) {
            matrices[joint] = maths::Matrix4x4::Identity;
        }
    }
    m_FrameWorld.assign(m_FrameCount, matrices);
    m_FrameLocal.assign(m_FrameCount, matrices);
    common::PrintMessage(3, "Made PFIK GT LT transforms\n");
}

void IKManager::ResetFrameParameters()
{
    const maths::MatrixNxM zero(static_cast<unsigned>(m_NbParameters), 1);
    m_FrameParameters.assign(m_FrameCount, zero);
    m_FrameSteps.assign(m_FrameCount, zero);
    // The poses these flags were set for are gone.
    m_SettledFrames.clear();
}

// The list is taken at whatever length it comes, so code that indexes it must check its size
// first, as SetFrameParameters does.
void IKManager::SetSettledFrames(std::vector<bool> settled)
{
    m_SettledFrames = std::move(settled);
}

// FrameRuns chooses its thread count from this number rather than from the window's length, since
// settled frames are skipped: 100 frames with 95 settled count as 5.
int IKManager::UnsettledFrameCount() const
{
    int count = 0;
    for (int i = 0; i < m_FrameCount; ++i) {
        count += IsFrameSettled(i) ? 0 : 1;
    }
    return count;
}

void IKManager::AllocateFrameJacobiansAndTasks()
{
    FrameLayerMatrices jacobians;
    FrameLayerMatrices tasks;
    for (const Layer* layer : m_Layers) {
        jacobians[layer->GetLevel()] = maths::MatrixNxM(static_cast<unsigned>(layer->GetRows()), layer->GetColumns());
        tasks[layer->GetLevel()] = maths::MatrixNxM(static_cast<unsigned>(layer->GetRows()), 1);
    }
    m_FrameJacobians.assign(m_FrameCount, jacobians);
    m_FrameTasks.assign(m_FrameCount, tasks);
    common::PrintMessage(3, "Made PFIK Jacobians and Tasks maps for: %d frames, %d layer(s).\n", m_FrameCount,
        static_cast<int>(m_Layers.size()));
}

// Must run before the per-frame lists are indexed, and keeps what already fits. A new frame count
// or parameter count resets parameters, steps and settled flags, so poses are set after SetFrames,
// not before it.
void IKManager::EnsureFrameStorage()
{
    const std::size_t c = static_cast<std::size_t>(m_FrameCount);
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    // The order of the tests matters: front() is undefined on an empty list, and it is reached
    // only when the list has c entries and c is above 0. One frame stands for all, as
    // ResetFrameParameters gives them the same size.
    if (m_FrameParameters.size() != c || m_FrameSteps.size() != c
        || (c > 0 && m_FrameParameters.front().GetRows() != n)) {
        ResetFrameParameters();
    }
    // Testing the count is enough here, because FrameMatrix replaces a matrix whose rows or
    // columns no longer fit.
    if (m_FrameJacobians.size() != c || m_FrameTasks.size() != c) {
        AllocateFrameJacobiansAndTasks();
    }
    // resize keeps the matrices of frames already there; added frames start with empty maps that
    // fill as they are written.
    m_FrameWorld.resize(c);
    m_FrameLocal.resize(c);
    m_FrameOutputWorld.resize(c);
    m_FrameOutputLocal.resize(c);
    m_FrameOutputParentWorld.resize(c);
}

void IKManager::SetFramePoses(const std::vector<FramePose>& poses)
{
    // One pose per frame, in window order; with any other number no frame is changed.
    if (static_cast<int>(poses.size()) != m_FrameCount) {
        common::Fatal(kSource, __LINE__, "Wrong dimension for input vector");
        return;
    }
    EnsureFrameStorage();
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    for (int i = 0; i < m_FrameCount; ++i) {
        maths::MatrixNxM r(n, 1);
        double values[6];
        for (const Node3d* node : m_Joints) {
            const int count = node->GetNbParameters();
            if (count == 0) {
                continue;
            }
            auto it = poses[i].find(GetJointName(node->GetJoint()));
            if (it != poses[i].end()) {
                anatomy::ParametersFromTransform(
                    node->GetJoint(), it->second.GetRotation(), it->second.GetTranslation(), values);
            } else {
                // A joint the frame does not mention keeps its current pose there.
                node->GetParameters(values);
            }
            // A joint's parameters take consecutive rows: 3 parameters at offset 7 fill rows 7, 8
            // and 9. A joint may have at most 6, the length of `values`.
            for (int k = 0; k < count; ++k) {
                r[node->GetParameterOffset() + k][0] = static_cast<float>(values[k]);
            }
        }
        m_FrameParameters[i] = r;
    }
    m_SettledFrames.clear();
}

// `parameters` must have m_NbParameters rows. The size is not tested here, but EnsureFrameStorage
// looks at the first frame's, and another height there makes it reset every frame.
void IKManager::SetFrameParameters(int frame, const maths::MatrixNxM& parameters)
{
    if (!ValidFrame(frame)) {
        return;
    }
    EnsureFrameStorage();
    m_FrameParameters[frame] = parameters;
    // The frame's published matrices no longer match its pose, so it has to be solved again.
    if (static_cast<std::size_t>(frame) < m_SettledFrames.size()) {
        m_SettledFrames[frame] = false;
    }
}

maths::MatrixNxM IKManager::GetFrameParameters(int frame) const
{
    // Between SetFrames and the next EnsureFrameStorage the window can be longer than the list,
    // hence the second test. An empty matrix tells the caller there is no such frame.
    if (!ValidFrame(frame) || static_cast<std::size_t>(frame) >= m_FrameParameters.size()) {
        return maths::MatrixNxM();
    }
    return m_FrameParameters[frame];
}

maths::MatrixNxM IKManager::GetFrameStep(int frame) const
{
    if (!ValidFrame(frame) || static_cast<std::size_t>(frame) >= m_FrameSteps.size()) {
        return maths::MatrixNxM();
    }
    return m_FrameSteps[frame];
}

maths::MatrixNxM IKManager::GetFrameRefPose(int) const
{
    return maths::MatrixNxM();
}

// The lookup adds an entry for a joint the frame does not hold yet, so even a read can change the
// map. That is why the method is not const, and why two threads must not call it for the same
// frame.
maths::Matrix4x4 IKManager::GetFrameWorldMatrix(int frame, const skeleton::Joint* joint)
{
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_FrameWorld.size()) {
        return maths::Matrix4x4::Identity;
    }
    return m_FrameWorld[frame][joint];
}

maths::Matrix4x4 IKManager::GetFrameLocalMatrix(int frame, const skeleton::Joint* joint)
{
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_FrameLocal.size()) {
        return maths::Matrix4x4::Identity;
    }
    return m_FrameLocal[frame][joint];
}

void IKManager::SetFrameJointTransforms(
    int frame, const skeleton::Joint* joint, const maths::Matrix4x4& world, const maths::Matrix4x4& local)
{
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_FrameWorld.size()
        || static_cast<std::size_t>(frame) >= m_FrameLocal.size()) {
        return;
    }
    m_FrameWorld[frame][joint] = world;
    m_FrameLocal[frame][joint] = local;
}

void IKManager::SetFrameOutputTransforms(int frame, const std::string& uuid, const maths::Matrix4x4& world,
    const maths::Matrix4x4& local, const maths::Matrix4x4& parentWorld)
{
    // One test serves three lists, because AllocateFrameTransforms and EnsureFrameStorage give
    // them all the same length.
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_FrameOutputWorld.size()) {
        return;
    }
    m_FrameOutputWorld[frame][uuid] = world;
    m_FrameOutputLocal[frame][uuid] = local;
    m_FrameOutputParentWorld[frame][uuid] = parentWorld;
}

// Each error is the root of a weighted sum of squares: two position effectors of weight 1 at
// distances 3 and 4 give 5. The matrices are those last published for the frame, so after
// SolveFrames the errors are those of its new pose.
void IKManager::GetFrameErrors(int frame, double& positionError, double& orientationError)
{
    double position = 0.0;
    double orientation = 0.0;
    for (Effector* effector : m_SolvedEffectors) {
        const maths::Matrix4x4 world = GetFrameWorldMatrix(frame, effector->GetAttachedJoint());
        if (auto* p = dynamic_cast<PositionEffector*>(effector)) {
            const double d = p->DistanceAt(world, p->GetTargetPosition());
            position += effector->GetWeight() * d * d;
        } else if (auto* o = dynamic_cast<OrientationEffector*>(effector)) {
            const double d = o->DistanceAt(world, o->GetTargetOrientation());
            orientation += effector->GetWeight() * d * d;
        }
    }
    positionError = std::sqrt(position);
    orientationError = std::sqrt(orientation);
}

// Ranges are half open, in order and without gaps, and the first ones take the remainder: 10
// frames on 4 threads give (0,3), (3,6), (6,8) and (8,10). With as many threads as frames or more,
// each frame gets a range of its own.
std::vector<std::pair<int, int>> IKManager::FrameRanges(int frameCount, int threadCount)
{
    std::vector<std::pair<int, int>> ranges;
    if (frameCount <= 0) {
        return ranges;
    }
    if (threadCount >= frameCount) {
        for (int f = 0; f < frameCount; ++f) {
            ranges.emplace_back(f, f + 1);
        }
        return ranges;
    }
    int start = 0;
    for (int j = 0; j < threadCount; ++j) {
        const int length = frameCount / threadCount + (j < frameCount % threadCount ? 1 : 0);
        ranges.emplace_back(start, start + length);
        start += length;
    }
    return ranges;
}

void IKManager::ComputeFrameJacobiansAndTasks()
{
    // The lists get their length before the work is split; resizing them while other threads index
    // them would move their elements.
    EnsureFrameStorage();
    // Each effector row costs a few hundred operations per joint parameter; frames are
    // independent, so any split of them gives the same matrices.
    const double frameWork = 200.0 * 3.0 * static_cast<double>(m_SolvedEffectors.size()) * m_NbParameters;
    RunParallel(m_FrameCount, frameWork, [this](int f) { ComputeFrameRange(f, f + 1, this); });
}

// Writes only to frames in [firstFrame, endFrame), which lets several ranges run at once on one
// manager. Effectors of one layer are handed the same matrix, so it is zeroed once before the
// first of them, and weights are applied only after every UpdateFrame.
void IKManager::ComputeFrameRange(int firstFrame, int endFrame, IKManager* manager)
{
    const int n = manager->m_NbParameters;
    for (const Layer* layer : manager->m_Layers) {
        for (int f = firstFrame; f < endFrame; ++f) {
            if (manager->IsFrameSettled(f)) {
                continue;
            }
            const unsigned rows = static_cast<unsigned>(layer->GetRows());
            FrameMatrix(manager->m_FrameJacobians[f], layer->GetLevel(), rows, n).SetZero();
            FrameMatrix(manager->m_FrameTasks[f], layer->GetLevel(), rows, 1).SetZero();
        }
    }
    auto frameMatrices = [&](const Effector* effector, int f, maths::MatrixNxM*& J, maths::MatrixNxM*& e) {
        const Layer* layer = manager->GetLayer(effector->GetLayerIndex());
        if (layer == nullptr) {
            return false;
        }
        const unsigned rows = static_cast<unsigned>(layer->GetRows());
        J = &FrameMatrix(manager->m_FrameJacobians[f], layer->GetLevel(), rows, n);
        e = &FrameMatrix(manager->m_FrameTasks[f], layer->GetLevel(), rows, 1);
        return true;
    };
    for (Effector* effector : manager->m_SolvedEffectors) {
        for (int f = firstFrame; f < endFrame; ++f) {
            maths::MatrixNxM* J = nullptr;
            maths::MatrixNxM* e = nullptr;
            if (!manager->IsFrameSettled(f) && frameMatrices(effector, f, J, e)) {
                effector->UpdateFrame(f, *J, *e);
            }
        }
    }
    for (const Effector* effector : manager->m_SolvedEffectors) {
        for (int f = firstFrame; f < endFrame; ++f) {
            maths::MatrixNxM* J = nullptr;
            maths::MatrixNxM* e = nullptr;
            if (!manager->IsFrameSettled(f) && frameMatrices(effector, f, J, e)) {
                effector->ApplyFrameWeight(*J, *e);
            }
        }
    }
}

maths::MatrixNxM IKManager::SolveFrames(double /*tolerance*/)
{
    if (m_NbParameters < 1) {
        return maths::MatrixNxM();
    }
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    // Kept because the passes below move the manager's own joints away from this pose.
    const maths::MatrixNxM q0 = GetJointParameters();
    maths::MatrixNxM result(n, 1);
    // This and the storage call below come before FrameRuns: its copies take over the layers'
    // weight sums as they stand, and its passes index the lists from several threads.
    ResetWeightSums();
    EnsureFrameStorage();
    // In the multi-core mode the frames' steps pay for a solver per processor, which then
    // also poses the frames before and after the step; a run's solver stands for this
    // manager's joints position by position.
    FrameRuns runs(*this, m_Mode == 1 ? FrameStepWork() : 0.0);
    const bool onRuns = runs.Count() > 1;
    runs.Run([this, onRuns](IKManager& solver, int first, int end) {
        for (int i = first; i < end; ++i) {
            // A settled frame keeps the matrices its last step published, which are those of its pose.
            if (IsFrameSettled(i)) {
                continue;
            }
            solver.SetPoseAndRefresh(m_FrameParameters[i]);
            // Matrices are read from the solver's joint but stored under the manager's, the key by
            // which GetFrameErrors looks them up.
            for (std::size_t k = 0; k < m_Joints.size(); ++k) {
                skeleton::Joint* joint = solver.m_Joints[k]->GetJoint();
                if (joint != nullptr) {
                    SetFrameJointTransforms(
                        i, m_Joints[k]->GetJoint(), anatomy::WorldMatrixOf(joint), anatomy::LocalMatrixOf(joint));
                }
            }
        }
        // A frame's Jacobians and tasks read only that frame's matrices, so a run makes its
        // own at once, without a hand-off of its own.
        if (onRuns) {
            ComputeFrameRange(first, end, this);
        }
    });
    // A single range leaves m_SectionsInline as it was, so RunParallel can still share the frames
    // out here.
    if (!onRuns) {
        ComputeFrameJacobiansAndTasks();
    }
    // The manager stands at the last frame posed on it. The branch that solves one step from its
    // own pose needs q0 back first.
    SetPoseAndRefresh(q0);
    if (m_Mode == 1) {
        SolveFrameSteps(runs);
        // The caller gets the current frame's step alone; `publish` adds to each unsettled frame
        // its own.
        if (ValidFrame(m_CurrentFrame)) {
            result = m_FrameSteps[m_CurrentFrame];
        }
    } else {
        UpdateAndWeightEffectors();
        result = SolveStep(nullptr, nullptr);
    }
    // Each run frees its copy once its frames are published.
    const auto publish = [this, n](IKManager& solver, int first, int end) {
        for (int i = first; i < end; ++i) {
            if (IsFrameSettled(i)) {
                continue;
            }
            if (m_FrameSteps[i].GetRows() == n) {
                m_FrameParameters[i] += m_FrameSteps[i];
            }
            // Posed again once the step is added, so the published matrices are those of the new
            // parameters. A frame marked settled afterwards relies on this, as it keeps them.
            solver.SetPoseAndRefresh(m_FrameParameters[i]);
            for (std::size_t k = 0; k < m_Joints.size(); ++k) {
                skeleton::Joint* joint = solver.m_Joints[k]->GetJoint();
                if (joint == nullptr) {
                    continue;
                }
                const skeleton::Joint* shared = m_Joints[k]->GetJoint();
                const maths::Matrix4x4 world = anatomy::WorldMatrixOf(joint);
                const maths::Matrix4x4 local = anatomy::LocalMatrixOf(joint);
                SetFrameOutputTransforms(i, GetJointName(shared), world, local, ParentWorldMatrix(joint));
                SetFrameJointTransforms(i, shared, world, local);
            }
        }
    };
    runs.Run(publish, true);
    SetPoseAndRefresh(q0);
    return result;
}

double IKManager::FrameStepWork() const
{
    // A frame's step poses the skeleton and evaluates its effectors, then damps each layer: a Gram matrix, its
    // solve and the layer's projector, about rows x n x (rows + n) multiply-adds.
    const double n = static_cast<double>(m_NbParameters);
    const double rows = 3.0 * static_cast<double>(m_SolvedEffectors.size());
    // All effector rows are counted as if in one layer. With 20 joints, 60 parameters and 4
    // effectors, rows is 12 and the cost is 8000 + 4 x 12 x 60 x 72 = 215360.
    return 400.0 * static_cast<double>(m_Joints.size()) + 4.0 * rows * n * (rows + n);
}

void IKManager::SolveFrameSteps(FrameRuns& runs)
{
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    // The runs only read the frame data, and each writes the steps of its own frames.
    runs.Run([this, n](IKManager& solver, int first, int end) {
        for (int i = first; i < end; ++i) {
            if (IsFrameSettled(i)) {
                // An earlier step must not stay here: SolveFrames returns this entry when the
                // frame is the current one.
                m_FrameSteps[i] = maths::MatrixNxM(n, 1);
                continue;
            }
            // Jacobians and tasks come from the shared manager, while the solver lends its joints,
            // layers and effectors.
            m_FrameSteps[i] = solver.SolveFrameStep(m_FrameParameters[i], m_FrameJacobians[i], m_FrameTasks[i]);
        }
    });
}

// Solves one frame by itself; the step is returned and not stored. The FrameMatrix calls serve
// only to give the matrices their size, so the frame's Jacobians and tasks must have been computed
// before.
maths::MatrixNxM IKManager::SolveFrameStepMultiCore(int frame)
{
    if (!ValidFrame(frame)) {
        return maths::MatrixNxM(static_cast<unsigned>(std::max(m_NbParameters, 0)), 1);
    }
    EnsureFrameStorage();
    for (const Layer* layer : m_Layers) {
        const unsigned rows = static_cast<unsigned>(layer->GetRows());
        FrameMatrix(m_FrameJacobians[frame], layer->GetLevel(), rows, m_NbParameters);
        FrameMatrix(m_FrameTasks[frame], layer->GetLevel(), rows, 1);
    }
    return SolveFrameStep(m_FrameParameters[frame], m_FrameJacobians[frame], m_FrameTasks[frame]);
}

maths::MatrixNxM IKManager::SolveFrameStep(
    const maths::MatrixNxM& parameters, const FrameLayerMatrices& jacobians, const FrameLayerMatrices& tasks)
{
    // The pose is set although the Jacobians are handed in, since code such as HoldSidesInStep
    // reads the joints' current parameters.
    SetPoseAndRefresh(parameters);
    UpdateAndWeightEffectors();
    const maths::MatrixNxM step = SolveStep(&jacobians, &tasks);
    // Leaves the solver at the frame's parameters, not at the pose it had before the call; putting
    // that back is up to the caller, as SolveFrames does with q0.
    SetJointParameters(parameters);
    return step;
}

} // namespace velk::numik
