#include "numik/IKManager.h"

#include "numik/AnatomicalAccess.h"
#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/LinearAlgebra.h"
#include "numik/Node3d.h"
#include "numik/PositionEffector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velk::numik {

namespace {

// The second reference pull is bounded by the first one's size through this angle (radians).
const double kSecondPullAngle = 0.3491111111111111;

} // namespace

bool IKManager::Solve(double tolerance, bool multiFrame)
{
    const maths::MatrixNxM step = multiFrame ? SolveFrames(tolerance) : SolvePose(tolerance);
    const maths::MatrixNxM q = GetJointParameters();
    if (step.GetRows() == 0 || step.GetRows() != q.GetRows()) {
        return false;
    }
    bool moves = false;
    for (unsigned i = 0; i < step.GetRows() && !moves; ++i) {
        moves = step[i][0] != 0.0f;
    }
    SetJointParameters(q + step);
    return moves;
}

int IKManager::SolveSteps(int maxSteps, double tolerance)
{
    int steps = 0;
    while (steps < maxSteps) {
        ++steps;
        const bool moved = Solve(tolerance, false);
        Refresh();

        if (!moved) {
            break;
        }
    }
    return steps;
}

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

maths::MatrixNxM IKManager::SolvePose(double tolerance)
{
    if (m_NbParameters <= 0) {
        return maths::MatrixNxM();
    }
    const unsigned n = static_cast<unsigned>(m_NbParameters);
    maths::MatrixNxM P(n, static_cast<int>(n));
    P.SetIdentity();
    maths::MatrixNxM start(n, 1);
    ResetWeightSums();
    if (m_Mode == 1) {
        return SolveStepMultiCore(P, start, tolerance);
    }
    return SolveStepSerial(P, start);
}

maths::MatrixNxM IKManager::SolveStepSerial(maths::MatrixNxM& P, maths::MatrixNxM& dq)
{
    thread_local LayerWork layerWork;
    const maths::MatrixNxM q0 = GetJointParameters();
    UpdateAndWeightEffectors();
    for (Layer* layer : m_Layers) {
        LayerWork& w = layerWork;
        w.J = layer->GetJacobian();
        MaskFrozenJoints(w.J);
        MultiplyInto(w.J, dq, w.product, w.scratch);
        w.residual = layer->GetTask();
        w.residual -= w.product;
        MultiplyByProjectorInto(w.J, P, w.JP, w.scratch);
        layer->GetResidualTask() = w.residual;
        layer->GetProjectedJacobian() = w.JP;
        DampedPseudoInverse(
            w.JP, w.residual, m_MaxDamping, layer->GetReach(), layer->GetPseudoInverse(), layer->GetProjector());
        MultiplyInto(layer->GetPseudoInverse(), w.residual, w.product, w.scratch);
        dq += w.product;
        P -= layer->GetProjector();
    }
    if (m_RefPoseDelta.GetRows() > 0 && m_RefPoseMode != 0) {
        ApplyReferenceTerms(q0, P, dq, kReferenceGain);
    }
    ApplyJointWeights(dq);
    HoldSidesInStep(nullptr, dq);
    BoundStep(dq);
    return dq;
}

void IKManager::ApplyReferenceTerms(
    const maths::MatrixNxM& q0, maths::MatrixNxM& P, maths::MatrixNxM& dq, double firstGain)
{
    SetPoseAndRefresh(q0 + dq);
    ComputeRefPoseDelta(firstGain);
    const bool haveFirst = m_RefPoseDelta.GetRows() == dq.GetRows();
    const float o = haveFirst ? m_RefPoseDelta.Norm() : 0.0f;
    float t = 0.0f;
    if (o != 0.0f) {
        const maths::MatrixNxM c = P * (m_RefPoseDelta / o);
        const maths::MatrixNxM b = c * o;
        t = b.Norm();
        if (static_cast<double>(t) > 1e-5) {
            dq += b;
        }
        const float u = c.Norm();
        if (u != 0.0f) {
            P -= (c * c.Transposed()) / u;
        }
    }
    // A zero first pull (o = 0) leaves the second one undefined in the original
    // arithmetic (0 / 0); neither term then moves the step.
    if (o != 0.0f) {
        SetPoseAndRefresh(q0 + dq);
        ComputeSecondRefPoseDelta(std::tan(kSecondPullAngle) * t);
        if (m_SecondRefPoseDelta.GetRows() == dq.GetRows()) {
            const maths::MatrixNxM s = P * m_SecondRefPoseDelta;
            if (static_cast<double>(s.Norm()) > 1e-5) {
                dq += s;
            }
        }
    }
    SetPoseAndRefresh(q0);
}

} // namespace velk::numik
