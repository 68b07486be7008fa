/*
 * Brings a set of joints toward their effectors by repeated steps, and undoes the whole run if it
 * ends implausibly far away. SolveSteps calls Solve, which takes a step from SolvePose or
 * SolveFrames, adds it to the joint parameters and lets Moves judge its size. For a single pose
 * the layers' weight sums are filled first, then the effectors' Jacobians and tasks are updated
 * and weighted, and SolveStep comes last because it reads the layers. Unweighted Jacobians can be
 * reused while their recorded inputs match bit for bit.
 */
#include "numik/IKManager.h"

#include "numik/AnatomicalAccess.h"
#include "numik/ChainLength.h"
#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/PositionEffector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velk::numik {

// False means either that no usable step came back or that the step was within tolerance; in the
// second case it has still been applied.
bool IKManager::Solve(double tolerance, bool multiFrame)
{
    const maths::MatrixNxM step = multiFrame ? SolveFrames(tolerance) : SolvePose(tolerance);
    const maths::MatrixNxM q = GetJointParameters();
    if (step.GetRows() == 0 || step.GetRows() != q.GetRows()) {
        return false;
    }
    SetJointParameters(q + step);
    return Moves(step, tolerance);
}

// The tolerance is a length, so rotations are compared with the angle that sweeps it at full
// reach: 0.001 with a reach of 2 gives 0.0005 rad. A NaN entry fails the comparison and does not
// count as movement.
bool IKManager::Moves(const maths::MatrixNxM& step, double tolerance) const
{
    const double reach = GetReach();
    const double turn = reach > 0.0 ? tolerance / reach : tolerance;
    for (const Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        const unsigned first = static_cast<unsigned>(node->GetParameterOffset());
        if (count == 0 || first + static_cast<unsigned>(count) > step.GetRows()) {
            continue;
        }
        // With six parameters the first three are rotations and the rest translations; with fewer,
        // all are rotations.
        const int turning = count == 6 ? 3 : count;
        for (int i = 0; i < count; ++i) {
            if (std::fabs(step[first + static_cast<unsigned>(i)][0]) > (i < turning ? turn : tolerance)) {
                return true;
            }
        }
    }
    return false;
}

// The returned count includes the last step that no longer moved, and stays the same when the
// start state is restored.
int IKManager::SolveSteps(int maxSteps, double tolerance)
{
    const std::vector<double> start = SaveJointState();
    const std::vector<maths::Real3> startPositions = JointPositions();
    const double bound = TranslationBound();
    int steps = 0;
    while (steps < maxSteps) {
        ++steps;
        const bool moved = Solve(tolerance, false);
        // Comes before the break so that the final, sub-tolerance step is refreshed too.
        Refresh();
        if (!moved) {
            break;
        }
    }
    if (!WithinBound(startPositions, bound)) {
        RestoreJointState(start);
        Refresh();
    }
    return steps;
}

std::vector<maths::Real3> IKManager::JointPositions() const
{
    std::vector<maths::Real3> positions;
    positions.reserve(m_Joints.size());
    for (const Node3d* node : m_Joints) {
        positions.push_back(anatomy::WorldMatrixOf(node->GetJoint()).GetTranslation());
    }
    return positions;
}

double IKManager::TranslationBound() const
{
    // Every joint a solve moves lies on a path from the root to an effector's joint.
    double reach = 0.0;
    double farthest = 0.0;
    for (const Effector* effector : m_SolvedEffectors) {
        reach = std::max(reach, GetPathLength(m_TopologicalRoot, anatomy::AsNode(effector->GetAttachedJoint())));
        if (const auto* position = dynamic_cast<const PositionEffector*>(effector)) {
            const double distance = position->Distance();
            if (std::isfinite(distance)) {
                farthest = std::max(farthest, distance);
            }
        }
    }
    return 2.0 * (reach + farthest);
}

bool IKManager::WithinBound(const std::vector<maths::Real3>& startPositions, double bound) const
{
    for (const double value : SaveJointState()) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    const std::vector<maths::Real3> now = JointPositions();
    for (std::size_t k = 0; k < now.size() && k < startPositions.size(); ++k) {
        const double moved = (now[k] - startPositions[k]).Length();
        // Written as a negation so that a NaN distance is rejected as well.
        if (!(moved <= bound)) {
            return false;
        }
    }
    return true;
}

