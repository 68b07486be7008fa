#include "numik/IKManager.h"

#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/LinearAlgebra.h"
#include "numik/ProcessorCount.h"

#include <algorithm>
#include <cmath>

namespace velk::numik {

void ComputeCandidate(threaddata* data)
{
    *data->U = *data->sharedU;
    *data->S = *data->sharedS;
    *data->V = *data->sharedV;
    const double lambda = DampingForBound(data->dampingBound, *data->smallest);
    DampSingularValues(*data->S, lambda);
    *data->pseudoInverse = ComposePseudoInverse(*data->U, *data->S, *data->V, *data->transposed);
    maths::MatrixNxM& cleared = *data->transposed ? *data->U : *data->V;
    for (int c = 0; c < cleared.GetCols(); ++c) {
        if (static_cast<unsigned>(c) < data->S->GetRows() && (*data->S)[c][c] == 0.0f) {
            for (unsigned r = 0; r < cleared.GetRows(); ++r) {
                cleared[r][c] = 0.0f;
            }
        }
    }
    *data->step = *data->pseudoInverse * *data->task;
}

void SearchDamping(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector, IKManager* manager, const maths::MatrixNxM& dq,
    double tolerance, Layer* nextLayer)
{
    constexpr int N = IKManager::kDampingCandidates;
    maths::MatrixNxM U;
    maths::MatrixNxM S;
    maths::MatrixNxM V;
    double smallest = 0.0;
    bool transposed = false;
    TruncatedSvd(A, U, S, V, smallest, transposed);
    const maths::MatrixNxM q0 = manager->GetJointParameters();
    const double unit = (maxDamping / N) * std::max(0.03 * reach, static_cast<double>(e.Norm()));

    std::vector<threaddata> records(N);
    std::vector<maths::MatrixNxM> ownU(N);
    std::vector<maths::MatrixNxM> ownS(N);
    std::vector<maths::MatrixNxM> ownV(N);
    std::vector<maths::MatrixNxM> inverses(N);
    std::vector<maths::MatrixNxM> steps(N);
    for (int k = 0; k < N; ++k) {
        threaddata& record = records[k];
        record.dampingBound = k * unit;
        record.transposed = &transposed;
        record.sharedU = &U;
        record.sharedS = &S;
        record.sharedV = &V;
        record.U = &ownU[k];
        record.S = &ownS[k];
        record.V = &ownV[k];
        record.task = &e;
        record.pseudoInverse = &inverses[k];
        record.step = &steps[k];
        record.smallest = &smallest;
    }
    // One candidate copies the decomposition and multiplies it out: about k^3 + k^2 m
    // multiply-adds for k = min(r, n) and m = max(r, n).
    const double k = std::min<double>(A.GetRows(), A.GetCols());
    const double m = std::max<double>(A.GetRows(), A.GetCols());
    const double candidateWork = 2.0 * (k * k * k + k * k * m + m) + m * k + 2.0 * k * k;
    manager->RunParallel(N, candidateWork, [&records](int c) { ComputeCandidate(&records[c]); });

    std::vector<maths::MatrixNxM> work(N);
    if (nextLayer != nullptr) {
        for (maths::MatrixNxM& w : work) {
            w = maths::MatrixNxM(nextLayer->GetTask().GetRows(), 1);
        }
    }
    double best = 10000.0;
    int chosen = 0;
    for (int k = 0; k < N; ++k) {
        manager->SetJointParameters(q0 + dq + steps[k]);
        manager->Refresh();
        const double error = manager->ComputeCandidateError(work[k], nextLayer);
        if (best > error && std::fabs(best - error) > 1e-6) {
            best = error;
            chosen = k;
        }
    }
    if (nextLayer != nullptr) {
        nextLayer->GetTask() = work[chosen];
    }
    // Even the best candidate misses: one step more damping.
    if (best >= tolerance && chosen < N - 1) {
        ++chosen;
    }
    manager->SetJointParameters(q0);
    manager->Refresh();
    pseudoInverse = inverses[chosen];
    projector = RowSpaceProjector(U, S, V, transposed);
}

maths::MatrixNxM IKManager::SolveStepMultiCore(maths::MatrixNxM& P, maths::MatrixNxM& dq, double tolerance)
{
    const maths::MatrixNxM q0 = GetJointParameters();
    UpdateAndWeightEffectors();
    for (std::size_t l = 0; l < m_Layers.size(); ++l) {
        Layer* layer = m_Layers[l];
        Layer* next = l + 1 < m_Layers.size() ? m_Layers[l + 1] : nullptr;
        maths::MatrixNxM J = layer->GetJacobian();
        const maths::MatrixNxM e = layer->GetTask();
        MaskFrozenJoints(J);
        const maths::MatrixNxM JP = J * P;
        layer->GetProjectedJacobian() = JP;
        SearchDamping(JP, e, m_MaxDamping, layer->GetReach(), layer->GetPseudoInverse(), layer->GetProjector(), this,
            dq, tolerance, next);
        dq += layer->GetPseudoInverse() * e;
        P -= layer->GetProjector();
    }
    SetPoseAndRefresh(q0 + dq);
    if (m_RefPoseDelta.GetRows() > 0 && m_RefPoseMode != 0) {
        const double gain = SearchReferenceGain(q0, P, dq, tolerance);
        ApplyReferenceTerms(q0, P, dq, gain);
    }
    SetPoseAndRefresh(q0);
    ApplyJointWeights(dq);
    return dq;
}

std::vector<double> IKManager::ReferenceGainCandidates()
{
    const int K = 2 * GetProcessorCount();
    const float divisor = static_cast<float>(K - 1);
    std::vector<double> gains;
    for (int i = 0; i < K; ++i) {
        gains.push_back(0.01 + i * 0.49 / divisor);
    }
    return gains;
}

double IKManager::SearchReferenceGain(
    const maths::MatrixNxM& q0, const maths::MatrixNxM& P, const maths::MatrixNxM& dq, double tolerance)
{
    double chosen = 0.01;
    for (const double gain : ReferenceGainCandidates()) {
        maths::MatrixNxM s = dq;
        ComputeRefPoseDelta(gain);
        const float o = m_RefPoseDelta.Norm();
        if (o != 0.0f && m_RefPoseDelta.GetRows() == dq.GetRows()) {
            const maths::MatrixNxM r = (P * (m_RefPoseDelta / o)) * o;
            if (static_cast<double>(r.Norm()) > 1e-5) {
                s += r;
            }
        }
        SetPoseAndRefresh(q0 + s);
        if (ComputeError() < tolerance) {
            chosen = gain;
        }
    }
    return chosen;
}

} // namespace velk::numik
