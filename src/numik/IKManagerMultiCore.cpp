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
    // Each thread keeps its own work matrices, so a candidate allocates nothing once the
    // sizes have been seen.
    thread_local ComposeScratch scratch;
    *data->U = *data->sharedU;
    *data->S = *data->sharedS;
    *data->V = *data->sharedV;
    const double lambda = DampingForBound(data->dampingBound, *data->smallest);
    DampSingularValues(*data->S, lambda);
    ComposePseudoInverseInto(*data->U, *data->S, *data->V, *data->transposed, *data->pseudoInverse, scratch);
    maths::MatrixNxM& cleared = *data->transposed ? *data->U : *data->V;
    for (int c = 0; c < cleared.GetCols(); ++c) {
        if (static_cast<unsigned>(c) < data->S->GetRows() && (*data->S)[c][c] == 0.0f) {
            for (unsigned r = 0; r < cleared.GetRows(); ++r) {
                cleared[r][c] = 0.0f;
            }
        }
    }
    MultiplyInto(*data->pseudoInverse, *data->task, *data->step, scratch.t);
}

namespace {

// What one layer's damping search works in, kept between searches by the thread that
// runs them so that the candidates allocate nothing once the sizes have been seen.
struct SearchState {
    maths::MatrixNxM U;
    maths::MatrixNxM S;
    maths::MatrixNxM V;
    maths::MatrixNxM q0;
    maths::MatrixNxM trial;
    threaddata records[IKManager::kDampingCandidates];
    maths::MatrixNxM ownU[IKManager::kDampingCandidates];
    maths::MatrixNxM ownS[IKManager::kDampingCandidates];
    maths::MatrixNxM ownV[IKManager::kDampingCandidates];
    maths::MatrixNxM inverses[IKManager::kDampingCandidates];
    maths::MatrixNxM steps[IKManager::kDampingCandidates];
    maths::MatrixNxM work[IKManager::kDampingCandidates];
    ComposeScratch scratch;
};

} // namespace

void SearchDamping(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector, IKManager* manager, const maths::MatrixNxM& dq,
    double tolerance, Layer* nextLayer)
{
    constexpr int N = IKManager::kDampingCandidates;
    thread_local SearchState state;
    SearchState& s = state;
    double smallest = 0.0;
    bool transposed = false;
    TruncatedSvd(A, s.U, s.S, s.V, smallest, transposed);
    manager->ReadJointParameters(s.q0);
    const double unit = (maxDamping / N) * std::max(0.03 * reach, static_cast<double>(e.Norm()));

    for (int k = 0; k < N; ++k) {
        threaddata& record = s.records[k];
        record.dampingBound = k * unit;
        record.transposed = &transposed;
        record.sharedU = &s.U;
        record.sharedS = &s.S;
        record.sharedV = &s.V;
        record.U = &s.ownU[k];
        record.S = &s.ownS[k];
        record.V = &s.ownV[k];
        record.task = &e;
        record.pseudoInverse = &s.inverses[k];
        record.step = &s.steps[k];
        record.smallest = &smallest;
    }
    // One candidate copies the decomposition and multiplies it out: about k^3 + k^2 m
    // multiply-adds for k = min(r, n) and m = max(r, n).
    const double k = std::min<double>(A.GetRows(), A.GetCols());
    const double m = std::max<double>(A.GetRows(), A.GetCols());
    const double candidateWork = 2.0 * (k * k * k + k * k * m + m) + m * k + 2.0 * k * k;
    threaddata* records = s.records;
    manager->RunParallel(N, candidateWork, [records](int c) { ComputeCandidate(&records[c]); });

    if (nextLayer != nullptr) {
        for (maths::MatrixNxM& w : s.work) {
            if (w.GetRows() != nextLayer->GetTask().GetRows() || w.GetCols() != 1) {
                w = maths::MatrixNxM(nextLayer->GetTask().GetRows(), 1);
            }
            w.SetZero();
        }
    }
    double best = 10000.0;
    int chosen = 0;
    for (int c = 0; c < N; ++c) {
        // (q0 + dq) + step, element by element, as the sum of the three would be formed.
        s.trial = s.q0;
        s.trial += dq;
        s.trial += s.steps[c];
        manager->SetJointParameters(s.trial);
        manager->Refresh();
        const double error = manager->ComputeCandidateError(s.work[c], nextLayer);
        if (best > error && std::fabs(best - error) > 1e-6) {
            best = error;
            chosen = c;
        }
    }
    if (nextLayer != nullptr) {
        nextLayer->GetTask() = s.work[chosen];
    }
    // Even the best candidate misses: one step more damping.
    if (best >= tolerance && chosen < N - 1) {
        ++chosen;
    }
    manager->SetJointParameters(s.q0);
    manager->Refresh();
    pseudoInverse = s.inverses[chosen];
    RowSpaceProjectorInto(s.U, s.S, s.V, transposed, projector, s.scratch);
}

maths::MatrixNxM IKManager::SolveStepMultiCore(maths::MatrixNxM& P, maths::MatrixNxM& dq, double tolerance)
{
    thread_local LayerWork layerWork;
    const maths::MatrixNxM q0 = GetJointParameters();
    UpdateAndWeightEffectors();
    for (std::size_t l = 0; l < m_Layers.size(); ++l) {
        Layer* layer = m_Layers[l];
        Layer* next = l + 1 < m_Layers.size() ? m_Layers[l + 1] : nullptr;
        LayerWork& w = layerWork;
        w.J = layer->GetJacobian();
        w.e = layer->GetTask();
        MaskFrozenJoints(w.J);
        MultiplyByProjectorInto(w.J, P, w.JP, w.scratch);
        layer->GetProjectedJacobian() = w.JP;
        SearchDamping(w.JP, w.e, m_MaxDamping, layer->GetReach(), layer->GetPseudoInverse(), layer->GetProjector(),
            this, dq, tolerance, next);
        MultiplyInto(layer->GetPseudoInverse(), w.e, w.product, w.scratch);
        dq += w.product;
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
