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
    double errors[IKManager::kDampingCandidates] = {};
    ComposeScratch scratch;
    maths::MatrixNxM direction;
    maths::MatrixNxM projected;
    maths::MatrixNxM escapeStep;
    maths::MatrixNxM escapeWork;
    maths::MatrixNxM bestEscapeWork;
};

// Lengths, in radians along a unit joint-space direction, tried for a step out of a stall
// on a cut direction: from well past the cut (about 0.016 rad of a stretched arm's elbow)
// to the bend a target a few centimetres closer than full reach asks for.
constexpr double kEscapeLengths[] = { 0.03125, 0.0625, 0.125, 0.25, 0.5, 1.0 };

// Sets the pose q0 + dq + step (+ extra) and returns the error there, filling `work`
// for the next layer as a candidate's evaluation does.
double TrialError(SearchState& s, IKManager& manager, const maths::MatrixNxM& dq, const maths::MatrixNxM& step,
    const maths::MatrixNxM* extra, maths::MatrixNxM& work, Layer* nextLayer)
{
    // (q0 + dq) + step, element by element, as the sum of the three would be formed.
    s.trial = s.q0;
    s.trial += dq;
    s.trial += step;
    if (extra != nullptr) {
        s.trial += *extra;
    }
    manager.SetJointParameters(s.trial);
    manager.Refresh();
    return manager.ComputeCandidateError(work, nextLayer);
}

bool HasCutDirection(const maths::MatrixNxM& S)
{
    for (int i = 0; i < S.GetCols() && static_cast<unsigned>(i) < S.GetRows(); ++i) {
        if (S[i][i] == 0.0f) {
            return true;
        }
    }
    return false;
}

// Tries the chosen step lengthened both ways along every cut direction the higher layers
// leave free; keeps the one that lowers the error most, when one does.
void EscapeAlongCutDirections(SearchState& s, IKManager& manager, const maths::MatrixNxM& dq, int chosen,
    bool transposed, Layer* nextLayer, CutDirectionEscape& escape)
{
    const maths::MatrixNxM& W = transposed ? s.U : s.V;
    const unsigned n = W.GetRows();
    const maths::MatrixNxM* P = escape.projector;
    const bool useProjector = P != nullptr && P->GetRows() == n && static_cast<unsigned>(P->GetCols()) == n;
    double best = escape.error;
    for (int c = 0; c < W.GetCols() && static_cast<unsigned>(c) < s.S.GetRows(); ++c) {
        if (s.S[c][c] != 0.0f) {
            continue;
        }
        if (s.direction.GetRows() != n || s.direction.GetCols() != 1) {
            s.direction = maths::MatrixNxM(n, 1);
        }
        for (unsigned r = 0; r < n; ++r) {
            s.direction[r][0] = W[r][c];
        }
        if (useProjector) {
            MultiplyInto(*P, s.direction, s.projected, s.scratch.t);
        } else {
            s.projected = s.direction;
        }
        const float length = s.projected.Norm();
        // A direction the higher layers hold is left to them (what is left of it is noise).
        if (!(length > 1e-3f)) {
            continue;
        }
        for (const double escapeLength : kEscapeLengths) {
            for (const double sign : { 1.0, -1.0 }) {
                s.escapeStep = s.projected * static_cast<float>(sign * escapeLength / length);
                const double error
                    = TrialError(s, manager, dq, s.steps[chosen], &s.escapeStep, s.escapeWork, nextLayer);
                if (best > error && std::fabs(best - error) > 1e-6) {
                    best = error;
                    escape.step = s.escapeStep;
                    std::swap(s.bestEscapeWork, s.escapeWork);
                }
            }
        }
    }
    if (escape.step.GetRows() > 0) {
        escape.error = best;
        if (nextLayer != nullptr) {
            nextLayer->GetTask() = s.bestEscapeWork;
        }
    }
}

} // namespace

void SearchDamping(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector, IKManager* manager, const maths::MatrixNxM& dq,
    double tolerance, Layer* nextLayer, CutDirectionEscape* escape)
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
        const double error = TrialError(s, *manager, dq, s.steps[c], nullptr, s.work[c], nextLayer);
        s.errors[c] = error;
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
    if (escape != nullptr) {
        escape->step = maths::MatrixNxM();
        const double start = escape->error;
        escape->error = s.errors[chosen];
        if (best >= tolerance && start - best < 0.01 * tolerance && HasCutDirection(s.S)) {
            EscapeAlongCutDirections(s, *manager, dq, chosen, transposed, nextLayer, *escape);
        }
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
    CutDirectionEscape escape;
    escape.projector = &P;
    escape.error = ComputeError();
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
            this, dq, tolerance, next, &escape);
        MultiplyInto(layer->GetPseudoInverse(), w.e, w.product, w.scratch);
        dq += w.product;
        if (escape.step.GetRows() == dq.GetRows()) {
            dq += escape.step;
        }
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
