/*
 * Connects a task on one joint to a manager's layers and tracks which joints it may move.
 * Attaching builds the influence lists, registers the effector and has the manager rebuild its
 * layers. In a solve, Update fills the effector's Jacobian rows and task and tests convergence,
 * then ApplyWeight scales those rows; UpdateFrame and ApplyFrameWeight do the filling and scaling
 * on matrices the caller supplies. The influence lists are indexed like the manager's joint list,
 * so they have to be renewed when that list changes.
 */
#include "numik/Effector.h"

#include "numik/AnatomicalAccess.h"
#include "numik/IKManager.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"

#include <cmath>

namespace velk::numik {

namespace {

// Rounds a requested influence the way the node's attribute is read: add one half and
// truncate toward zero, clamped into the int range.
int RoundInfluence(double upInfluence)
{
    // 2.4 gives 2, 2.5 gives 3 and -0.7 gives 0. The clamps come before the cast because
    // converting a double outside the int range is undefined.
    const double n = std::trunc(upInfluence + 0.5);
    if (n >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (n <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(n);
}

void ScaleRows(maths::MatrixNxM& J, maths::MatrixNxM& e, int firstRow, double scale)
{
    // Jacobian and task rows take the same factor, so the step a row asks for stays the same and
    // only its pull against other rows changes.
    for (int r = firstRow; r < firstRow + 3; ++r) {
        if (r < 0 || static_cast<unsigned>(r) >= e.GetRows()) {
            continue;
        }
        e[r][0] = static_cast<float>(static_cast<double>(e[r][0]) * scale);
        if (scale != 1.0 && static_cast<unsigned>(r) < J.GetRows()) {
            float* row = J[r];
            for (int c = 0; c < J.GetCols(); ++c) {
                row[c] = static_cast<float>(static_cast<double>(row[c]) * scale);
            }
        }
    }
}

} // namespace

Effector::Effector(const std::string& name, const scene::NodeType& type)
    : scene::BaseNode(name, type)
    , m_Convergence(std::make_unique<Convergence>(0.14, 1e-4, 0.7))
{
}

Effector::~Effector()
{
    if (m_Manager != nullptr) {
        m_Manager->RemoveEffector(this);
    }
}

bool Effector::AttachToManager(IKManager* manager)
{
    if (m_Manager != nullptr || m_AttachedJoint == nullptr || manager == nullptr) {
        return false;
    }
    // Set before SetUpInfluence, which can mark joints only once it has a manager's joint list.
    m_Manager = manager;
    m_LastManager = manager;
    if (m_UpInfluence < 0) {
        m_InfluenceBits.assign(manager->GetJoints().size(), false);
    } else {
        m_UpInfluence = RoundInfluence(SetUpInfluence(m_UpInfluence, true));
        if (m_UpInfluence < 0) {
            Detach();
            return false;
        }
    }
    manager->AddEffector(this);
    Refresh();
    return true;
}

double Effector::SetUpInfluence(double upInfluence, bool force)
{
    const int n = RoundInfluence(upInfluence);
    if (n == m_UpInfluence && !force) {
        return n;
    }
    if (n < 0) {
        return -1.0;
    }
    m_RequestedUpInfluence = n;
    if (m_Manager != nullptr && m_AttachedJoint != nullptr && !m_Manager->GetJoints().empty()) {
        const std::vector<Node3d*>& joints = m_Manager->GetJoints();
        m_InfluenceBits.assign(joints.size(), false);
        // Starts at -1 because the attached joint itself is step 0: n = 2 marks it, its parent and
        // its grandparent. If the chain ends after the parent, i stops at 1 and that count is
        // kept. A joint missing from the manager's list still uses up a step.
        int i = -1;
        skeleton::Joint* current = m_AttachedJoint;
        while (current != nullptr && i < n) {
            for (std::size_t k = 0; k < joints.size(); ++k) {
                if (joints[k]->GetJoint() == current) {
                    m_InfluenceBits[k] = true;
                    break;
                }
            }
            ++i;
            current = anatomy::AsJoint(anatomy::AsNode(current)->GetParent());
        }
        m_UpInfluence = i;
        return i;
    }
    // Without a manager, a joint or listed joints only the count is kept; attaching builds the
    // bits from it.
    m_UpInfluence = n;
    return n;
}

void Effector::Refresh()
{
    if (m_Manager == nullptr) {
        return;
    }
    UpdateInfluences();
    SetUpInfluence(m_UpInfluence, true);
    UpdateMaxStep();
    m_Manager->RebuildLayers();
}

void Effector::UpdateInfluences()
{
    if (m_AttachedJoint == nullptr || m_Manager == nullptr) {
        return;
    }
    m_StructuralInfluence.clear();
    for (const Node3d* node : m_Manager->GetJoints()) {
        // One entry per listed joint in list order, so that index k means the same joint here as
        // in m_InfluenceBits.
        m_StructuralInfluence.push_back(node->IsOnChainOf(m_AttachedJoint) ? 1 : 0);
    }
}

void Effector::RefreshInfluences()
{
    if (m_Manager == nullptr) {
        return;
    }
    UpdateInfluences();
    if (m_UpInfluence >= 0) {
        SetUpInfluence(m_RequestedUpInfluence, true);
    }
}

void Effector::Update()
{
    if (m_Manager == nullptr || !IsEnabled()) {
        return;
    }
    Layer* layer = m_Manager->GetLayer(m_LayerIndex);
    if (layer == nullptr) {
        return;
    }
    ComputeJacobian(layer->GetJacobian(), m_RowOffset);
    ComputeTask(layer->GetTask());
    const Convergence& c = *m_Convergence;
    m_Converged = c.m_Tolerance > c.m_CurrentError;
}

void Effector::UpdateTask()
{
    if (m_Manager == nullptr || !IsEnabled()) {
        return;
    }
    Layer* layer = m_Manager->GetLayer(m_LayerIndex);
    if (layer == nullptr) {
        return;
    }
    ComputeTask(layer->GetTask());
    const Convergence& c = *m_Convergence;
    m_Converged = c.m_Tolerance > c.m_CurrentError;
}

void Effector::UpdateFrame(int frame, maths::MatrixNxM& J, maths::MatrixNxM& e)
{
    if (!IsEnabled()) {
        return;
    }
    ComputeFrameJacobian(frame, J);
    ComputeFrameTask(frame, e);
}

double Effector::WeightScale(double weightSum) const
{
    // In a least-squares solve a row scaled by k counts k squared, hence the root: weight 4 in a
    // layer summing to 5 gives 2 / 5 = 0.4. A zero sum leaves the rows unscaled instead of
    // dividing by it.
    return weightSum > 0.0 ? std::sqrt(m_Weight) / weightSum : 1.0;
}

void Effector::ApplyWeight()
{
    if (m_Manager == nullptr) {
        return;
    }
    Layer* layer = m_Manager->GetLayer(m_LayerIndex);
    if (layer == nullptr) {
        return;
    }
    // Works in place: a second call on the same rows multiplies the factor in again.
    ScaleRows(layer->GetJacobian(), layer->GetTask(), m_RowOffset, WeightScale(layer->GetWeightSum()));
}

void Effector::ApplyFrameWeight(maths::MatrixNxM& J, maths::MatrixNxM& e) const
{
    if (m_Manager == nullptr) {
        return;
    }
    const Layer* layer = m_Manager->GetLayer(m_LayerIndex);
    if (layer == nullptr) {
        return;
    }
    ScaleRows(J, e, m_RowOffset, WeightScale(layer->GetWeightSum()));
}

bool Effector::Detach()
{
    if (m_Manager == nullptr) {
        return false;
    }
    IKManager* manager = m_Manager;
    manager->RemoveEffector(this);
    m_StructuralInfluence.clear();
    manager->RebuildLayers();
    // m_LastManager is left alone, which lets Reattach find the manager again.
    m_Manager = nullptr;
    return true;
}

bool Effector::Reattach()
{
    if (m_LastManager != nullptr && m_Manager == nullptr) {
        AttachToManager(m_LastManager);
        return true;
    }
    return false;
}

// The influence lists are copied by index, so `manager` must list its joints in the same order as
// this effector's manager. The copy's destructor calls RemoveEffector on `manager`, which
// therefore has to outlive it.
void Effector::CopySolveStateTo(Effector& copy, skeleton::Joint* joint, IKManager* manager) const
{
    copy.m_Rows = m_Rows;
    copy.m_Priority = m_Priority;
    copy.m_LayerIndex = m_LayerIndex;
    copy.m_RowOffset = m_RowOffset;
    copy.m_Converged = m_Converged;
    copy.m_Weight = m_Weight;
    copy.m_UpInfluence = m_UpInfluence;
    copy.m_InfluenceBits = m_InfluenceBits;
    copy.m_StructuralInfluence = m_StructuralInfluence;
    *copy.m_Convergence = *m_Convergence;
    copy.m_Manager = manager;
    copy.m_LastManager = manager;
    copy.m_AttachedJoint = joint;
}

// Only stores the pointers: unlike AttachToManager it neither registers the effector nor touches
// influences or layers.
void Effector::SetManager(IKManager* manager)
{
    m_Manager = manager;
    m_LastManager = manager;
}

void Effector::ComputeJacobian(maths::MatrixNxM& J, int firstRow)
{
    FillJacobian(J, firstRow, -1);
}

void Effector::ComputeFrameJacobian(int frame, maths::MatrixNxM& J)
{
    // A negative frame would reach FillJacobian as a request for the live pose and put the wrong
    // rows into J.
    if (frame < 0) {
        return;
    }
    FillJacobian(J, m_RowOffset, frame);
}

} // namespace velk::numik
