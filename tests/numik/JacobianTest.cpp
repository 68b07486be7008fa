/*
 * Checks the derivatives and tasks that position and orientation effectors hand to the solver. The
 * Jacobians are compared with central differences on a short chain whose second joint takes a
 * different kind in each run. KindChain builds and poses that chain, and its Nudged shifts one
 * parameter, takes a measurement and restores the pose, so that columns can be checked one after
 * another from the same start. Further tests compare a Jacobian taken from a stored frame with the
 * live one, and check tasks against offsets and angles known beforehand.
 */
#include "numik/IKManager.h"
#include "numik/Layer.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"

#include "maths/Matrix3x3.h"
#include "maths/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;
using test::Rig;

// A chain whose second joint has the kind under test, posed away from rest so that no
// derivative is trivially zero; every joint may move.
struct KindChain {
    explicit KindChain(int kind)
    {
        base = rig.Add("base", nullptr, Real3(0.1, 0.2, -0.1), 5);
        middle = rig.Add("middle", base, Real3(0.0, 0.5, 0.1), kind);
        tip = rig.Add("tip", middle, Real3(0.3, 0.4, 0.1), 5);
        end = rig.Add("end", tip, Real3(0.2, 0.1, 0.3), 5);
        rig.Update();
        manager.SetTopologicalRoot(base);
        manager.AddJoints(rig.Joints());
        // Sized after the joints are added, since the number of parameters depends on the kind of
        // the second joint.
        MatrixNxM q(static_cast<unsigned>(manager.GetNbParameters()), 1);
        for (unsigned i = 0; i < q.GetRows(); ++i) {
            // Each parameter gets its own value between -0.25 and 0.45. For kind 5 and i = 0 it is
            // 0.35 * sin(1.5) + 0.1, about 0.449.
            q[i][0] = static_cast<float>(0.35 * std::sin(1.7 * i + 0.3 * kind) + 0.1);
        }
        manager.SetJointParameters(q);
        manager.Refresh();
    }

    // Moves parameter c by h, evaluates, and puts the pose back.
    template <typename Measure> auto Nudged(int c, double h, Measure measure)
    {
        // A copy, so it still holds the starting pose after the manager's parameters are
        // overwritten.
        const MatrixNxM q = manager.GetJointParameters();
        MatrixNxM moved = q;
        moved[c][0] = static_cast<float>(moved[c][0] + h);
        manager.SetJointParameters(moved);
        // The world transforms have to follow the new parameters before `measure` reads them;
        // without this it would see the pose from before the nudge.
        manager.Refresh();
        // Held by value, so the result outlives the return to the starting pose below.
        auto value = measure();
        manager.SetJointParameters(q);
        manager.Refresh();
        return value;
    }

    // Declared before the manager, so it is destroyed after it and the joints outlast the manager
    // that was given them.
    Rig rig;
    skeleton::Joint* base = nullptr;
    skeleton::Joint* middle = nullptr;
    skeleton::Joint* tip = nullptr;
    skeleton::Joint* end = nullptr;
    IKManager manager { "m" };
};

class JacobianTest : public testing::TestWithParam<int> { };

// Steps are taken in float parameters, so the step is large and the bound loose
// enough for single precision, yet far below any wrong column.
constexpr double kStep = 2e-3;
constexpr double kBound = 2e-3;

TEST_P(JacobianTest, PositionColumnsMatchFiniteDifferences)
{
    KindChain chain(GetParam());
    PositionEffector effector("p");
    effector.SetAttachedJoint(chain.end);
    chain.manager.AddEffector(&effector);
    const int n = chain.manager.GetNbParameters();
    MatrixNxM J(3, n);
    effector.ComputeJacobian(J, 0);
    double largest = 0.0;
    for (int c = 0; c < n; ++c) {
        const Real3 plus = chain.Nudged(c, kStep, [&] { return effector.GetWorldPosition(); });
        const Real3 minus = chain.Nudged(c, -kStep, [&] { return effector.GetWorldPosition(); });
        // The central difference cancels the even error terms of the step. Floats near 0.45 lie
        // about 3e-8 apart, which over 2 * kStep = 4e-3 leaves noise of roughly 7e-6, well under
        // kBound.
        const Real3 numeric = (plus - minus) * (1.0 / (2.0 * kStep));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(J[i][c], numeric[i], kBound) << "kind " << GetParam() << " column " << c << " row " << i;
            largest = std::max(largest, std::fabs(numeric[i]));
        }
    }
    // A zero Jacobian would agree with a chain that did not move at all, so at least one entry has
    // to show real movement.
    EXPECT_GT(largest, 0.1);
}

