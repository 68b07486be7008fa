/*
 * Prepares and maintains the state that an inverse kinematics step works on. Adding joints gives
 * each node a run of slots in one parameter vector, and pose vectors, reference postures and
 * masked Jacobian columns are addressed by those slots. Registered effectors take part once
 * BuildLayers has sorted the enabled ones by priority, given them rows and listed them in
 * m_SolvedEffectors, which the error and reach code reads. A change of joints, priorities or
 * enabled flags therefore needs RebuildLayers, or Reset when parameter counts change too. After
 * SetJointParameters or RestoreJointState, Refresh brings world matrices and the reference pull up
 * to date.
 */
#include "numik/IKManager.h"

#include "numik/AnatomicalAccess.h"
#include "numik/ChainLength.h"
#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"
#include "numik/WorkerPool.h"

#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "maths/Real3.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace velk::numik {

namespace {

constexpr const char* kSource = "VELKNumIK/IKManager";

// An effector of neither kind yields 0, so it adds nothing to the sum in ComputeError.
double EffectorDistance(const Effector* effector)
{
    if (const auto* position = dynamic_cast<const PositionEffector*>(effector)) {
        return position->Distance();
    }
    if (const auto* orientation = dynamic_cast<const OrientationEffector*>(effector)) {
        return orientation->Distance();
    }
    return 0.0;
}

} // namespace

IKManager::IKManager(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::NumIKManager)
{
}

// The manager owns its nodes and layers and deletes them; effectors are only detached, never
// deleted here.
IKManager::~IKManager()
{
    for (Node3d* node : m_Joints) {
        delete node;
    }
    m_Joints.clear();
    // The front is read afresh on each pass, because a successful Detach is expected to have taken
    // the effector out of m_Effectors. The loop ends only if every pass shortens the list.
    while (!m_Effectors.empty()) {
        Effector* first = m_Effectors.front();
        if (!first->Detach()) {
            // An effector that does not know this manager still leaves the list.
            RemoveEffector(first);
        }
    }
    ClearLayers();
}

namespace {

// Floating-point operations a woken thread must at least get. Measured on a loaded 8-core
// machine: sections of about 260,000 together still ran faster on the calling thread alone,
// while the frame Jacobians of a window (about 90,000 per frame) gain from every processor.
std::atomic<double> gParallelWorkThreshold { 500000.0 };

} // namespace

// The threshold is shared by all managers in the process. Negative values become 0, and the
// exchange hands back the old value in one atomic operation so that a caller can restore it.
double IKManager::SetParallelWorkThreshold(double work)
{
    return gParallelWorkThreshold.exchange(std::max(work, 0.0));
}

double IKManager::GetParallelWorkThreshold()
{
    return gParallelWorkThreshold.load();
}

// The thread count is the smallest of three limits: whole thresholds of work, tasks and
// processors. With the default threshold of 500,000, 10 tasks of 130,000 make 1,300,000, which is
// 2.6 thresholds, so two threads at most.
int IKManager::ParallelThreads(int taskCount, double taskWork)
{
    if (taskCount <= 1) {
        return 1;
    }
    const double threshold = gParallelWorkThreshold.load();
    const double total = taskCount * std::max(taskWork, 0.0);
    // A threshold of 0 cannot be divided by and means that work sets no limit, so the task count
    // stands in for it.
    const double byWork = threshold > 0.0 ? std::floor(total / threshold) : taskCount;
    if (byWork < 2.0) {
        // Settled before asking for the processor count, which costs a system call.
        return 1;
    }
    return static_cast<int>(
        std::max(1.0, std::min({ byWork, static_cast<double>(taskCount), static_cast<double>(GetProcessorCount()) })));
}

