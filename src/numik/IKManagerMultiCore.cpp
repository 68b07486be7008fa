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
    // sizes have been seen. Damping changes only the singular values: the candidate damps
    // its own copy of S and composes with the shared U and V, which stay as decomposed
    // (the projector is made from them once, by the search).
    thread_local ComposeScratch scratch;
    *data->S = *data->sharedS;
    const double lambda = DampingForBound(data->dampingBound, *data->smallest);
    DampSingularValues(*data->S, lambda);
    ComposePseudoInverseInto(
        *data->sharedU, *data->S, *data->sharedV, *data->transposed, *data->pseudoInverse, scratch);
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
    maths::MatrixNxM ownS[IKManager::kDampingCandidates];
    maths::MatrixNxM inverses[IKManager::kDampingCandidates];
    maths::MatrixNxM steps[IKManager::kDampingCandidates];
    maths::MatrixNxM work[IKManager::kDampingCandidates];
    double errors[IKManager::kDampingCandidates] = {};
    // The candidate each one repeats (itself when it is formed), and the formed ones.
    int twin[IKManager::kDampingCandidates] = {};
    int formed[IKManager::kDampingCandidates] = {};
    // Position and orientation errors at the entry pose and after each candidate, for the
    // last layer's test of whether the manager node would go on.
    double startSplit[2] = {};
    double splits[IKManager::kDampingCandidates][2] = {};
    ComposeScratch scratch;
    maths::MatrixNxM direction;
    maths::MatrixNxM projected;
    maths::MatrixNxM escapeStep;
    maths::MatrixNxM escapeWork;
    maths::MatrixNxM bestEscapeWork;
    // Trial poses set by this search, for the manager's counts.
    int candidateTrials = 0;
    int stepOutTrials = 0;
};

// Takes `count` step-out trial poses from the escape's allowance; false, taking none,
// when fewer are left.
bool SpendTrials(SearchState& s, CutDirectionEscape& escape, int count)
{
    if (escape.trialsLeft >= 0) {
        if (escape.trialsLeft < count) {
            return false;
        }
        escape.trialsLeft -= count;
    }
    escape.trialsSpent += count;
    s.stepOutTrials += count;
    return true;
}

// Lengths, in radians along a unit joint-space direction, tried for a step out of a stall
// on a cut direction: from well past the cut (about 0.016 rad of a stretched arm's elbow)
// to the bend a target a few centimetres closer than full reach asks for.
constexpr double kEscapeLengths[] = { 0.03125, 0.0625, 0.125, 0.25, 0.5, 1.0 };

// Gives `work` the shape of the next layer's task, zeroed: the effectors of that layer
// fill their rows in it at a trial pose.
void PrepareWork(maths::MatrixNxM& work, const Layer* nextLayer)
{
    if (nextLayer == nullptr) {
        return;
    }
    const unsigned rows = nextLayer->GetTask().GetRows();
    if (work.GetRows() != rows || work.GetCols() != 1) {
        work = maths::MatrixNxM(rows, 1);
    }
    work.SetZero();
}

// Sets the pose q0 + dq + step (+ extra) and returns the error there, filling `work`
// for the next layer as a candidate's evaluation does.
double TrialError(SearchState& s, IKManager& manager, const maths::MatrixNxM& dq, const maths::MatrixNxM& step,
    const maths::MatrixNxM* extra, maths::MatrixNxM& work, Layer* nextLayer, double* split = nullptr)
{
    PrepareWork(work, nextLayer);
    // (q0 + dq) + step, element by element, as the sum of the three would be formed.
    s.trial = s.q0;
    s.trial += dq;
    s.trial += step;
    if (extra != nullptr) {
        s.trial += *extra;
    }
    manager.SetJointParameters(s.trial);
    manager.Refresh();
    return manager.ComputeCandidateError(work, nextLayer, split);
}