TEST_P(JacobianTest, OrientationColumnsMatchFiniteDifferences)
{
    KindChain chain(GetParam());
    OrientationEffector effector("o");
    effector.SetAttachedJoint(chain.tip);
    chain.manager.AddEffector(&effector);
    const int n = chain.manager.GetNbParameters();
    MatrixNxM J(3, n);
    effector.ComputeJacobian(J, 0);
    const maths::Matrix3x3 R = effector.GetWorldOrientation();
    for (int c = 0; c < n; ++c) {
        // World angular change: the rotation carrying R onto the nudged orientation.
        const maths::Matrix3x3 plus = chain.Nudged(c, kStep, [&] { return effector.GetWorldOrientation(); });
        const maths::Matrix3x3 minus = chain.Nudged(c, -kStep, [&] { return effector.GetWorldOrientation(); });
        // Both errors start from the same R, so their difference is the turn between the two
        // nudged poses, as a rotation vector. A parameter that turns the joint by one radian per
        // unit gives 0.002 - (-0.002) = 0.004, and times 250 that is 1.
        const Real3 numeric
            = (OrientationEffector::RotationError(R, plus) - OrientationEffector::RotationError(R, minus))
            * (1.0 / (2.0 * kStep));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(J[i][c], numeric[i], kBound) << "kind " << GetParam() << " column " << c << " row " << i;
        }
    }
}

TEST_P(JacobianTest, StoredFrameGivesTheLiveJacobian)
{
    KindChain chain(GetParam());
    PositionEffector position("p");
    OrientationEffector orientation("o");
    position.SetAttachedJoint(chain.end);
    orientation.SetAttachedJoint(chain.tip);
    orientation.SetPriority(0);
    chain.manager.AddEffector(&position);
    chain.manager.AddEffector(&orientation);
    // A window of one frame, which is also the current one.
    chain.manager.SetFrames(0, 0, 1);
    chain.manager.AllocateFrameJointTransforms({});
    // The stored frame takes the matrices of the pose the chain has now, so this has to come
    // before the live parameters are halved.
    for (skeleton::Joint* joint : chain.rig.Joints()) {
        chain.manager.SetFrameJointTransforms(0, joint, joint->GetWorldMatrix(), joint->GetLocalMatrix());
    }
    const MatrixNxM before = chain.manager.GetJointParameters();
    // The live pose moves away; the stored frame must not follow it.
    chain.manager.SetJointParameters(before * 0.5f);
    chain.manager.Refresh();
    const int n = chain.manager.GetNbParameters();
    MatrixNxM frameJ(3, n);
    MatrixNxM frameJo(3, n);
    position.ComputeFrameJacobian(0, frameJ);
    orientation.ComputeFrameJacobian(0, frameJo);
    // The live Jacobians must be taken at the pose that was stored, so the original parameters go
    // back first. Had the frame Jacobians read the halved pose instead, the two pairs would
    // differ.
    chain.manager.SetJointParameters(before);
    chain.manager.Refresh();
    MatrixNxM liveJ(3, n);
    MatrixNxM liveJo(3, n);
    position.ComputeJacobian(liveJ, 0);
    orientation.ComputeJacobian(liveJo, 0);
    EXPECT_LT((frameJ - liveJ).Norm(), 1e-4f);
    EXPECT_LT((frameJo - liveJo).Norm(), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    EveryJointKind, JacobianTest, testing::Values(1, 3, 4, 5, 7), [](const testing::TestParamInfo<int>& info) {
        // Test names must be unique within a suite, and the default branch serves kind 7 alone.
        // Another kind added to the values above needs its own case, or it would share the name
        // SixDoFs.
        switch (info.param) {
        case 1:
            return std::string("Hinge");
        case 3:
            return std::string("Elbow");
        case 4:
            return std::string("Swing");
        case 5:
            return std::string("BallAndSocket");
        default:
            return std::string("SixDoFs");
        }
    });

// Turning a joint does not move its own origin, so rotation parameters must give zero columns.
// Kinds 1 and 3 therefore have norm 0, while the three translations of kind 7 give three unit
// columns and a norm of sqrt(3), about 1.732.
TEST(PositionEffectorTest, OwnJointGivesOnlyTranslationColumns)
{
    for (int kind : { 1, 3, 7 }) {
        Rig rig;
        skeleton::Joint* joint = rig.Add("j", nullptr, Real3(0, 1, 0), kind);
        rig.Update();
        IKManager manager("m");
        manager.SetTopologicalRoot(joint);
        manager.AddJoints({ joint });
        PositionEffector effector("p");
        effector.SetAttachedJoint(joint);
        manager.AddEffector(&effector);
        MatrixNxM J(3, manager.GetNbParameters());
        effector.ComputeJacobian(J, 0);
        const float expected = kind == 7 ? std::sqrt(3.0f) : 0.0f;
        EXPECT_NEAR(J.Norm(), expected, 1e-6) << kind;
    }
}

TEST(PositionEffectorTest, TaskIsTheWorldOffsetToTheTarget)
{
    KindChain chain(5);
    PositionEffector effector("p");
    effector.SetAttachedJoint(chain.end);
    chain.manager.AddEffector(&effector);
    const Real3 at = effector.GetWorldPosition();
    struct Case {
        Real3 target;
        double error;
    };
    // The second target lies 0.3 along x and -0.4 along z from the effector, so the error is
    // sqrt(0.09 + 0.16) = 0.5.
    const Case cases[] = { { at, 0.0 }, { at + Real3(0.3, 0.0, -0.4), 0.5 } };
    for (const Case& k : cases) {
        effector.SetTargetPosition(k.target);
        MatrixNxM e(3, 1);
        // One call gives two results: the offset vector written into `e`, and a convergence record
        // that holds its length. The entries of `e` are floats, hence their looser bound below.
        Convergence* convergence = effector.ComputeTask(e);
        EXPECT_NEAR(convergence->m_CurrentError, k.error, 1e-9);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(e[i][0], (k.target - at)[i], 1e-6);
        }
    }
}