// Each effector contributes the square root of its weight, so weights 4 and 1 pass 2 and 1; an
// effector whose layer is not found is skipped.
void IKManager::ResetWeightSums()
{
    for (Layer* layer : m_Layers) {
        layer->SetWeightSum(0.0);
    }
    for (Effector* effector : m_SolvedEffectors) {
        if (Layer* layer = GetLayer(effector->GetLayerIndex())) {
            layer->AddToWeightSum(std::sqrt(effector->GetWeight()));
        }
    }
}

void IKManager::ClearLayerRows()
{
    // Rows of an effector removed without a rebuild must not keep pulling.
    for (Layer* layer : m_Layers) {
        layer->GetJacobian().SetZero();
        layer->GetTask().SetZero();
    }
}

void IKManager::UpdateAndWeightEffectors()
{
    if (JacobiansStillCurrent()) {
        for (Layer* layer : m_Layers) {
            layer->GetTask().SetZero();
        }
        for (Effector* effector : m_SolvedEffectors) {
            effector->UpdateTask();
        }
    } else {
        ClearLayerRows();
        for (Effector* effector : m_SolvedEffectors) {
            effector->Update();
        }
    }
    // Weighting scales the Jacobians in place: from here on they must be rebuilt.
    m_JacobianLayerBuild = -1;
    for (Effector* effector : m_SolvedEffectors) {
        effector->ApplyWeight();
    }
}

// Flattens the values in a fixed order, since the result is compared by position. A joint with
// three parameters takes 45 numbers: its type, two 4x4 matrices, a 3x3 frame and the parameters.
// Effector targets are left out, so moving only a target does not make the Jacobians stale.
void IKManager::CollectJacobianInputs(std::vector<double>& out) const
{
    out.clear();
    auto matrix = [&out](const maths::Matrix4x4& m) {
        for (unsigned r = 0; r < 4; ++r) {
            out.insert(out.end(), m[r], m[r] + 4);
        }
    };
    double values[6];
    for (const Node3d* node : m_Joints) {
        const skeleton::Joint* joint = node->GetJoint();
        if (joint == nullptr) {
            continue;
        }
        out.push_back(node->GetAnatomicalType());
        matrix(anatomy::WorldMatrixOf(joint));
        matrix(anatomy::LocalMatrixOf(joint));
        const maths::Matrix3x3 frame = anatomy::FrameOf(joint);
        for (unsigned r = 0; r < 3; ++r) {
            out.insert(out.end(), frame[r], frame[r] + 3);
        }
        node->GetParameters(values);
        out.insert(out.end(), values, values + node->GetNbParameters());
    }
    for (const Effector* effector : m_SolvedEffectors) {
        if (effector->GetAttachedJoint() == nullptr) {
            continue;
        }
        matrix(anatomy::WorldMatrixOf(effector->GetAttachedJoint()));
        if (const auto* position = dynamic_cast<const PositionEffector*>(effector)) {
            const maths::Real3 offset = position->GetOffset();
            out.insert(out.end(), { offset.x, offset.y, offset.z });
        }
        for (std::size_t k = 0; k < m_Joints.size(); ++k) {
            out.push_back(effector->Influences(k) ? 1.0 : 0.0);
        }
    }
}

bool IKManager::JacobiansStillCurrent()
{
    if (m_JacobianLayerBuild != m_LayerBuilds) {
        return false;
    }
    CollectJacobianInputs(m_InputsScratch);
    return m_InputsScratch.size() == m_JacobianInputs.size()
        && std::memcmp(m_InputsScratch.data(), m_JacobianInputs.data(), m_InputsScratch.size() * sizeof(double)) == 0;
}

maths::MatrixNxM IKManager::SolvePose(double /*tolerance*/)
{
    if (m_NbParameters <= 0) {
        return maths::MatrixNxM();
    }
    ResetWeightSums();
    UpdateAndWeightEffectors();
    // Null matrices make SolveStep read each layer's own Jacobian and task, which the two calls
    // above have just prepared.
    return SolveStep(nullptr, nullptr);
}

} // namespace velk::numik