// With one thread the tasks run in index order on the caller and no pool is made. Otherwise each
// run index is turned into a contiguous range of tasks.
void IKManager::RunParallel(int taskCount, double taskWork, const std::function<void(int)>& task)
{
    const int threads = m_SectionsInline ? 1 : ParallelThreads(taskCount, taskWork);
    if (threads <= 1) {
        for (int i = 0; i < taskCount; ++i) {
            task(i);
        }
        return;
    }
    if (m_Workers == nullptr) {
        m_Workers = std::make_unique<WorkerPool>();
    }
    // Contiguous runs dealt out as FrameRanges does; the calling thread takes a share of
    // them, so it counts as one processor.
    const int base = taskCount / threads;
    const int longer = taskCount % threads;
    // The first `longer` runs take one extra task. Ten tasks on four threads give base 2 and
    // longer 2, so the starts are 0, 3, 6, 8 and 10, and the runs hold 3, 3, 2 and 2 tasks.
    auto start = [base, longer](int r) { return r * base + std::min(r, longer); };
    m_Workers->Run(threads, GetProcessorCount() - 1, [&start, &task](int r) {
        for (int i = start(r); i < start(r + 1); ++i) {
            task(i);
        }
    });
}

// Each new node's slots follow those of the nodes before it, so offsets rise in list order, which
// SetJointParameters relies on. Layers are built with the parameter count of their time and are
// not rebuilt here.
void IKManager::AddJoints(const std::vector<skeleton::Joint*>& joints)
{
    for (skeleton::Joint* joint : joints) {
        auto* node = new Node3d(joint);
        node->SetParameterOffset(m_NbParameters);
        m_Joints.push_back(node);
        m_NbParameters += node->GetNbParameters();
    }
    // The loop walks a copy, so a Refresh that changes m_Effectors cannot invalidate the
    // iteration.
    const std::vector<Effector*> effectors = m_Effectors;
    for (Effector* effector : effectors) {
        effector->Refresh();
    }
    // Until the caller says otherwise every new joint may be pulled toward a reference posture. The weights already
    // there stay: refilling them all would make adding the joints of a skeleton one at a time quadratic.
    m_JointWeights.resize(m_Joints.size(), 1.0f);
}

// The effector is in the list and knows its manager before Refresh runs. It gets no layer or row
// until the layers are next built, and adding the same pointer twice lists it twice.
bool IKManager::AddEffector(Effector* effector)
{
    if (effector == nullptr) {
        return false;
    }
    m_Effectors.push_back(effector);
    effector->SetManager(this);
    effector->Refresh();
    return true;
}

// Clears the pointer from the reach cache and the solved list even when it is not registered; the
// result only tells whether it was in m_Effectors. The layers keep their row counts until they are
// rebuilt.
bool IKManager::RemoveEffector(Effector* effector)
{
    // Another effector may later be made at the same address.
    for (auto it = m_EffectorReach.begin(); it != m_EffectorReach.end();) {
        it = it->first.first == effector ? m_EffectorReach.erase(it) : std::next(it);
    }
    auto solved = std::find(m_SolvedEffectors.begin(), m_SolvedEffectors.end(), effector);
    if (solved != m_SolvedEffectors.end()) {
        m_SolvedEffectors.erase(solved);
    }
    auto it = std::find(m_Effectors.begin(), m_Effectors.end(), effector);
    if (it == m_Effectors.end()) {
        return false;
    }
    m_Effectors.erase(it);
    return true;
}

// The solved list goes along with the layers, since its effectors carry level and row numbers that
// mean nothing without them.
void IKManager::ClearLayers()
{
    for (Layer* layer : m_Layers) {
        delete layer;
    }
    m_Layers.clear();
    m_LayerMap.clear();
    m_SolvedEffectors.clear();
}

