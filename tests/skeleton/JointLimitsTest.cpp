/*
 * Checks how joint limits pull a pose back into range, from the bare maths up to whole joints.
 * Limit objects read one array, write another and return whether anything moved; joints apply them
 * when a pose is set while limits are enabled. Swing is held as x and y against an ellipse and
 * twist as z against a range, so results are read back with ToSwingTwist or measured with
 * EllipseLevel.
 */
#include "skeleton/BallAndSocketJoint.h"
#include "skeleton/ElbowJoint.h"
#include "skeleton/EllipticConeAndRangeLimits.h"
#include "skeleton/HingeJoint.h"
#include "skeleton/Joint.h"
#include "skeleton/LimitsMaths.h"
#include "skeleton/SwingJoint.h"

#include "maths/MathsConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using velk::maths::Pi;
using velk::maths::Quaternion;
using velk::maths::Real3;
using namespace velk::skeleton;

namespace {

Quaternion SwingTwist(double x, double y, double z)
{
    return Real3(x, y, z).SwingTwistToQuaternion();
}

// Gives 1 on the ellipse with semi-axes a and b, less inside it and more outside. Both axes must
// be non-zero because they divide.
double EllipseLevel(double a, double b, double x, double y)
{
    return (x / a) * (x / a) + (y / b) * (y / b);
}

} // namespace

// The angle 3.0 lies 1.43 beyond the upper bound and 4.57 from the lower one, so it lands on Pi /
// 2. The bounds belong to the range: Pi / 2 itself comes back unmoved.
TEST(JointLimits, NearestBoundClamp)
{
    const struct {
        double angle;
        double expected;
        bool moved;
    } cases[] = {
        { 3.0, Pi / 2, true },
        { -3.0, -Pi / 2, true },
        { 2.0, Pi / 2, true },
        { 0.5, 0.5, false },
        { Pi / 2, Pi / 2, false },
    };
    for (const auto& c : cases) {
        double angle = c.angle;
        EXPECT_EQ(ClampToNearestBound(angle, -Pi / 2, Pi / 2), c.moved) << c.angle;
        EXPECT_DOUBLE_EQ(angle, c.expected) << c.angle;
        // The range limit object uses the same rule and leaves out alone when nothing moves.
        const RangeLimits range(-Pi / 2, Pi / 2);
        // 42.0 lies outside the range, so a write to out would show in the cases where nothing
        // moves.
        double out = 42.0;
        EXPECT_EQ(range.Enforce(&c.angle, &out), c.moved);
        EXPECT_DOUBLE_EQ(out, c.moved ? c.expected : 42.0);
    }
}

TEST(JointLimits, ClosestEllipsePointLiesOnTheEllipseAndBeatsEveryOtherPoint)
{
    const struct {
        double x, y;
        double expectedX, expectedY;
    } exact[] = { { 3, 0, 2, 0 }, { 0, 3, 0, 1 }, { -3, 0, -2, 0 } };
    for (const auto& c : exact) {
        double x = 0, y = 0;
        ClosestEllipsePoint(2.0, 1.0, c.x, c.y, x, y);
        EXPECT_NEAR(x, c.expectedX, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.expectedY, 1e-9) << c.x << "," << c.y;
    }
    for (const auto& p : { std::pair { 3.0, 2.0 }, std::pair { -1.5, 1.2 }, std::pair { 0.5, -4.0 } }) {
        double x = 0, y = 0;
        ClosestEllipsePoint(2.0, 1.0, p.first, p.second, x, y);
        EXPECT_NEAR(EllipseLevel(2.0, 1.0, x, y), 1.0, 1e-9);
        const double found = std::hypot(x - p.first, y - p.second);
        // Compares the found distance with 3600 points a tenth of a degree apart round the
        // ellipse; the 1e-9 only absorbs rounding.
        for (int i = 0; i < 3600; ++i) {
            const double t = 2 * Pi * i / 3600;
            EXPECT_LE(found, std::hypot(2 * std::cos(t) - p.first, std::sin(t) - p.second) + 1e-9);
        }
    }
}