TEST(OrientationEffectorTest, TaskIsTheWorldRotationToTheTarget)
{
    KindChain chain(5);
    OrientationEffector effector("o");
    effector.SetAttachedJoint(chain.tip);
    chain.manager.AddEffector(&effector);
    const maths::Matrix3x3 R = effector.GetWorldOrientation();
    struct Case {
        double angle;
        double error;
    };
    // The ends of the range matter here: no turn has no axis, and a half turn has two equally good
    // ones.
    const Case cases[] = { { 0.0, 0.0 }, { M_PI / 2, M_PI / 2 }, { M_PI, M_PI } };
    for (const Case& k : cases) {
        // A turn about world z applied after the current orientation.
        effector.SetTargetOrientation(R * maths::Quaternion(Real3(0, 0, 1), k.angle).ToMatrix3x3());
        MatrixNxM e(3, 1);
        Convergence* convergence = effector.ComputeTask(e);
        EXPECT_NEAR(convergence->m_CurrentError, k.error, 1e-6) << k.angle;
        // Only the size is compared, because a half turn about +z and one about -z are the same
        // rotation and the sign of the vector may come out either way.
        EXPECT_NEAR(std::fabs(e[2][0]), k.error, 1e-5) << k.angle;
        EXPECT_NEAR(std::hypot(e[0][0], e[1][0]), 0.0, 1e-5) << k.angle;
    }
}

TEST(OrientationEffectorTest, BallJointAtRestGivesItsAxesInWorld)
{
    // At a zero rotation vector the rate of the exponential map is the identity: each parameter
    // turns about its own axis at one radian per unit. A formula that divides by the angle has no
    // value here, so this point needs its own check.
    const maths::Matrix3x3 B = OrientationEffector::ExpMapRateBlock(Real3(0, 0, 0));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(B[r][c], r == c ? 1.0 : 0.0, 1e-6);
        }
    }
}

} // namespace
} // namespace velk::numik