// Sorts the enabled effectors from highest to lowest priority and makes one layer per run of equal
// priority, level 0 being the highest. Registering A, B and C with priorities 1, 2 and 1 sorts to
// B, C, A: level 0 holds B, level 1 holds C at row 0 and A at row 3.
void IKManager::BuildLayers()
{
    // GetErrors stores this count beside its Jacobians, so those of an earlier build can be told
    // apart.
    ++m_LayerBuilds;
    m_LayerMap.clear();
    // Insertion before the first effector whose priority is not greater: among equal
    // priorities the later-registered effector comes first.
    std::vector<Effector*> sorted;
    std::vector<Effector*> enabled;
    int refused = 0;
    for (Effector* effector : m_Effectors) {
        if (!effector->IsEnabled()) {
            continue;
        }
        // The limit counts effectors in registration order, so one registered too late is left out
        // whatever its priority.
        if (static_cast<int>(sorted.size()) >= kMaxLayeredEffectors) {
            ++refused;
            continue;
        }
        auto at = std::find_if(sorted.begin(), sorted.end(),
            [&](const Effector* other) { return other->GetPriority() <= effector->GetPriority(); });
        sorted.insert(at, effector);
        enabled.push_back(effector);
    }
    if (refused > 0) {
        common::PrintMessage(3, "IK manager %s: %d effectors beyond the first %d are left out of the solve\n",
            m_Name.c_str(), refused, kMaxLayeredEffectors);
    }
    m_Layers.clear();
    // This list keeps registration order, unlike `sorted`.
    m_SolvedEffectors = enabled;
    // Carried over from layer to layer and never reset, so a lower-priority layer's reach is at
    // least that of the layers above it.
    double reach = 0.0;
    std::size_t runStart = 0;
    while (runStart < sorted.size()) {
        std::size_t runEnd = runStart;
        while (runEnd < sorted.size() && sorted[runEnd]->GetPriority() == sorted[runStart]->GetPriority()) {
            ++runEnd;
        }
        const int level = static_cast<int>(m_Layers.size());
        for (std::size_t j = runStart; j < runEnd; ++j) {
            Effector* effector = sorted[j];
            effector->SetLayerIndex(level);
            // Each effector takes three rows, position and orientation alike, counted from the
            // start of its own layer.
            effector->SetRowOffset(3 * static_cast<int>(j - runStart));
            if (dynamic_cast<PositionEffector*>(effector) != nullptr) {
                reach
                    = std::max(reach, GetPathLength(m_TopologicalRoot, anatomy::AsNode(effector->GetAttachedJoint())));
            }
        }
        auto* layer = new Layer(level, 3 * static_cast<int>(runEnd - runStart), m_NbParameters, reach);
        m_LayerMap[level] = layer;
        m_Layers.push_back(layer);
        runStart = runEnd;
    }
}

// Cached reaches are path lengths from the old root, so a new root drops them. The layers keep
// their present reach until ApplyReach or a rebuild.
void IKManager::SetTopologicalRoot(scene::BaseNode* root)
{
    if (root != m_TopologicalRoot) {
        m_EffectorReach.clear();
    }
    m_TopologicalRoot = root;
}

// Emptying the cache forces ApplyReach to measure every solved position effector at the current
// pose; later ApplyReach calls reuse those lengths even after the pose has changed.
void IKManager::MeasureReach()
{
    m_EffectorReach.clear();
    ApplyReach();
}

void IKManager::ApplyReach()
{
    // As BuildLayers measures it: the longest root path to a position effector of the layer or of any before it.
    double reach = 0.0;
    for (Layer* layer : m_Layers) {
        for (const Effector* effector : m_SolvedEffectors) {
            if (effector->GetLayerIndex() != layer->GetLevel()
                || dynamic_cast<const PositionEffector*>(effector) == nullptr) {
                continue;
            }
            skeleton::Joint* joint = effector->GetAttachedJoint();
            // The joint is part of the key, so an effector moved to another joint is measured
            // again instead of taking the old joint's length.
            auto known = m_EffectorReach.find({ effector, joint });
            if (known == m_EffectorReach.end()) {
                known = m_EffectorReach
                            .emplace(std::make_pair(effector, joint),
                                GetPathLength(m_TopologicalRoot, anatomy::AsNode(joint)))
                            .first;
            }
            reach = std::max(reach, known->second);
        }
        layer->SetReach(reach);
    }
}

// The layers are deleted first because BuildLayers only empties its list of pointers.
void IKManager::RebuildLayers()
{
    ClearLayers();
    BuildLayers();
}