TEST(JointLimits, EllipticConeMovesOnlyOutsideSwings)
{
    const EllipticConeLimits cone(0.5, 0.25);
    double inside[2] = { 0.1, 0.1 };
    double untouched[2] = { 7, 7 };
    EXPECT_FALSE(cone.Enforce(inside, untouched));
    EXPECT_EQ(untouched[0], 7.0);

    // The level here is 4 + 4 = 8, well outside. The same array is input and output, so Enforce
    // has to work in place.
    double swing[2] = { 1.0, 0.5 };
    EXPECT_TRUE(cone.Enforce(swing, swing));
    EXPECT_NEAR(EllipseLevel(0.5, 0.25, swing[0], swing[1]), 1.0, 1e-9);
}

TEST(JointLimits, TwistTableInterpolation)
{
    const std::vector<TwistSample> square = { { 0, 0, 1 }, { 1, 0, 2 }, { 0, 1, 3 }, { 1, 1, 4 } };
    // An empty table gives zero, a lone sample gives its twist even far from the query, and a
    // query that falls on a sample gives that sample's twist.
    EXPECT_EQ(InterpolateTwistTable({}, 0.3, 0.3), 0.0);
    EXPECT_EQ(InterpolateTwistTable({ { 5, 5, 0.7 } }, 0.3, 0.3), 0.7);
    EXPECT_EQ(InterpolateTwistTable(square, 1.0, 0.0), 2.0);

    // The fourth-nearest distance is the radius: the farthest sample weighs nothing.
    const double near = InterpolateTwistTable(square, 0.1, 0.1);
    std::vector<TwistSample> farChanged = square;
    // From (0.1, 0.1) this sample is the farthest, at about 1.27, so its weight is zero and even a
    // twist of 100 must not change the result.
    farChanged[3].twist = 100.0;
    EXPECT_DOUBLE_EQ(InterpolateTwistTable(farChanged, 0.1, 0.1), near);
    EXPECT_GT(near, 1.0);
    EXPECT_LT(near, 1.5);

    // Samples all at one distance still give a value between theirs.
    const std::vector<TwistSample> ring = { { 1, 0, 1 }, { -1, 0, 3 } };
    EXPECT_DOUBLE_EQ(InterpolateTwistTable(ring, 0.0, 0.0), 2.0);
}

TEST(JointLimits, CombinedLimitsPullSwingOntoConeAndTwistIntoRange)
{
    EllipticConeAndRangeLimits limits;
    limits.GetCone().SetSemiAxes(0.5, 0.5);
    limits.GetRange().SetRange(-0.2, 0.2);

    const Quaternion outside = SwingTwist(0.9, 0.0, 0.6);
    double q[4] = { outside.x, outside.y, outside.z, outside.w };
    EXPECT_TRUE(limits.Enforce(q, q));
    const Real3 s = Quaternion(q[0], q[1], q[2], q[3]).ToSwingTwist();
    EXPECT_NEAR(std::hypot(s.x, s.y), 0.5, 1e-6);
    EXPECT_NEAR(s.z, 0.2, 1e-9);

    const Quaternion inside = SwingTwist(0.1, 0.2, 0.1);
    const double in[4] = { inside.x, inside.y, inside.z, inside.w };
    double out[4] = {};
    // Unlike the cone or the range alone, the combined limits fill the output even when nothing
    // moves: out starts as zeros and must end equal to the input.
    EXPECT_FALSE(limits.Enforce(in, out));
    EXPECT_EQ(Quaternion(out[0], out[1], out[2], out[3]), inside);

    const EllipticConeAndRangeLimits copy(limits);
    EXPECT_EQ(copy.GetSemiAxisX(), 0.5);
    EXPECT_EQ(copy.GetRange().GetMaximum(), 0.2);
}

