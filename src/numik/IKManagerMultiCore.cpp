#include "numik/IKManager.h"

#include "numik/AnatomicalAccess.h"
#include "numik/BendSide.h"
#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/LinearAlgebra.h"
#include "numik/Node3d.h"
#include "numik/PositionEffector.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>

namespace velk::numik {

namespace {

// A layer's directions whose singular value is under kWeakPerError times its error are damped to that bound (at the
// manager node's default maximum damping; another maximum scales it): no step along such a direction is longer than
// the error over the bound, however close to straight a limb stands, while a target near enough for its directions to
// be strong is reached in plain Newton steps.
constexpr double kDefaultMaxDamping = 18.0;
constexpr double kWeakPerError = 0.7;
// The damping every direction keeps however small the error, per metre of the layer's reach (per unit when it has
// none): a stretched limb pulled past its reach then settles where it points at the target rather than wandering
// along the directions it can hardly move in.
constexpr double kDampingFloor = 0.02;

// The singular value, per metre of a layer's reach, under which the layers below it may move a direction it holds:
// only one the limbs can hardly move along, where holding it exactly would make the pose jump as it comes and goes.
constexpr double kProjectorFloor = 1e-3;

// A step turns no joint further than this (radians): beyond it the Jacobians it was taken from say little, and a limb
// near straight would swing past its target and back.
constexpr double kLongestTurn = 0.5;
// Parameter change of a central difference, in radians: well above the 1e-5 rad under which a rotation vector makes
// no rotation (Real3::ToQuaternion), well under any bend that matters.
constexpr double kSideDifference = 1e-4;
// A side whose gradient is shorter than this cannot be moved by its joint (a bone pointing along the normal).
constexpr double kNoGradient = 1e-9;
// How far past the margin a side found short of it is brought back, at most: so that the step that brings it back
// leaves it on the margin's right side, and the steps after it, with nothing else moving, move nothing.
constexpr double kSideOvershoot = 0.01;

// The least change of a side's value a step must make at the side value `value`: down to the margin where it is
// beyond it, and back past it, by up to kSideOvershoot, where it fell short. Continuous in the value.
double SideNeed(double value)
{
    const double short_ = kBendSideMargin - value;
    if (short_ <= 0.0) {
        return short_;
    }
    return short_ <= kSideOvershoot ? 2.0 * short_ : short_ + kSideOvershoot;
}

// How much of an effector's error a step asks to remove: nothing within half its tolerance, everything from the
// tolerance on, and between the two twice what lies beyond the half, so that a step taken there ends inside the half
// and the solve stops. Continuous in the error.
double ReachedShare(double error, double tolerance)
{
    const double inner = 0.5 * tolerance;
    if (!(tolerance > 0.0) || !(error > inner)) {
        return tolerance > 0.0 ? 0.0 : 1.0;
    }
    if (error >= tolerance) {
        return 1.0;
    }
    return 2.0 * (error - inner) / error;
}

bool IsIdentity(const maths::MatrixNxM& P)
{
    const unsigned n = P.GetRows();
    if (static_cast<unsigned>(P.GetCols()) != n) {
        return false;
    }
    for (unsigned r = 0; r < n; ++r) {
        const float* row = P[r];
        for (unsigned c = 0; c < n; ++c) {
            if (row[c] != (r == c ? 1.0f : 0.0f)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

double IKManager::WeakBound(double error, double maxDamping)
{
    return (maxDamping > 0.0 ? maxDamping : 0.0) / kDefaultMaxDamping * kWeakPerError * error;
}

double IKManager::ProjectorFloor(double reach)
{
    return kProjectorFloor * (reach > 0.0 ? reach : 1.0);
}

double IKManager::DampingFloor(double reach)
{
    return kDampingFloor * (reach > 0.0 ? reach : 1.0);
}

void IKManager::LayerMatrixOf(
    const FrameLayerMatrices& matrices, int level, unsigned rows, int cols, maths::MatrixNxM& out)
{
    auto it = matrices.find(level);
    if (it != matrices.end() && it->second.GetRows() == rows && it->second.GetCols() == cols) {
        out = it->second;
    } else {
        out = maths::MatrixNxM(rows, cols);
    }
}

void IKManager::ShrinkReachedRows(int level, maths::MatrixNxM& e, double positionTolerance) const
{
    const Layer* layer = GetLayer(level);
    if (layer == nullptr) {
        return;
    }
    const double weightSum = layer->GetWeightSum();
    for (const Effector* effector : m_SolvedEffectors) {
        const int first = effector->GetRowOffset();
        if (effector->GetLayerIndex() != level || first < 0 || static_cast<unsigned>(first) + 3 > e.GetRows()) {
            continue;
        }
        const double scale = weightSum > 0.0 ? std::sqrt(effector->GetWeight()) / weightSum : 1.0;
        if (!(scale > 0.0)) {
            continue;
        }
        double squared = 0.0;
        for (int r = first; r < first + 3; ++r) {
            squared += static_cast<double>(e[r][0]) * e[r][0];
        }
        const bool position = dynamic_cast<const PositionEffector*>(effector) != nullptr;
        const double share
            = ReachedShare(std::sqrt(squared) / scale, position ? positionTolerance : m_OrientationTolerance);
        if (share != 1.0) {
            for (int r = first; r < first + 3; ++r) {
                e[r][0] = static_cast<float>(e[r][0] * share);
            }
        }
    }
}

void IKManager::SolveLayersSmoothly(const FrameLayerMatrices* jacobians, const FrameLayerMatrices* tasks,
    double positionTolerance, maths::MatrixNxM& P, maths::MatrixNxM& dq)
{
    thread_local LayerWork w;
    const int n = m_NbParameters;
    const bool pulled = m_RefPoseDelta.GetRows() > 0 && m_RefPoseMode != 0;
    // From the identity, as a step from scratch starts, a Jacobian needs no projection until a layer takes its share.
    bool whole = IsIdentity(P);
    for (std::size_t l = 0; l < m_Layers.size(); ++l) {
        Layer* layer = m_Layers[l];
        const unsigned rows = static_cast<unsigned>(layer->GetRows());
        if (jacobians != nullptr && tasks != nullptr) {
            LayerMatrixOf(*jacobians, layer->GetLevel(), rows, n, w.J);
            LayerMatrixOf(*tasks, layer->GetLevel(), rows, 1, w.e);
        } else {
            w.J = layer->GetJacobian();
            w.e = layer->GetTask();
        }
        MaskFrozenJoints(w.J);
        ShrinkReachedRows(layer->GetLevel(), w.e, positionTolerance);
        MultiplyInto(w.J, dq, w.product, w.scratch);
        w.residual = w.e;
        w.residual -= w.product;
        if (whole) {
            w.JP = w.J;
        } else {
            MultiplyInto(w.J, P, w.JP, w.scratch);
        }
        layer->GetResidualTask() = w.residual;
        layer->GetProjectedJacobian() = w.JP;
        // A projector is needed only by what works in the space this layer leaves: the layers below, the pulls.
        const bool leaves = pulled || l + 1 < m_Layers.size();
        // The layer's projector is formed only where it is used; a layer with nothing below it keeps none.
        SmoothDampedPseudoInverse(w.JP, WeakBound(w.residual.Norm(), m_MaxDamping), DampingFloor(layer->GetReach()),
            layer->GetPseudoInverse(), leaves ? &layer->GetProjector() : nullptr, ProjectorFloor(layer->GetReach()));
        MultiplyInto(layer->GetPseudoInverse(), w.residual, w.product, w.scratch);
        dq += w.product;
        if (leaves) {
            P -= layer->GetProjector();
            whole = false;
        }
    }
}

maths::MatrixNxM IKManager::SolveStepMultiCore(maths::MatrixNxM& P, maths::MatrixNxM& dq, double tolerance)
{
    UpdateAndWeightEffectors();
    SolveLayersSmoothly(nullptr, nullptr, tolerance, P, dq);
    if (m_RefPoseDelta.GetRows() > 0 && m_RefPoseMode != 0) {
        ApplyReferenceTerms(GetJointParameters(), P, dq, kReferenceGain);
    }
    ApplyJointWeights(dq);
    HoldSidesInStep(nullptr, dq);
    BoundStep(dq);
    return dq;
}

void IKManager::HoldSidesInStep(const FrameLayerMatrices* jacobians, maths::MatrixNxM& dq) const
{
    const int n = m_NbParameters;
    if (m_BendSides.empty() || n <= 0 || dq.GetRows() != static_cast<unsigned>(n)) {
        return;
    }
    // Each held side as a row of G with its least value: G dq >= need keeps it on its side to first order.
    std::vector<Eigen::VectorXd> gradients;
    std::vector<double> needs;
    for (const BendSide& side : m_BendSides) {
        if (side.node >= m_Joints.size()) {
            continue;
        }
        const Node3d& node = *m_Joints[side.node];
        const skeleton::Joint* joint = node.GetJoint();
        const int count = node.GetNbParameters();
        const std::optional<LimbBones> bones = joint != nullptr ? LimbBonesOf(*joint) : std::nullopt;
        if (count == 0 || !bones.has_value() || static_cast<double>(anatomy::RotationWeightOf(joint)) < 0.009) {
            continue;
        }
        const int turning = count == 6 ? 3 : count;
        double parameters[6];
        node.GetParameters(parameters);
        const double value = SideValue(bones->childOffset, anatomy::LocalRotationFor(joint, parameters), side.normal);
        Eigen::VectorXd gradient = Eigen::VectorXd::Zero(n);
        for (int i = 0; i < turning; ++i) {
            double moved[6];
            std::copy(parameters, parameters + count, moved);
            moved[i] = parameters[i] + kSideDifference;
            const double above = SideValue(bones->childOffset, anatomy::LocalRotationFor(joint, moved), side.normal);
            moved[i] = parameters[i] - kSideDifference;
            const double below = SideValue(bones->childOffset, anatomy::LocalRotationFor(joint, moved), side.normal);
            gradient[node.GetParameterOffset() + i] = (above - below) / (2.0 * kSideDifference);
        }
        if (!(gradient.norm() > kNoGradient) || !std::isfinite(value)) {
            continue;
        }
        gradients.push_back(gradient);
        needs.push_back(SideNeed(value));
    }
    if (gradients.empty()) {
        return;
    }
    // The change c of the step that keeps every side with the least cost c^T H c, H = J^T J + mu^2 I over every
    // layer's Jacobian: what the held joints cannot do, the others do where the effectors let them. H^-1 is applied
    // as (x - J^T (J J^T + mu^2 I)^-1 J x) / mu^2, which needs only the layers' rows.
    Eigen::MatrixXd J(0, n);
    double reach = 0.0;
    for (Layer* layer : m_Layers) {
        maths::MatrixNxM rows;
        if (jacobians != nullptr) {
            LayerMatrixOf(*jacobians, layer->GetLevel(), static_cast<unsigned>(layer->GetRows()), n, rows);
        } else {
            rows = layer->GetJacobian();
        }
        MaskFrozenJoints(rows);
        const Eigen::Index top = J.rows();
        J.conservativeResize(top + rows.GetRows(), n);
        for (unsigned r = 0; r < rows.GetRows(); ++r) {
            for (int c = 0; c < n; ++c) {
                J(top + r, c) = rows[r][c];
            }
        }
        reach = std::max(reach, layer->GetReach());
    }
    const double mu = DampingFloor(reach);
    Eigen::MatrixXd gram = J * J.transpose();
    gram.diagonal().array() += mu * mu;
    const Eigen::LDLT<Eigen::MatrixXd> factor(gram);
    const auto inverseMetric = [&](const Eigen::VectorXd& x) -> Eigen::VectorXd {
        if (J.rows() == 0) {
            return x / (mu * mu);
        }
        const Eigen::VectorXd inner = factor.solve(J * x);
        return (x - J.transpose() * inner) / (mu * mu);
    };
    const std::size_t k = gradients.size();
    std::vector<Eigen::VectorXd> directions;
    for (const Eigen::VectorXd& g : gradients) {
        directions.push_back(inverseMetric(g));
    }
    Eigen::VectorXd step(n);
    for (int i = 0; i < n; ++i) {
        step[i] = dq[static_cast<unsigned>(i)][0];
    }
    // The least-cost change under the sides' constraints, by active sets: exact for these few constraints, so the
    // changed step is a continuous function of the step, the sides and the Jacobians.
    std::vector<bool> active(k, false);
    std::vector<double> multipliers(k, 0.0);
    for (std::size_t i = 0; i < k; ++i) {
        active[i] = gradients[i].dot(step) < needs[i];
    }
    Eigen::VectorXd changed = step;
    for (std::size_t round = 0; round < 4 * k + 4; ++round) {
        std::vector<std::size_t> set;
        for (std::size_t i = 0; i < k; ++i) {
            if (active[i]) {
                set.push_back(i);
            }
        }
        changed = step;
        std::fill(multipliers.begin(), multipliers.end(), 0.0);
        if (!set.empty()) {
            const Eigen::Index m = static_cast<Eigen::Index>(set.size());
            Eigen::MatrixXd S(m, m);
            Eigen::VectorXd b(m);
            for (Eigen::Index a = 0; a < m; ++a) {
                for (Eigen::Index c = 0; c < m; ++c) {
                    S(a, c) = gradients[set[a]].dot(directions[set[c]]);
                }
                b[a] = needs[set[a]] - gradients[set[a]].dot(step);
            }
            const Eigen::VectorXd nu = S.ldlt().solve(b);
            for (Eigen::Index a = 0; a < m; ++a) {
                multipliers[set[a]] = nu[a];
                changed += directions[set[a]] * nu[a];
            }
        }
        // A held side that pulls the wrong way is let go; then the most crossed free side is taken in.
        std::size_t worst = k;
        double most = 0.0;
        for (std::size_t i = 0; i < k; ++i) {
            if (active[i] && multipliers[i] < most) {
                most = multipliers[i];
                worst = i;
            }
        }
        if (worst < k) {
            active[worst] = false;
            continue;
        }
        most = 0.0;
        for (std::size_t i = 0; i < k; ++i) {
            const double short_ = needs[i] - gradients[i].dot(changed);
            if (!active[i] && short_ > most) {
                most = short_;
                worst = i;
            }
        }
        if (worst == k) {
            break;
        }
        active[worst] = true;
    }
    for (int i = 0; i < n; ++i) {
        dq[static_cast<unsigned>(i)][0] = static_cast<float>(changed[i]);
    }
}

void IKManager::BoundStep(maths::MatrixNxM& dq) const
{
    const unsigned n = dq.GetRows();
    for (unsigned i = 0; i < n; ++i) {
        if (!std::isfinite(dq[i][0])) {
            dq.SetZero();
            return;
        }
    }
    double reach = 0.0;
    for (const Layer* layer : m_Layers) {
        reach = std::max(reach, layer->GetReach());
    }
    double turn = 0.0;
    double move = 0.0;
    for (const Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        const unsigned first = static_cast<unsigned>(node->GetParameterOffset());
        if (count == 0 || first + static_cast<unsigned>(count) > n) {
            continue;
        }
        const int turning = count == 6 ? 3 : count;
        double turned = 0.0;
        for (int i = 0; i < turning; ++i) {
            turned += static_cast<double>(dq[first + i][0]) * dq[first + i][0];
        }
        turn = std::max(turn, std::sqrt(turned));
        double moved = 0.0;
        for (int i = turning; i < count; ++i) {
            moved += static_cast<double>(dq[first + i][0]) * dq[first + i][0];
        }
        move = std::max(move, std::sqrt(moved));
    }
    double scale = 1.0;
    if (turn > kLongestTurn) {
        scale = kLongestTurn / turn;
    }
    const double longestMove = reach > 0.0 ? reach : 1.0;
    if (move > longestMove) {
        scale = std::min(scale, longestMove / move);
    }
    if (scale < 1.0) {
        for (unsigned i = 0; i < n; ++i) {
            dq[i][0] = static_cast<float>(dq[i][0] * scale);
        }
    }
}

} // namespace velk::numik