// Offsets are dealt out again from 0 before the layers are built, since each layer takes the total
// parameter count. The reference posture was laid out by the old offsets, so it is dropped and
// must be set again.
void IKManager::Reset()
{
    m_NbParameters = 0;
    for (Node3d* node : m_Joints) {
        node->SetParameterOffset(m_NbParameters);
        m_NbParameters += node->GetNbParameters();
    }
    RebuildLayers();
    m_RefPose = maths::MatrixNxM();
}

Layer* IKManager::GetLayer(int index) const
{
    auto it = m_LayerMap.find(index);
    return it != m_LayerMap.end() ? it->second : nullptr;
}

// Without a root only the reference pull is recomputed. It is taken at gain 1, replacing whatever
// an earlier call left with another gain.
void IKManager::Refresh()
{
    if (m_TopologicalRoot != nullptr) {
        m_TopologicalRoot->UpdateWorldMatrix(maths::Matrix4x4::Identity, maths::Real3(0.0, 0.0, 0.0));
    }
    ComputeRefPoseDelta(1.0);
}

void IKManager::RefreshInfluences()
{
    for (Effector* effector : m_Effectors) {
        effector->RefreshInfluences();
    }
}

// Mode 2 is treated as mode 1, and GetIKMode then reports 1. An unknown mode is reported and
// leaves the current one in place.
void IKManager::SetIKMode(int mode)
{
    const int effective = mode == 2 ? 1 : mode;
    if (effective == m_Mode) {
        return;
    }
    if (effective == 0) {
        m_Mode = 0;
        common::PrintMessage(3, "Switched to Serial IK\n");
    } else if (effective == 1) {
        m_Mode = 1;
        common::PrintMessage(3, "Switched to Multi-Core IK\n");
    } else {
        common::Fatal(kSource, __LINE__, "Unknown IK mode");
    }
}

// Reads one float per joint, in the order of m_Joints, so the array must hold at least that many.
// A null pointer keeps the present weights.
void IKManager::SetJointWeights(const float* weights)
{
    if (m_Joints.empty() || weights == nullptr) {
        return;
    }
    m_JointWeights.assign(weights, weights + m_Joints.size());
}

maths::MatrixNxM IKManager::GetJointParameters() const
{
    maths::MatrixNxM q;
    ReadJointParameters(q);
    return q;
}

void IKManager::ReadJointParameters(maths::MatrixNxM& q) const
{
    // Storage is replaced only when the shape differs, so repeated reads into one matrix do not
    // allocate here.
    if (q.GetRows() != static_cast<unsigned>(m_NbParameters) || q.GetCols() != 1) {
        q = maths::MatrixNxM(static_cast<unsigned>(m_NbParameters), 1);
    }
    q.SetZero();
    double values[6];
    for (const Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        if (count == 0) {
            continue;
        }
        node->GetParameters(values);
        for (int i = 0; i < count && node->GetParameterOffset() + i < m_NbParameters; ++i) {
            q[node->GetParameterOffset() + i][0] = static_cast<float>(values[i]);
        }
    }
}

// Slots are consumed in list order without looking at offsets, which matches ReadJointParameters
// as long as offsets are contiguous.
void IKManager::SetJointParameters(const maths::MatrixNxM& parameters)
{
    double values[6];
    unsigned index = 0;
    for (Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        if (count == 0) {
            continue;
        }
        // A node is set whole or not at all. With nodes of 3, 1 and 6 parameters and 5 rows, the
        // first two are set; the third would need row 10, so it and any later nodes keep their
        // pose.
        if (index + static_cast<unsigned>(count) > parameters.GetRows()) {
            break;
        }
        for (int i = 0; i < count; ++i) {
            values[i] = parameters[index + i][0];
        }
        index += static_cast<unsigned>(count);
        node->SetParameters(values);
    }
}

std::vector<double> IKManager::SaveJointState() const
{
    std::vector<double> state;
    double values[6];
    for (const Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        node->GetParameters(values);
        state.insert(state.end(), values, values + count);
    }
    return state;
}