TEST(JointLimits, ElbowTwistBoundsFollowFlexion)
{
    ElbowJoint elbow;
    // The lower twist bound runs from -1 at flexion 0 to 1 at flexion 1, so at flexion 0.5 it is 0
    // and a twist of -0.5 is raised to 0. The upper bound has one sample and stays at 2.
    elbow.SetTwistLimits({ { 0.0, -1.0 }, { 1.0, 1.0 } }, { { 0.0, 2.0 } });
    elbow.SetLimitsEnabled(true);
    const double parameters[2] = { 0.5, -0.5 };
    elbow.SetParameters(parameters);
    EXPECT_DOUBLE_EQ(elbow.GetFlexion(), 0.5);
    EXPECT_DOUBLE_EQ(elbow.GetTwist(), 0.0);

    elbow.SetFlexionLimits(-0.2, 0.2);
    const double bent[2] = { 0.6, 5.0 };
    elbow.SetParameters(bent);
    EXPECT_DOUBLE_EQ(elbow.GetFlexion(), 0.2);
    EXPECT_DOUBLE_EQ(elbow.GetTwist(), 2.0);
}

TEST(JointLimits, BallAndSocketTurnsSwingOntoConeAndClampsTwistByTable)
{
    BallAndSocketJoint ball;
    ball.GetLimits().GetCone().SetSemiAxes(0.5, 0.3);
    ball.SetLimitsEnabled(true);

    ball.SetFromFrameRotation(SwingTwist(0.2, 0.1, 0.4));
    EXPECT_EQ(ball.GetFrameRotation(), SwingTwist(0.2, 0.1, 0.4));

    ball.SetFromFrameRotation(SwingTwist(1.0, 0.6, 0.0));
    const Real3 s = ball.GetFrameRotation().ToSwingTwist();
    EXPECT_NEAR(EllipseLevel(0.5, 0.3, s.x, s.y), 1.0, 1e-6);

    // Both samples of each table hold the same twist, so the bounds are -0.3 and 0.3 at the swing
    // tested, whatever weights the interpolation gives them.
    ball.SetTwistTables({ { 0, 0, -0.3 }, { 0.1, 0, -0.3 } }, { { 0, 0, 0.3 }, { 0.1, 0, 0.3 } });
    ball.SetFromFrameRotation(SwingTwist(0.1, 0.0, 1.0));
    EXPECT_NEAR(ball.GetFrameRotation().ToSwingTwist().z, 0.3, 1e-9);
    ball.SetFromFrameRotation(SwingTwist(0.1, 0.0, -1.0));
    EXPECT_NEAR(ball.GetFrameRotation().ToSwingTwist().z, -0.3, 1e-9);
}

TEST(JointLimits, SwingJointCone)
{
    SwingJoint swing;
    swing.GetConeLimits().SetSemiAxes(2.0, 1.0);
    swing.SetLimitsEnabled(true);
    const double parameters[2] = { 3.0, 0.0 };
    swing.SetParameters(parameters);
    double out[2] = {};
    swing.GetParameters(out);
    EXPECT_NEAR(out[0], 2.0, 1e-9);
    EXPECT_NEAR(out[1], 0.0, 1e-9);
}

TEST(JointLimits, JointEnforcesLimitsOnlyWhenEnabled)
{
    for (bool enabled : { false, true }) {
        Joint joint("J");
        joint.SetAnatomicalType(AnatomicalJoint::Hinge);
        auto* hinge = static_cast<HingeJoint*>(joint.GetAnatomicalJoint());
        hinge->SetLimits(-0.5, 0.5);
        hinge->SetLimitsEnabled(enabled);
        // The rotation is limited on its way in: a turn of 1.0 about z is stored as 0.5 when
        // limits are on, and read back as twice the half angle held in z and w.
        joint.SetRotation(Real3(0, 0, 1.0).ToQuaternion());
        const Quaternion stored = joint.GetRotation();
        EXPECT_NEAR(2 * std::atan2(stored.z, stored.w), enabled ? 0.5 : 1.0, 1e-9) << enabled;

        hinge->SetAngle(-2.0);
        EXPECT_DOUBLE_EQ(hinge->GetAngle(), enabled ? -0.5 : -2.0);
    }
}
