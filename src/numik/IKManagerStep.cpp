#include "numik/IKManager.h"

#include "numik/AnatomicalAccess.h"
#include "numik/BendSide.h"
#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/SideHold.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>

namespace velk::numik {

// One step is a damped Gauss-Newton step of the prioritised layers in a metric of the joints, q^T M q with
// M = diag(damping / weight) per parameter:
// - the damping of a parameter grows with the errors of the effectors it moves, each times the lever the parameter
//   has on it (its Jacobian column), as the curvature of those errors along it does: a limb far from its target, or
//   pulled past its reach, takes measured steps that do not swing past, while a limb whose target is near takes
//   plain Newton steps, whatever the other limbs' targets ask. As the errors vanish so does the damping, and the
//   steps converge fast; an unreachable target's pull vanishes where its limb points at it;
// - the joint weights are in the metric, so a light joint moves less in every layer and the layers below still work
//   only in what the layers above leave free.
// The layers' steps are taken one after another in that metric, each in what the ones above leave (a projector that
// holds every direction a layer uses, but those it can hardly move along); the sides are kept by the least change of
// the step in the same metric (SideHold.h); the reference pull moves only in what the layers and the held sides
// leave free. Every part is a continuous function of the pose, the targets and the settings.

namespace {

using RowMajorFloat = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The damping per unit of an effector's error and of the lever a parameter has on it, at the manager node's default
// maximum damping (another maximum scales it).
constexpr double kDefaultMaxDamping = 18.0;
constexpr double kCurvature = 0.4;
// The damping every parameter keeps, as a length per metre of reach: directions a limb can hardly move along at all
// take no long steps.
constexpr double kDampingFloor = 1e-3;
// A layer holds a direction whose singular value, in the step's metric, is at least this (the damping is 1 there).
constexpr double kHoldFloor = 0.01;
// The reference pull keeps off every direction a layer's Jacobian reaches with a singular value above this, per metre
// of reach: to the layers it is an exact projector.
constexpr double kPullFloor = 1e-6;
// The reference pull waits while the layers move: it is scaled by kPullPatience / (kPullPatience + the layers' largest
// turn this step), radians, so that it does not fight a limb still on its way, and it turns no joint by more than
// kPullStride a step.
constexpr double kPullPatience = 0.01;
constexpr double kPullStride = 0.2;
// A step turns no joint further than this (radians): beyond it the Jacobians it was taken from say little.
constexpr double kLongestTurn = 0.5;
// A joint whose rotation weight is under this does not move.
constexpr double kFrozenWeight = 0.009;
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

// Every layer's Jacobian (frozen joints' columns zero) and task, in double.
struct StepLayers {
    std::vector<Eigen::MatrixXd> jacobians;
    std::vector<Eigen::VectorXd> tasks;
    // All the layers' rows, stacked.
    Eigen::MatrixXd stacked;
};

// A A^T + diagonal I, through a rank update of its lower half: the Gram matrices of the step are symmetric.
Eigen::MatrixXd Gram(const Eigen::MatrixXd& A, double diagonal)
{
    Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(A.rows(), A.rows());
    gram.selfadjointView<Eigen::Lower>().rankUpdate(A);
    gram.diagonal().array() += diagonal;
    return gram;
}

// H^-1 x for H = I + A^T A (n x n), through the rows of A alone and the factors of A A^T + I.
class MetricInverse {
public:
    MetricInverse(const Eigen::MatrixXd& A, const Eigen::LDLT<Eigen::MatrixXd>& factor)
        : m_A(A)
        , m_Factor(factor)
    {
    }
    Eigen::VectorXd operator()(const Eigen::VectorXd& x) const
    {
        if (m_A.rows() == 0) {
            return x;
        }
        // A side's gradient has its own joint's entries alone.
        Eigen::VectorXd ax = Eigen::VectorXd::Zero(m_A.rows());
        for (Eigen::Index c = 0; c < x.size(); ++c) {
            if (x[c] != 0.0) {
                ax += m_A.col(c) * x[c];
            }
        }
        return x - m_A.transpose() * m_Factor.solve(ax);
    }

private:
    const Eigen::MatrixXd& m_A;
    const Eigen::LDLT<Eigen::MatrixXd>& m_Factor;
};

// The part of x that no row of A reaches: x - A^T (A A^T + floor^2 I)^-1 A x.
class NullSpace {
public:
    NullSpace(const Eigen::MatrixXd& A, double floor)
        : m_A(A)
        , m_Factor(Gram(A, floor * floor).selfadjointView<Eigen::Lower>())
    {
    }
    Eigen::VectorXd operator()(const Eigen::VectorXd& x) const
    {
        if (m_A.rows() == 0) {
            return x;
        }
        return x - m_A.transpose() * m_Factor.solve(m_A * x);
    }

private:
    const Eigen::MatrixXd& m_A;
    Eigen::LDLT<Eigen::MatrixXd> m_Factor;
};

} // namespace

double IKManager::GetReach() const
{
    double reach = 0.0;
    for (const Layer* layer : m_Layers) {
        reach = std::max(reach, layer->GetReach());
    }
    return reach;
}

void IKManager::CollectSideRows(std::vector<Eigen::VectorXd>& gradients, std::vector<double>& needs) const
{
    const int n = m_NbParameters;
    for (const BendSide& side : m_BendSides) {
        if (side.node >= m_Joints.size()) {
            continue;
        }
        const Node3d& node = *m_Joints[side.node];
        const skeleton::Joint* joint = node.GetJoint();
        const int count = node.GetNbParameters();
        const std::optional<LimbBones> bones = joint != nullptr ? LimbBonesOf(*joint) : std::nullopt;
        if (count == 0 || !bones.has_value() || static_cast<double>(anatomy::RotationWeightOf(joint)) < kFrozenWeight) {
            continue;
        }
        const int turning = count == 6 ? 3 : count;
        double parameters[6];
        node.GetParameters(parameters);
        anatomy::LocalRotations rotations(joint);
        const double value = SideValue(bones->childOffset, rotations.For(parameters), side.normal);
        Eigen::VectorXd gradient = Eigen::VectorXd::Zero(n);
        for (int i = 0; i < turning; ++i) {
            double moved[6];
            std::copy(parameters, parameters + count, moved);
            moved[i] = parameters[i] + kSideDifference;
            const double above = SideValue(bones->childOffset, rotations.For(moved), side.normal);
            moved[i] = parameters[i] - kSideDifference;
            const double below = SideValue(bones->childOffset, rotations.For(moved), side.normal);
            gradient[node.GetParameterOffset() + i] = (above - below) / (2.0 * kSideDifference);
        }
        if (!(gradient.norm() > kNoGradient) || !std::isfinite(value)) {
            continue;
        }
        // A side asks no more of a step than its own joint's longest turn gives it: one far off its side comes back
        // over a few steps, and the other joints go on with theirs meanwhile.
        needs.push_back(std::min(SideNeed(value), kLongestTurn * gradient.norm()));
        gradients.push_back(gradient);
    }
}

maths::MatrixNxM IKManager::SolveStep(const FrameLayerMatrices* jacobians, const FrameLayerMatrices* tasks)
{
    const int n = m_NbParameters;
    maths::MatrixNxM out(static_cast<unsigned>(std::max(n, 0)), 1);
    if (n <= 0) {
        return out;
    }
    const double reach = GetReach() > 0.0 ? GetReach() : 1.0;

    // The layers, with the columns of frozen joints cleared.
    StepLayers layers;
    thread_local maths::MatrixNxM J;
    thread_local maths::MatrixNxM e;
    Eigen::Index rows = 0;
    for (Layer* layer : m_Layers) {
        const unsigned layerRows = static_cast<unsigned>(layer->GetRows());
        if (jacobians != nullptr && tasks != nullptr) {
            LayerMatrixOf(*jacobians, layer->GetLevel(), layerRows, n, J);
            LayerMatrixOf(*tasks, layer->GetLevel(), layerRows, 1, e);
        } else {
            J = layer->GetJacobian();
            e = layer->GetTask();
        }
        MaskFrozenJoints(J);
        layers.jacobians.push_back(Eigen::Map<const RowMajorFloat>(J.GetData(), layerRows, n).cast<double>());
        layers.tasks.push_back(Eigen::Map<const Eigen::VectorXf>(e.GetData(), layerRows).cast<double>());
        rows += layerRows;
    }
    layers.stacked.resize(rows, n);
    rows = 0;
    for (const Eigen::MatrixXd& layer : layers.jacobians) {
        layers.stacked.middleRows(rows, layer.rows()) = layer;
        rows += layer.rows();
    }

    // The metric: each parameter's damping over its joint's weight, as the scale of the variables z = M^1/2 q.
    const double floor = kDampingFloor * reach;
    const double curvature = kCurvature * std::max(m_MaxDamping, 0.0) / kDefaultMaxDamping;
    Eigen::VectorXd damping = Eigen::VectorXd::Constant(n, floor * floor);
    // A joint is damped by the effectors of the highest layer that moves it: a lower layer's error has no say in how a
    // higher one's joints step.
    std::vector<bool> claimed(static_cast<std::size_t>(n), false);
    for (std::size_t l = 0; l < layers.jacobians.size(); ++l) {
        const Eigen::MatrixXd& layer = layers.jacobians[l];
        std::vector<bool> reached = claimed;
        for (const Effector* effector : m_SolvedEffectors) {
            const int b = effector->GetRowOffset();
            if (effector->GetLayerIndex() != m_Layers[l]->GetLevel() || b < 0 || b + 3 > layer.rows()) {
                continue;
            }
            const double error = layers.tasks[l].segment(b, 3).norm();
            for (std::size_t k = 0; k < m_Joints.size(); ++k) {
                if (!effector->Influences(k)) {
                    continue;
                }
                const int first = m_Joints[k]->GetParameterOffset();
                for (int c = first; c < first + m_Joints[k]->GetNbParameters() && c < n; ++c) {
                    if (!claimed[static_cast<std::size_t>(c)]) {
                        damping[c] += curvature * error * layer.block(b, c, 3, 1).norm();
                        reached[static_cast<std::size_t>(c)] = true;
                    }
                }
            }
        }
        claimed = reached;
    }
    Eigen::VectorXd scale = Eigen::VectorXd::Zero(n);
    for (const Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        const int first = node->GetParameterOffset();
        if (count == 0 || node->GetJoint() == nullptr || first + count > n) {
            continue;
        }
        const double rotation = anatomy::RotationWeightOf(node->GetJoint());
        const double translation = anatomy::TranslationWeightOf(node->GetJoint());
        for (int i = 0; i < count; ++i) {
            const double weight = count == 6 && i >= 3 ? translation : rotation;
            if (rotation >= kFrozenWeight && weight > 0.0) {
                scale[first + i] = std::sqrt(weight / damping[first + i]);
            }
        }
    }

    // The layers in turn, each in what the ones above leave.
    const Eigen::MatrixXd scaledStacked = layers.stacked * scale.asDiagonal();
    Eigen::VectorXd dz = Eigen::VectorXd::Zero(n);
    Eigen::MatrixXd free;
    // The first layer's factors, which serve the sides too when it is the only one.
    Eigen::LDLT<Eigen::MatrixXd> first;
    Eigen::Index top = 0;
    for (std::size_t l = 0; l < layers.jacobians.size(); ++l) {
        const Eigen::Index layerRows = layers.jacobians[l].rows();
        const auto scaled = scaledStacked.middleRows(top, layerRows);
        top += layerRows;
        const Eigen::VectorXd residual = layers.tasks[l] - scaled * dz;
        const Eigen::MatrixXd A = l == 0 ? Eigen::MatrixXd(scaled) : Eigen::MatrixXd(scaled * free);
        const Eigen::LDLT<Eigen::MatrixXd> factor(Gram(A, 1.0).selfadjointView<Eigen::Lower>());
        dz += A.transpose() * factor.solve(residual);
        if (l == 0) {
            first = factor;
        }
        if (l + 1 < layers.jacobians.size()) {
            const Eigen::MatrixXd used = A.transpose()
                * Eigen::LDLT<Eigen::MatrixXd>(Gram(A, kHoldFloor * kHoldFloor).selfadjointView<Eigen::Lower>())
                      .solve(A);
            if (l == 0) {
                free = Eigen::MatrixXd::Identity(n, n) - used;
            } else {
                free -= used;
            }
        }
    }

    // The sides, by the least change of the step in its metric.
    SideRows sides;
    CollectSideRows(sides.gradients, sides.needs);
    std::vector<bool> heldSides(sides.gradients.size(), false);
    if (!sides.gradients.empty()) {
        const Eigen::LDLT<Eigen::MatrixXd> whole = layers.jacobians.size() == 1
            ? first
            : Eigen::LDLT<Eigen::MatrixXd>(Gram(scaledStacked, 1.0).selfadjointView<Eigen::Lower>());
        const MetricInverse inverse(scaledStacked, whole);
        SideRows inZ;
        for (std::size_t i = 0; i < sides.gradients.size(); ++i) {
            inZ.gradients.push_back(sides.gradients[i].cwiseProduct(scale));
            inZ.needs.push_back(sides.needs[i]);
        }
        const HeldStep held = HoldSides(dz, inZ, inverse);
        dz = held.step;
        heldSides = held.held;
    }
    Eigen::VectorXd dq = scale.cwiseProduct(dz);

    // The reference pull, in what the layers and the held sides leave free, keeping the other sides.
    if (m_RefPoseMode != 0 && m_RefPose.GetRows() == static_cast<unsigned>(n)
        && m_RefPoseDelta.GetRows() == static_cast<unsigned>(n)) {
        ComputeRefPoseDelta(1.0);
        Eigen::VectorXd pull(n);
        for (int c = 0; c < n; ++c) {
            pull[c] = scale[c] > 0.0 ? static_cast<double>(m_RefPoseDelta[c][0]) : 0.0;
        }
        Eigen::MatrixXd kept = layers.stacked;
        for (std::size_t i = 0; i < heldSides.size(); ++i) {
            if (heldSides[i]) {
                kept.conservativeResize(kept.rows() + 1, n);
                kept.row(kept.rows() - 1) = sides.gradients[i].transpose();
            }
        }
        const NullSpace onlyFree(kept, kPullFloor * reach);
        pull = onlyFree(pull);
        if (!sides.gradients.empty()) {
            // The pull may use what a side has to spare, and takes nothing from one still short.
            SideRows spare;
            spare.gradients = sides.gradients;
            for (std::size_t i = 0; i < sides.gradients.size(); ++i) {
                spare.needs.push_back(std::min(0.0, sides.needs[i] - sides.gradients[i].dot(dq)));
            }
            pull = HoldSides(pull, spare, onlyFree).step;
        }
        pull *= kPullPatience / (kPullPatience + dq.cwiseAbs().maxCoeff());
        const double largest = pull.cwiseAbs().maxCoeff();
        if (largest > kPullStride) {
            pull *= kPullStride / largest;
        }
        dq += pull;
    }

    // No joint turns further than kLongestTurn, nor moves further than the reach, in one step.
    for (const Node3d* node : m_Joints) {
        const int count = node->GetNbParameters();
        const int first = node->GetParameterOffset();
        if (count == 0 || first + count > n) {
            continue;
        }
        const int turning = count == 6 ? 3 : count;
        const double turn = dq.segment(first, turning).norm();
        if (turn > kLongestTurn) {
            dq.segment(first, turning) *= kLongestTurn / turn;
        }
        const double move = dq.segment(first + turning, count - turning).norm();
        if (move > reach) {
            dq.segment(first + turning, count - turning) *= reach / move;
        }
    }
    if (!dq.allFinite()) {
        return out;
    }
    for (int c = 0; c < n; ++c) {
        out[static_cast<unsigned>(c)][0] = static_cast<float>(dq[c]);
    }
    return out;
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

} // namespace velk::numik