// Expects the node order and parameter counts of the matching SaveJointState. A state that is too
// short stops at the first node it cannot fill, with earlier nodes already set.
void IKManager::RestoreJointState(const std::vector<double>& state)
{
    std::size_t index = 0;
    for (Node3d* node : m_Joints) {
        const std::size_t count = static_cast<std::size_t>(node->GetNbParameters());
        if (index + count > state.size()) {
            return;
        }
        if (count > 0) {
            node->SetParameters(state.data() + index);
        }
        index += count;
    }
}

void IKManager::SetPoseAndRefresh(const maths::MatrixNxM& parameters)
{
    SetJointParameters(parameters);
    Refresh();
}

// Each result is the root of the weighted sum of squared errors of its kind: two position
// effectors of weight 1 with errors 0.3 and 0.4 give 0.5. Rows are cleared before the effectors
// update, and effectors outside the current layers do not count.
void IKManager::GetErrors(double& positionError, double& orientationError)
{
    ClearLayerRows();
    double position = 0.0;
    double orientation = 0.0;
    for (Effector* effector : m_SolvedEffectors) {
        effector->Update();
    }
    // The next step starts from this pose, so it may take these Jacobians as they are.
    CollectJacobianInputs(m_JacobianInputs);
    // The build number is kept with the inputs because rebuilt layers no longer hold these
    // Jacobians, even at an unchanged pose.
    m_JacobianLayerBuild = m_LayerBuilds;
    for (Effector* effector : m_SolvedEffectors) {
        const double e = effector->GetConvergence()->m_CurrentError;
        if (dynamic_cast<PositionEffector*>(effector) != nullptr) {
            position += effector->GetWeight() * e * e;
        } else if (dynamic_cast<OrientationEffector*>(effector) != nullptr) {
            orientation += effector->GetWeight() * e * e;
        }
    }
    positionError = std::sqrt(position);
    orientationError = std::sqrt(orientation);
}

// Combines position and orientation distances in one root of weighted squares, and leaves the
// layers' rows and the stored Jacobian inputs untouched, unlike GetErrors.
double IKManager::ComputeError() const
{
    double sum = 0.0;
    for (const Effector* effector : m_SolvedEffectors) {
        const double d = EffectorDistance(effector);
        sum += effector->GetWeight() * d * d;
    }
    return std::sqrt(sum);
}

// A joint whose rotation weight is below 0.009 has its columns scaled to zero, all of its
// parameters included, so the step sees no effect from moving it. Nodes without a joint are left
// alone.
void IKManager::MaskFrozenJoints(maths::MatrixNxM& J) const
{
    for (const Node3d* node : m_Joints) {
        if (node->GetJoint() == nullptr || static_cast<double>(anatomy::RotationWeightOf(node->GetJoint())) >= 0.009) {
            continue;
        }
        const int first = node->GetParameterOffset();
        // The end is cut to the matrix width, so a narrower J is never written past its last
        // column.
        const int end = std::min(first + node->GetNbParameters(), J.GetCols());
        for (unsigned r = 0; r < J.GetRows(); ++r) {
            for (int c = first; c < end; ++c) {
                J[r][c] = J[r][c] * 0.0f;
            }
        }
    }
}

void IKManager::SetRefPoseMode(int mode)
{
    if (mode != m_RefPoseMode) {
        m_RefPoseMode = mode;
    }
}

