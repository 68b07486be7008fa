// A leg of two ball joints hanging straight, its ankle pulled up towards the hip: from straight it may fold either
// way, or not at all, and the side it is held on decides which.

#include "numik/BendSide.h"
#include "numik/IKManager.h"
#include "numik/Node3d.h"
#include "numik/NumIKRig.h"
#include "numik/PositionEffector.h"

#include "maths/Matrix3x3.h"
#include "maths/MatrixNxM.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace velk::numik {
namespace {

using maths::Real3;

constexpr int kBallAndSocket = 5;

// The thigh, the knee and the ankle, straight down; a position effector on the ankle.
struct Leg {
    Leg()
    {
        hip = rig.Add("Hip", nullptr, Real3(0.0, 1.0, 0.0), kBallAndSocket);
        knee = rig.Add("Knee", hip, Real3(0.0, -0.45, 0.0), kBallAndSocket);
        ankle = rig.Add("Ankle", knee, Real3(0.0, -0.45, 0.0), kBallAndSocket);
        manager.SetTopologicalRoot(hip);
        manager.AddJoints({ hip, knee });
        ankleEffector.SetAttachedJoint(ankle);
        manager.AddEffector(&ankleEffector);
        manager.SetIKMode(0);
        manager.SetMaxDamping(1.0);
        manager.Refresh();
        const float weights[] = { 1.0f, 1.0f };
        manager.SetJointWeights(weights);
    }

    // The knee's rotation vector after solving the ankle up by `rise`, from straight.
    Real3 KneeAfterRaisingTheAnkle(double rise)
    {
        ankleEffector.SetTargetPosition(ankleEffector.GetWorldPosition() + Real3(0.0, rise, 0.0));
        for (int step = 0; step < 60; ++step) {
            manager.Solve(1e-4, false);
            manager.Refresh();
        }
        double parameters[3];
        manager.GetJoints()[1]->GetParameters(parameters);
        return Real3(parameters[0], parameters[1], parameters[2]);
    }

    test::Rig rig;
    skeleton::Joint* hip = nullptr;
    skeleton::Joint* knee = nullptr;
    skeleton::Joint* ankle = nullptr;
    IKManager manager { "Leg" };
    PositionEffector ankleEffector { "AnkleTarget" };
};

TEST(BendSideTest, AStraightKneeFoldsOnTheSideItIsHeldOn)
{
    for (const double sign : { 1.0, -1.0 }) {
        SCOPED_TRACE(sign > 0.0 ? "held forwards" : "held backwards");
        Leg leg;
        leg.manager.SetBendSides({ BendSide { 1, 3, { sign, 0.0, 0.0 } } });
        const Real3 knee = leg.KneeAfterRaisingTheAnkle(0.2);
        EXPECT_GE(knee.x * sign, kBendSideMargin);
        // The ankle rose as asked: folding on the side held on reaches it.
        EXPECT_LT((leg.ankleEffector.GetWorldPosition() - leg.ankleEffector.GetTargetPosition()).Length(), 1e-3);
    }
}

// Bent forwards, the thigh frozen, the ankle pulled to the front of the straight leg: a free knee gets there bent
// backwards, a knee held forwards stops at straight.
TEST(BendSideTest, AKneePulledThroughStraightStopsAtStraightOnItsSide)
{
    for (const bool held : { false, true }) {
        SCOPED_TRACE(held ? "held forwards" : "free");
        Leg leg;
        leg.hip->SetRotWeight(0.0f);
        leg.knee->SetRotation(Real3(0.3, 0.0, 0.0).ToQuaternion());
        leg.rig.Update();
        if (held) {
            leg.manager.SetBendSides({ BendSide { 1, 3, { 1.0, 0.0, 0.0 } } });
        }
        leg.manager.Refresh();
        // Where the shin points half a radian to the front.
        leg.ankleEffector.SetTargetPosition(Real3(0.0, 0.55 - 0.45 * std::cos(0.5), 0.45 * std::sin(0.5)));
        for (int step = 0; step < 60; ++step) {
            leg.manager.Solve(1e-4, false);
            leg.manager.Refresh();
        }
        double knee[3];
        leg.manager.GetJoints()[1]->GetParameters(knee);
        if (held) {
            EXPECT_GE(knee[0], kBendSideMargin - 1e-12);
        } else {
            EXPECT_LT(knee[0], -0.05);
        }
    }
}

TEST(BendSideTest, AParameterVectorIsBroughtOntoEachSideAlongItsNormalAlone)
{
    Leg leg;
    leg.manager.SetBendSides({ BendSide { 1, 3, { 0.0, 0.6, 0.8 } } });
    maths::MatrixNxM parameters(6, 1);
    const float values[] = { 0.1f, -0.2f, 0.3f, 0.5f, -0.3f, -0.1f };
    for (unsigned i = 0; i < 6; ++i) {
        parameters[i][0] = values[i];
    }
    leg.manager.HoldBendSides(parameters);
    // The hip keeps no side; the knee (0.5, -0.3, -0.1) is 0.26 behind its side and moves straight back onto it.
    const double moved = kBendSideMargin + 0.26;
    const double expected[] = { 0.1, -0.2, 0.3, 0.5, -0.3 + 0.6 * moved, -0.1 + 0.8 * moved };
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_NEAR(parameters[i][0], expected[i], 1e-6) << i;
    }
    // Already on its side: nothing moves.
    leg.manager.HoldBendSides(parameters);
    EXPECT_NEAR(parameters[5][0], expected[5], 1e-6);
}

