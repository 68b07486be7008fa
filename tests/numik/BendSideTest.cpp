// A leg of two ball joints, its ankle pulled towards the hip or through the line of the thigh: the side the knee is
// held on, read from where the shin points, decides where it folds and where it stops, whatever the knee's roll at
// rest; and the measure of the side itself, blind to twist and roll.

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

#include <cmath>
#include <optional>
#include <string>

namespace velk::numik {
namespace {

using maths::Real3;

constexpr int kBallAndSocket = 5;

// The thigh, the knee and the ankle, straight down from a hip at 1 m (the knee turned by `kneeAtRest`); a position
// effector on the ankle; the hip and the knee solved.
struct Leg {
    explicit Leg(int mode, const maths::Quaternion& kneeAtRest = maths::Quaternion::Identity)
    {
        hip = rig.Add("Hip", nullptr, Real3(0.0, 1.0, 0.0), kBallAndSocket);
        knee = rig.Add("Knee", hip, Real3(0.0, -0.45, 0.0), kBallAndSocket);
        ankle = rig.Add("Ankle", knee, Real3(0.0, -0.45, 0.0), kBallAndSocket);
        knee->SetRotation(kneeAtRest);
        rig.Update();
        manager.SetTopologicalRoot(hip);
        manager.AddJoints({ hip, knee });
        ankleEffector.SetAttachedJoint(ankle);
        manager.AddEffector(&ankleEffector);
        manager.SetIKMode(mode);
        manager.SetMaxDamping(mode == 0 ? 1.0 : 18.0);
        manager.Refresh();
        const float weights[] = { 1.0f, 1.0f };
        manager.SetJointWeights(weights);
    }

    // The knee held on the side its child bone takes under `preferred`, which is where the shin points from the knee
    // under it, off the thigh's line, in the hip's frame.
    void HoldKnee(const maths::Quaternion& preferred)
    {
        const Real3 shin = Real3(0.0, -0.45, 0.0) * preferred.ToMatrix3x3();
        side = shin - Real3(0.0, -1.0, 0.0) * shin.Dot(Real3(0.0, -1.0, 0.0));
        side.Normalize();
        const std::optional<LimbBones> bones = LimbBonesOf(*knee);
        ASSERT_TRUE(bones.has_value());
        const std::optional<Real3> normal = SideNormal(bones->parentBone, bones->childOffset, preferred.ToMatrix3x3());
        ASSERT_TRUE(normal.has_value());
        manager.SetBendSides({ BendSide { 1, *normal } });
    }

    void SolveTo(const Real3& target)
    {
        ankleEffector.SetTargetPosition(target);
        manager.SolveSteps(60, 1e-4);
    }

    // How far the shin swings off the thigh's line towards the side, as the bones point now: the sine of its angle
    // off the line when it swings in the plane of the side.
    double Swing() const
    {
        const Real3 hipAt = hip->GetWorldMatrix().GetTranslation();
        const Real3 kneeAt = knee->GetWorldMatrix().GetTranslation();
        Real3 thigh = kneeAt - hipAt;
        thigh.Normalize();
        Real3 shin = ankle->GetWorldMatrix().GetTranslation() - kneeAt;
        shin.Normalize();
        const Real3 towards = side * hip->GetWorldMatrix().GetRotationMatrix();
        return (shin - thigh * shin.Dot(thigh)).Dot(towards);
    }

    double Miss() const { return (ankleEffector.GetWorldPosition() - ankleEffector.GetTargetPosition()).Length(); }

    test::Rig rig;
    skeleton::Joint* hip = nullptr;
    skeleton::Joint* knee = nullptr;
    skeleton::Joint* ankle = nullptr;
    IKManager manager { "Leg" };
    PositionEffector ankleEffector { "AnkleTarget" };
    // The side, in the hip's frame, as HoldKnee found it; the back (-z) when it was not called.
    Real3 side { 0.0, 0.0, -1.0 };
};

// A knee bent 0.3 rad towards the front (+z) or the back, by a turn about x.
maths::Quaternion KneeBent(double towardsFront)
{
    return maths::Quaternion(Real3(1.0, 0.0, 0.0), -0.3 * towardsFront);
}

class BendSideTest : public testing::TestWithParam<int> { };

// From straight, the ankle pulled up towards the hip folds the knee on its side, and reaches its target.
TEST_P(BendSideTest, AStraightKneeFoldsOnTheSideItIsHeldOn)
{
    for (const double front : { 1.0, -1.0 }) {
        SCOPED_TRACE(front > 0.0 ? "held to the front" : "held to the back");
        Leg leg(GetParam());
        leg.HoldKnee(KneeBent(front));
        leg.SolveTo(leg.ankleEffector.GetWorldPosition() + Real3(0.0, 0.2, 0.0));
        EXPECT_GT(leg.Swing(), 0.5);
        EXPECT_LT(leg.Miss(), 1e-3);
    }
}

// Bent to the back, the thigh frozen, the ankle pulled to the front of the straight leg: a free knee gets there bent
// through to the front, a knee held to the back stops short of straight, on its side.
TEST_P(BendSideTest, AKneePulledThroughStraightStopsShortOfItOnItsSide)
{
    for (const bool held : { false, true }) {
        SCOPED_TRACE(held ? "held to the back" : "free");
        Leg leg(GetParam(), KneeBent(-1.0));
        leg.hip->SetRotWeight(0.0f);
        if (held) {
            leg.HoldKnee(KneeBent(-1.0));
        }
        // Where the shin points half a radian to the front.
        leg.SolveTo(Real3(0.0, 0.55 - 0.45 * std::cos(0.5), 0.45 * std::sin(0.5)));
        if (held) {
            EXPECT_GT(leg.Swing(), 0.05);
        } else {
            EXPECT_LT(leg.Swing(), -0.3);
        }
    }
}

// A knee whose rig rolls it 0.1 rad about the shin at rest, held on the side its preferred pose, the roll bent 0.3 rad
// to the back, points the shin: pulled to the front, it stays on the back, however the roll adds to its rotation.
TEST_P(BendSideTest, ARestRollOfTheKneeDoesNotMoveItsSide)
{
    const maths::Quaternion roll(Real3(0.0, -1.0, 0.0), 0.1);
    Leg leg(GetParam(), roll);
    leg.HoldKnee(KneeBent(-1.0) * roll);
    leg.SolveTo(Real3(0.0, 0.55 - 0.45 * std::cos(0.5), 0.45 * std::sin(0.5)));
    EXPECT_GT(leg.Swing(), 0.05);
}

INSTANTIATE_TEST_SUITE_P(SerialAndMultiCore, BendSideTest, testing::Values(0, 1),
    [](const testing::TestParamInfo<int>& info) { return std::string(info.param == 0 ? "Serial" : "MultiCore"); });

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
TEST(BendSideMeasureTest, TheSideIsWhereTheChildBonePointsBlindToRollAndTwist)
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

TEST(BendSideMeasureTest, TheSideGradientIsTheRateOfTheSideValueUnderAFurtherTurn)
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