// Takes one local rotation per joint in the order of m_Joints and stores it as parameters. An
// empty list removes the posture; a list of the wrong length leaves the old one.
void IKManager::SetRefPose(const std::vector<maths::Quaternion>& rotations)
{
    if (rotations.empty()) {
        m_RefPose = maths::MatrixNxM();
        return;
    }
    if (rotations.size() != m_Joints.size()) {
        return;
    }
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    if (m_RefPose.GetRows() != n) {
        m_RefPose = maths::MatrixNxM(n, 1);
    }
    // ComputeRefPoseDelta does nothing unless this matrix has the current parameter count, so it
    // is sized along with the posture.
    if (m_RefPoseDelta.GetRows() != n) {
        m_RefPoseDelta = maths::MatrixNxM(n, 1);
    }
    for (std::size_t k = 0; k < m_Joints.size(); ++k) {
        Node3d* node = m_Joints[k];
        skeleton::Joint* joint = node->GetJoint();
        if (joint == nullptr) {
            continue;
        }
        const maths::Quaternion remembered = anatomy::LocalRotationOf(joint);
        // The rotation is put on the joint just long enough to be read back in the joint's own
        // parameters. Every path below must restore the remembered one, or setting a reference
        // would change the live pose.
        anatomy::SetLocalRotation(joint, rotations[k]);
        const int offset = node->GetParameterOffset();
        const int type = node->GetAnatomicalType();
        // For a node with six parameters the last three stay 0; FillPostureDelta does not compare
        // them.
        double values[6] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
        switch (type) {
        case anatomy::kHinge:
        case anatomy::kElbow:
        case anatomy::kSwing:
            node->GetParameters(values);
            break;
        case anatomy::kBallAndSocket:
        case anatomy::kSixDoFs: {
            const maths::Real3 v = anatomy::RotationVector(anatomy::FrameRotationOf(joint));
            values[0] = v.x;
            values[1] = v.y;
            values[2] = v.z;
            break;
        }
        default:
            common::Fatal(kSource, __LINE__, "Unknown anatomical joint type");
            anatomy::SetLocalRotation(joint, remembered);
            continue;
        }
        for (int i = 0; i < node->GetNbParameters(); ++i) {
            m_RefPose[offset + i][0] = static_cast<float>(values[i]);
        }
        anatomy::SetLocalRotation(joint, remembered);
    }
}