// A right-handed turn of `angle` about the unit `axis`, as a row-vector matrix (d' = d * M).
maths::Matrix3x3 Turn(const Real3& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    const Real3& a = axis;
    // The column-vector Rodrigues matrix, transposed.
    return maths::Matrix3x3(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y,
        t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x, t * a.x * a.z + s * a.y,
        t * a.y * a.z - s * a.x, t * a.z * a.z + c);
}

// A knee whose thigh and shin both run down its own y axis: the side is where a rotation points the shin, whatever the
// knee's roll at rest or its twist about the shin.
TEST(BendSideTest, TheSideIsWhereTheChildBonePointsBlindToRollAndTwist)
{
    const Real3 thigh(0.0, -0.45, 0.0);
    const Real3 shin(0.0, -0.42, 0.0);
    const Real3 down(0.0, -1.0, 0.0);
    const Real3 sideways(1.0, 0.0, 0.0);
    const Real3 forwards(0.0, 0.0, 1.0);
    // Bent 0.3 rad so that the ankle goes back (towards -z): about +x, right-handed.
    const maths::Matrix3x3 bent = Turn(sideways, 0.3);
    struct Case {
        const char* what;
        maths::Matrix3x3 rotation;
    };
    const Case cases[] = {
        { "bent", bent },
        { "bent, with a rest roll of 0.1 rad about the thigh", Turn(down, 0.1) * bent },
        { "bent, then twisted 1 rad about the shin", Turn(down, 1.0) * bent },
        { "rolled 0.5 rad about the thigh after the bend", bent * Turn(down, 0.5) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Real3 shinPoints = ChildBoneDirection(shin, c.rotation);
        const std::optional<Real3> normal = SideNormal(thigh, shin, c.rotation);
        ASSERT_TRUE(normal.has_value());
        // Across the thigh, the way the shin swings.
        EXPECT_NEAR(normal->Dot(down), 0.0, 1e-12);
        EXPECT_NEAR(normal->Dot(shinPoints), std::sin(0.3), 1e-12);
        EXPECT_NEAR(SideValue(shin, c.rotation, *normal), std::sin(0.3), 1e-12);
        if (std::string(c.what).find("after the bend") == std::string::npos) {
            EXPECT_NEAR(normal->Dot(forwards), -1.0, 1e-12) << "the ankle goes back";
        }
    }
    // A knee straight but for a rest roll, or a twist, has no side.
    EXPECT_FALSE(SideNormal(thigh, shin, Turn(down, 0.1)).has_value());
    EXPECT_FALSE(SideNormal(thigh, shin, Turn(down, 2.0)).has_value());
    EXPECT_FALSE(SideNormal(thigh, shin, Turn(sideways, 0.02)).has_value());
    // Turned the other way, the side value is negative.
    const Real3 normal = *SideNormal(thigh, shin, bent);
    EXPECT_NEAR(SideValue(shin, Turn(sideways, -0.2), normal), -std::sin(0.2), 1e-12);
}

TEST(BendSideTest, TheSideGradientIsTheRateOfTheSideValueUnderAFurtherTurn)
{
    const Real3 shin(0.1, -0.4, 0.05);
    const maths::Matrix3x3 rotation = Turn(Real3(0.6, 0.0, 0.8), 0.7);
    const Real3 normal = *SideNormal(Real3(0.0, -0.45, 0.0), shin, Turn(Real3(1.0, 0.0, 0.0), 0.4));
    const Real3 gradient = SideGradient(shin, rotation, normal);
    const double h = 1e-6;
    for (const Real3& axis : { Real3(1.0, 0.0, 0.0), Real3(0.0, 1.0, 0.0), Real3(0.0, 0.0, 1.0) }) {
        const double rate
            = (SideValue(shin, rotation * Turn(axis, h), normal) - SideValue(shin, rotation * Turn(axis, -h), normal))
            / (2.0 * h);
        EXPECT_NEAR(rate, gradient.Dot(axis), 1e-8);
    }
}

} // namespace
} // namespace velk::numik