// Sets the pose q0 + dq (+ step) and returns the error of the effectors of the layers up
// to `level` (the layers below have no say in this layer's step).
double ErrorThrough(
    SearchState& s, IKManager& manager, const maths::MatrixNxM& dq, const maths::MatrixNxM* step, int level)
{
    s.trial = s.q0;
    s.trial += dq;
    if (step != nullptr) {
        s.trial += *step;
    }
    manager.SetJointParameters(s.trial);
    manager.Refresh();
    return manager.ComputeErrorAbove(level + 1);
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

// Bound under which a kept singular value counts as weak: a fifth of the largest. Along
// such a direction (an elbow a few degrees from straight) the candidates help little:
// without damping the step overshoots far, and the first damped candidate already removes
// most of it, so the error can come to a standstill short of the target.
double WeakSingularBound(const maths::MatrixNxM& S)
{
    double largest = 0.0;
    for (int i = 0; i < S.GetCols() && static_cast<unsigned>(i) < S.GetRows(); ++i) {
        largest = std::max(largest, static_cast<double>(S[i][i]));
    }
    return largest / 5.0;
}

// Tries the chosen step lengthened both ways along every cut direction the higher layers
// leave free, and along every kept one under `weakBelow`; keeps the one that lowers the
// error of this layer and the ones above most (from `chosenError`), when one does. Below
// the first layer an escape may not buy its gain from the layers above: their error may
// not grow past what the chosen step leaves them.
void EscapeAlongCutDirections(SearchState& s, IKManager& manager, const maths::MatrixNxM& dq, int chosen,
    bool transposed, Layer* nextLayer, double weakBelow, double chosenError, CutDirectionEscape& escape)
{
    const maths::MatrixNxM& W = transposed ? s.U : s.V;
    const unsigned n = W.GetRows();
    const maths::MatrixNxM* P = escape.projector;
    const bool useProjector = P != nullptr && P->GetRows() == n && static_cast<unsigned>(P->GetCols()) == n;
    const int level = escape.layersSearched;
    if (level > 0 && !SpendTrials(s, escape, 1)) {
        return;
    }
    const double aboveBound = level > 0 ? ErrorThrough(s, manager, dq, &s.steps[chosen], level - 1) + 1e-6 : 0.0;
    double best = chosenError;
    double bestTotal = escape.error;
    bool spent = false;
    for (int c = 0; c < W.GetCols() && static_cast<unsigned>(c) < s.S.GetRows() && !spent; ++c) {
        const double value = s.S[c][c];
        if (value != 0.0 && !(value < weakBelow)) {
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
        if (escape.reached.size() == n) {
            for (unsigned r = 0; r < n; ++r) {
                if (!escape.reached[r]) {
                    s.projected[r][0] = 0.0f;
                }
            }
        }
        const float length = s.projected.Norm();
        // A direction the higher layers hold is left to them (what is left of it is noise).
        if (!(length > 1e-3f)) {
            continue;
        }
        for (const double escapeLength : kEscapeLengths) {
            for (const double sign : { 1.0, -1.0 }) {
                if (spent || !SpendTrials(s, escape, 1)) {
                    spent = true;
                    break;
                }
                s.escapeStep = s.projected * static_cast<float>(sign * escapeLength / length);
                const double total
                    = TrialError(s, manager, dq, s.steps[chosen], &s.escapeStep, s.escapeWork, nextLayer);
                if (level > 0 && manager.ComputeErrorAbove(level) > aboveBound) {
                    continue;
                }
                const double error = nextLayer != nullptr ? manager.ComputeErrorAbove(level + 1) : total;
                if (best > error && std::fabs(best - error) > 1e-6) {
                    best = error;
                    bestTotal = total;
                    escape.step = s.escapeStep;
                    std::swap(s.bestEscapeWork, s.escapeWork);
                }
            }
        }
    }
    if (escape.step.GetRows() > 0) {
        escape.error = bestTotal;
        if (nextLayer != nullptr) {
            nextLayer->GetTask() = s.bestEscapeWork;
        }
    }
}

// A chosen step that lowers the error by less than this share of it creeps.
constexpr double kCreepingShare = 0.1;

// The manager node's rule for going on after a step from the errors `before` to `after`
// (position, orientation), and what it counts as reached; its orientation bounds are
// constants of its own.
constexpr double kNodeOrientationBound = 0.01;
constexpr double kNodeOrientationMove = 1e-4;

bool NodeStopsShort(const double before[2], const double after[2], double tolerance)
{
    const bool goesOn = (after[0] > tolerance && std::fabs(after[0] - before[0]) > 0.01 * tolerance)
        || (after[1] > kNodeOrientationBound && std::fabs(after[1] - before[1]) > kNodeOrientationMove);
    const bool reached = after[0] <= tolerance && after[1] <= kNodeOrientationBound;
    return !goesOn && !reached;
}

// After a layer's candidates, two ways out of a solve that would end short of its targets:
// - where even the best candidate would leave this layer and the ones above short of the
//   tolerance and lower their error by less than the manager node needs to go on, a step
//   along the cut directions;
// - where, after the last layer, the chosen step would make the manager node stop short
//   of its targets, or, on a second try (IKManager::SetStepOutOfCreep), where it lowers the
//   error by less than a tenth, a step along the weak or cut directions.
// The candidates' errors are of every effector; a layer with layers below it weighs only
// its own and the ones above.
void Escape(SearchState& s, IKManager& manager, const maths::MatrixNxM& dq, int bestIndex, int chosen, bool transposed,
    Layer* nextLayer, double tolerance, CutDirectionEscape& escape)
{
    const int level = escape.layersSearched;
    double start = escape.error;
    double best = s.errors[bestIndex];
    double chosenError = s.errors[chosen];
    escape.step = maths::MatrixNxM();
    escape.error = s.errors[chosen];
    const bool cut = HasCutDirection(s.S);
    if (best >= tolerance && nextLayer != nullptr && (cut || escape.leaveCreep)) {
        // Without these three poses no step-out can be weighed.
        if (!SpendTrials(s, escape, 3)) {
            return;
        }
        start = ErrorThrough(s, manager, dq, nullptr, level);
        best = ErrorThrough(s, manager, dq, &s.steps[bestIndex], level);
        chosenError = ErrorThrough(s, manager, dq, &s.steps[chosen], level);
    }
    if (cut && best >= tolerance && start - best < 0.01 * tolerance) {
        EscapeAlongCutDirections(s, manager, dq, chosen, transposed, nextLayer, 0.0, chosenError, escape);
    }
    if (escape.step.GetRows() > 0) {
        return;
    }
    const bool stopsShort = nextLayer == nullptr && NodeStopsShort(s.startSplit, s.splits[chosen], tolerance);
    const bool creeps = escape.leaveCreep && best >= tolerance && start - chosenError < kCreepingShare * start;
    if (stopsShort || creeps) {
        EscapeAlongCutDirections(
            s, manager, dq, chosen, transposed, nextLayer, WeakSingularBound(s.S), chosenError, escape);
    }
}

} // namespace

void MarkReachedParameters(const maths::MatrixNxM& J, std::vector<bool>& reached)
{
    for (int c = 0; c < J.GetCols() && static_cast<std::size_t>(c) < reached.size(); ++c) {
        for (unsigned r = 0; r < J.GetRows() && !reached[static_cast<std::size_t>(c)]; ++r) {
            if (J[r][static_cast<unsigned>(c)] != 0.0f) {
                reached[static_cast<std::size_t>(c)] = true;
            }
        }
    }
}

void SearchDamping(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector, IKManager* manager, const maths::MatrixNxM& dq,
    double tolerance, Layer* nextLayer, CutDirectionEscape* escape)
{
    constexpr int N = IKManager::kDampingCandidates;
    thread_local SearchState state;
    SearchState& s = state;
    s.candidateTrials = 0;
    s.stepOutTrials = 0;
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
        record.S = &s.ownS[k];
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
    // Candidates whose bounds give the same damping (none, for every bound under the
    // smallest kept singular value) have the same pseudo-inverse and step to the bit, and
    // a trial pose depends on its parameters alone: each is formed and tried once.
    int distinct = 0;
    for (int c = 0; c < N; ++c) {
        const double lambda = DampingForBound(s.records[c].dampingBound, smallest);
        s.twin[c] = c;
        for (int t = 0; t < c; ++t) {
            if (s.twin[t] == t && DampingForBound(s.records[t].dampingBound, smallest) == lambda) {
                s.twin[c] = t;
                break;
            }
        }
        if (s.twin[c] == c) {
            s.formed[distinct++] = c;
        }
    }
    threaddata* records = s.records;
    const int* formed = s.formed;
    manager->RunParallel(distinct, candidateWork, [records, formed](int i) { ComputeCandidate(&records[formed[i]]); });

    const bool split = escape != nullptr && nextLayer == nullptr;
    if (split) {
        manager->ComputeCandidateError(s.work[0], nullptr, s.startSplit);
    }
    double best = 10000.0;
    int chosen = 0;
    for (int c = 0; c < N; ++c) {
        const int t = s.twin[c];
        if (t != c) {
            s.steps[c] = s.steps[t];
            s.work[c] = s.work[t];
            s.splits[c][0] = s.splits[t][0];
            s.splits[c][1] = s.splits[t][1];
        }
        if (t == c) {
            ++s.candidateTrials;
        }
        const double error = t != c
            ? s.errors[t]
            : TrialError(s, *manager, dq, s.steps[c], nullptr, s.work[c], nextLayer, split ? s.splits[c] : nullptr);
        s.errors[c] = error;
        if (best > error && std::fabs(best - error) > 1e-6) {
            best = error;
            chosen = c;
        }
    }
    if (nextLayer != nullptr) {
        nextLayer->GetTask() = s.work[chosen];
    }
    const int bestIndex = chosen;
    // Even the best candidate misses: one step more damping.
    if (best >= tolerance && chosen < N - 1) {
        ++chosen;
    }
    if (escape != nullptr) {
        Escape(s, *manager, dq, bestIndex, chosen, transposed, nextLayer, tolerance, *escape);
        ++escape->layersSearched;
    }
    manager->CountTrials(s.candidateTrials, s.stepOutTrials);
    manager->SetJointParameters(s.q0);
    manager->Refresh();
    pseudoInverse = s.inverses[s.twin[chosen]];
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
    escape.leaveCreep = m_StepOutOfCreep;
    escape.trialsLeft = m_PoseStepOuts ? -1 : 0;
    escape.reached.assign(static_cast<std::size_t>(q0.GetRows()), false);
    for (Layer* layer : m_Layers) {
        maths::MatrixNxM J = layer->GetJacobian();
        MaskFrozenJoints(J);
        MarkReachedParameters(J, escape.reached);
    }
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
    CountStepOutsOfAStep(escape.trialsSpent);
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
    const int K = kReferenceGainCandidates;
    const float divisor = static_cast<float>(K - 1);
    std::vector<double> gains;
    for (int i = 0; i < K; ++i) {
        gains.push_back(0.01 + i * 0.49 / divisor);
    }
    return gains;
}

std::vector<double> IKManager::FrameReferenceGainCandidates()
{
    const int K = kReferenceGainCandidates;
    const float step = static_cast<float>(0.95 / static_cast<float>(K - 1));
    std::vector<double> gains;
    for (int i = 0; i < K; ++i) {
        gains.push_back(0.05 + i * static_cast<double>(step));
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