namespace {

// Pull of one joint's parameters toward a posture, shared by both reference terms.
// Returns false for a joint of no known kind.
bool FillPostureDelta(const Node3d& node, const maths::MatrixNxM& posture, maths::MatrixNxM& delta, double scale)
{
    const int i = node.GetParameterOffset();
    double current[6] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    switch (node.GetAnatomicalType()) {
    case anatomy::kHinge:
    case anatomy::kElbow:
    case anatomy::kSwing: {
        // These kinds are compared parameter by parameter: posture 0.8, current 0.5 and scale 0.5
        // give a pull of 0.15.
        node.GetParameters(current);
        for (int k = 0; k < node.GetNbParameters(); ++k) {
            delta[i + k][0] = static_cast<float>(scale * (posture[i + k][0] - current[k]));
        }
        return true;
    }
    case anatomy::kBallAndSocket:
    case anatomy::kSixDoFs: {
        // The current rotation is read through the same conversion SetRefPose uses, so both
        // vectors are in the same form before they are subtracted.
        const maths::Real3 c = anatomy::RotationVector(anatomy::FrameRotationOf(node.GetJoint()));
        const maths::Real3 r = (maths::Real3(posture[i][0], posture[i + 1][0], posture[i + 2][0]) - c).Reparameterize();
        for (int k = 0; k < 3; ++k) {
            delta[i + k][0] = static_cast<float>(r[k] * scale);
        }
        // The reference acts on rotation parameters only, so the other three get an explicit zero
        // rather than a value left from before.
        if (node.GetNbParameters() == 6) {
            for (int k = 3; k < 6; ++k) {
                delta[i + k][0] = 0.0f;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Does nothing until SetRefPose has run for the current parameter count. Each pull is scaled by
// joint weight times gain, with 1 for a joint that has no weight; skipped nodes keep their old
// entries.
void IKManager::ComputeRefPoseDelta(double gain)
{
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    if (m_RefPoseDelta.GetRows() != n || m_RefPose.GetRows() != n || n == 0) {
        return;
    }
    for (std::size_t k = 0; k < m_Joints.size(); ++k) {
        const double w = k < m_JointWeights.size() ? m_JointWeights[k] : 1.0;
        if (m_Joints[k]->GetNbParameters() == 0 && m_Joints[k]->GetJoint() != nullptr) {
            common::Fatal(kSource, __LINE__, "Unknown anatomical joint type");
            continue;
        }
        if (m_Joints[k]->GetJoint() != nullptr) {
            FillPostureDelta(*m_Joints[k], m_RefPose, m_RefPoseDelta, w * gain);
        }
    }
}

// Records the current pose as the second reference. Sizing the delta also switches on
// ComputeSecondRefPoseDelta, which returns at once while that matrix has no rows.
void IKManager::SetSecondRefPose()
{
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    if (m_SecondRefPose.GetRows() != n) {
        m_SecondRefPose = maths::MatrixNxM(n, 1);
    }
    if (m_SecondRefPoseDelta.GetRows() != n) {
        m_SecondRefPoseDelta = maths::MatrixNxM(n, 1);
    }
    m_SecondRefPose.SetZero();
    m_SecondRefPoseDelta.SetZero();
    double values[6];
    for (const Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        // A node without parameters ends the capture, leaving zeros for the nodes after it.
        if (count == 0) {
            std::fprintf(stderr, "Error: Unknown type of articulation (%s:%d)\n", kSource, __LINE__);
            return;
        }
        node->GetParameters(values);
        for (int i = 0; i < count; ++i) {
            m_SecondRefPose[node->GetParameterOffset() + i][0] = static_cast<float>(values[i]);
        }
    }
}

void IKManager::ComputeSecondRefPoseDelta(double gain)
{
    if (m_SecondRefPoseDelta.GetRows() == 0) {
        return;
    }
    // After a change in parameter count the stored posture no longer fits the slots, so the
    // current pose becomes the new second reference.
    if (m_SecondRefPoseDelta.GetRows() != static_cast<unsigned>(m_NbParameters)) {
        SetSecondRefPose();
    }
    for (std::size_t k = 0; k < m_Joints.size(); ++k) {
        const double w = k < m_JointWeights.size() ? m_JointWeights[k] : 1.0;
        // An unknown kind stops the whole pass and later joints keep their old entries, whereas
        // ComputeRefPoseDelta carries on with the next joint.
        if (!FillPostureDelta(*m_Joints[k], m_SecondRefPose, m_SecondRefPoseDelta, w * gain)) {
            std::fprintf(stderr, "Error: Unknown type of articulation (%s:%d)\n", kSource, __LINE__);
            return;
        }
    }
}

void IKManager::ClearJointNames()
{
    m_JointToName.clear();
    m_NameToJoint.clear();
}

// Keeps the two maps exact inverses, so a joint has one name and a name one joint. If A is "x" and
// B is "y", naming A "y" removes "x" and leaves B unnamed. Both old entries must go before the new
// pair is written.
void IKManager::SetJointName(skeleton::Joint* joint, const std::string& uuid)
{
    auto old = m_JointToName.find(joint);
    if (old != m_JointToName.end()) {
        m_NameToJoint.erase(old->second);
    }
    auto oldJoint = m_NameToJoint.find(uuid);
    if (oldJoint != m_NameToJoint.end()) {
        m_JointToName.erase(oldJoint->second);
    }
    m_JointToName[joint] = uuid;
    m_NameToJoint[uuid] = joint;
}

std::string IKManager::GetJointName(const skeleton::Joint* joint) const
{
    auto it = m_JointToName.find(joint);
    return it != m_JointToName.end() ? it->second : std::string();
}

skeleton::Joint* IKManager::GetJointByName(const std::string& uuid) const
{
    auto it = m_NameToJoint.find(uuid);
    return it != m_NameToJoint.end() ? it->second : nullptr;
}

void IKManager::ClearEffectorNames()
{
    m_EffectorNames.clear();
}

// Effector names are kept in one direction only, so two effectors may share a name; a second call
// for the same effector replaces its name.
void IKManager::SetEffectorName(Effector* effector, const std::string& uuid)
{
    m_EffectorNames[effector] = uuid;
}

std::string IKManager::GetEffectorName(Effector* effector) const
{
    auto it = m_EffectorNames.find(effector);
    return it != m_EffectorNames.end() ? it->second : std::string();
}

} // namespace velk::numik
