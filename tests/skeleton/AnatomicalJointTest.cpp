/*
 * Rotations and translations are fed into the joint kinds, and what the joints report back as
 * parameters, frame rotation and local matrix is compared with hand-picked values.
 * SetFromTransform reduces a transform to the degrees of freedom of its kind; GetParameters,
 * GetFrameRotation and WriteLocalMatrix then read that reduced state. Conversion, cloning and
 * resetting are checked for what they keep and what they drop. Each test builds its own joints, so
 * the tests can run in any order. Angles are in radians.
 */
#include "skeleton/AnatomicalJoint.h"
#include "skeleton/BallAndSocketJoint.h"
#include "skeleton/ElbowJoint.h"
#include "skeleton/HingeJoint.h"
#include "skeleton/SixDoFsJoint.h"
#include "skeleton/SwingJoint.h"

#include "maths/MathsConstants.h"

#include <gtest/gtest.h>

#include <memory>

using velk::maths::Matrix4x4;
using velk::maths::Pi;
using velk::maths::Quaternion;
using velk::maths::Real3;
using namespace velk::skeleton;

namespace {

// The ball and socket is constructed directly and the other kinds come from converting a default
// one, so the joint starts at rest. A type that has no parameters, such as 2, gives null, and
// callers here dereference the result unchecked: pass 1, 3, 4, 5 or 7.
std::unique_ptr<AnatomicalJoint> MakeKind(int type)
{
    const BallAndSocketJoint source;
    if (type == AnatomicalJoint::BallAndSocket)
        return std::make_unique<BallAndSocketJoint>();
    return AnatomicalJoint::CreateConverted(type, source);
}

// x and y are the swing components and z is the twist, the same layout that ToSwingTwist returns.
Quaternion SwingTwist(double x, double y, double z)
{
    return Real3(x, y, z).SwingTwistToQuaternion();
}

} // namespace

TEST(HingeJoint, TakesOnlyTheTwistAboutItsAxis)
{
    struct Case {
        // The hinge turns about Z, so the quarter turn about X contributes nothing. In the last
        // case the half angle is 3π/4, giving w ≈ -0.707 and z ≈ 0.707; negating both yields an
        // angle of -π/2.
        Quaternion parentRotation;
        double angle;
    } cases[] = {
        { Quaternion(Real3(0, 0, 1), Pi / 2), Pi / 2 },
        { Quaternion(Real3(1, 0, 0), Pi / 2), 0.0 },
        // w < 0 after conversion: the sign fix gives the short way round.
        { Quaternion(Real3(0, 0, 1), 3 * Pi / 2), -Pi / 2 },
    };
    for (const Case& c : cases) {
        HingeJoint hinge;
        hinge.SetFromTransform(c.parentRotation, Real3(0, 0, 0));
        // A value no case expects, so a GetParameters that wrote nothing would fail even where the
        // answer is 0.
        double angle = 99.0;
        hinge.GetParameters(&angle);
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.parentRotation;
    }
}

TEST(ElbowJoint, DropsTheSwingAboutY)
{
    ElbowJoint elbow;
    elbow.SetFromTransform(SwingTwist(0.3, 0.2, 0.5), Real3(0, 0, 0));
    EXPECT_NEAR(elbow.GetFlexion(), 0.3, 1e-9);
    EXPECT_NEAR(elbow.GetTwist(), 0.5, 1e-9);
    // The Y swing of 0.2 is zeroed in swing-twist coordinates, leaving the other two components
    // exactly as they went in.
    EXPECT_EQ(elbow.GetFrameRotation(), SwingTwist(0.3, 0.0, 0.5));
}

TEST(AnatomicalJoint, ParameterCountsPerKind)
{
    const struct {
        int type;
        int count;
    } cases[] = { { 1, 1 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 7, 6 }, { 0, 0 }, { 2, 0 }, { 6, 0 }, { 8, 0 } };
    for (const auto& c : cases) {
        EXPECT_EQ(AnatomicalJoint::ParameterCount(c.type), c.count) << c.type;
        // The types with a count of 0 double as the ones conversion must refuse with null.
        EXPECT_EQ(AnatomicalJoint::CreateConverted(c.type, BallAndSocketJoint()) != nullptr, c.count > 0);
    }
}

// For each kind, a rotation it can represent survives SetFromTransform and WriteLocalMatrix, and the
// parameters it reports agree with the ones ParametersFromTransform predicts.
TEST(AnatomicalJoint, RepresentableRotationRoundTripsThroughParameters)
{
    // Each rotation stays within what its kind can hold: twist alone for the hinge, no Y swing for
    // the elbow, no twist for the swing joint. Anything else would be reduced and could not
    // round-trip.
    const struct {
        int type;
        Quaternion rotation;
    } cases[] = {
        { AnatomicalJoint::Hinge, Real3(0, 0, 0.8).ToQuaternion() },
        { AnatomicalJoint::Elbow, SwingTwist(0.4, 0.0, -0.6) },
        { AnatomicalJoint::Swing, SwingTwist(0.3, -0.5, 0.0) },
        { AnatomicalJoint::BallAndSocket, Real3(0.2, -0.4, 0.9).ToQuaternion() },
        { AnatomicalJoint::SixDoFs, Real3(-0.7, 0.1, 0.3).ToQuaternion() },
    };
    const Real3 translation(0.5, -1.0, 2.0);
    for (const auto& c : cases) {
        std::unique_ptr<AnatomicalJoint> joint = MakeKind(c.type);
        float predicted[6] = {};
        int count = 0;
        // Predicted before the joint is set, so the prediction cannot simply echo stored
        // parameters.
        joint->ParametersFromTransform(c.rotation, translation, predicted, &count);
        joint->SetFromTransform(c.rotation, translation);
        double stored[6] = {};
        joint->GetParameters(stored);
        ASSERT_EQ(count, AnatomicalJoint::ParameterCount(c.type));
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(stored[i], predicted[i], 1e-6) << "type " << c.type << " parameter " << i;

        Matrix4x4 local;
        joint->WriteLocalMatrix(local);
        EXPECT_EQ(local.GetRotation(), c.rotation) << "type " << c.type;
        EXPECT_EQ(joint->GetFrameRotation(), c.rotation) << "type " << c.type;
        // The other kinds take the translation argument but write zeros to the matrix.
        const Real3 expectedRow3 = c.type == AnatomicalJoint::SixDoFs ? translation : Real3(0, 0, 0);
        EXPECT_EQ(local.GetTranslation(), expectedRow3) << "type " << c.type;
    }
}

TEST(AnatomicalJoint, ResetParametersReturnsEveryKindButTheHingeToRest)
{
    for (int type : { 1, 3, 4, 5, 7 }) {
        std::unique_ptr<AnatomicalJoint> joint = MakeKind(type);
        joint->SetFromTransform(SwingTwist(0.3, 0.2, 0.4), Real3(1, 2, 3));
        joint->ResetParameters();
        double parameters[6] = {};
        joint->GetParameters(parameters);
        // The hinge has a single parameter, so the second slot is consulted just for kinds that
        // have one. The hinge keeps its nonzero twist through the reset, which makes this false
        // for it.
        const bool atRest = parameters[0] == 0.0 && (AnatomicalJoint::ParameterCount(type) < 2 || parameters[1] == 0.0);
        EXPECT_EQ(atRest, type != AnatomicalJoint::Hinge) << type;
        if (type == AnatomicalJoint::SixDoFs) {
            // Slots 3 to 5 hold the translation, which the reset must clear from (1, 2, 3).
            EXPECT_EQ(Real3(parameters[3], parameters[4], parameters[5]), Real3(0, 0, 0));
        }
    }
}

TEST(AnatomicalJoint, ConversionCarriesLimitsFlagAndStartsFromRest)
{
    ElbowJoint elbow;
    elbow.SetLimitsEnabled(true);
    elbow.SetFromTransform(SwingTwist(0.3, 0.0, 0.4), Real3(0, 0, 0));
    std::unique_ptr<AnatomicalJoint> hinge = AnatomicalJoint::CreateConverted(AnatomicalJoint::Hinge, elbow);
    EXPECT_TRUE(hinge->AreLimitsEnabled());
    EXPECT_FALSE(hinge->IsFree());
    // Starts nonzero so that the 0 checked below has to come from the hinge, which does not
    // inherit the elbow's twist of 0.4.
    double angle = 1.0;
    hinge->GetParameters(&angle);
    EXPECT_EQ(angle, 0.0);
}

TEST(AnatomicalJoint, CloneKeepsParametersAndLimitsButNotTwistTables)
{
    HingeJoint hinge;
    hinge.SetLimits(-0.25, 0.25);
    hinge.SetLimitsEnabled(true);
    hinge.SetAngle(0.1);
    std::unique_ptr<AnatomicalJoint> hingeCopy(hinge.Clone());
    double angle = 0.0;
    hingeCopy->GetParameters(&angle);
    EXPECT_DOUBLE_EQ(angle, 0.1);
    static_cast<HingeJoint*>(hingeCopy.get())->SetAngle(1.0);
    // Asking for 1.0 and getting 0.25 shows that both the range and the enabled flag reached the
    // copy.
    EXPECT_DOUBLE_EQ(static_cast<HingeJoint*>(hingeCopy.get())->GetAngle(), 0.25);

    // Twist bounds of ±0.1 everywhere: the original clamps the twist, the copy does not.
    BallAndSocketJoint ball;
    // A cone far wider than the 0.2 swing used below, so the twist bounds alone decide the result.
    ball.GetLimits().GetCone().SetSemiAxes(2.0, 2.0);
    const std::vector<TwistSample> lower = { { 0, 0, -0.1 }, { 1, 0, -0.1 } };
    const std::vector<TwistSample> upper = { { 0, 0, 0.1 }, { 1, 0, 0.1 } };
    ball.SetTwistTables(lower, upper);
    ball.SetLimitsEnabled(true);
    std::unique_ptr<AnatomicalJoint> ballCopy(ball.Clone());
    ball.SetFromFrameRotation(SwingTwist(0.2, 0.0, 0.5));
    ballCopy->SetFromFrameRotation(SwingTwist(0.2, 0.0, 0.5));
    EXPECT_NEAR(ball.GetFrameRotation().ToSwingTwist().z, 0.1, 1e-9);
    EXPECT_NEAR(ballCopy->GetFrameRotation().ToSwingTwist().z, 0.5, 1e-9);
}

TEST(AnatomicalJoint, FreeJointComposesTheTransformAsGiven)
{
    // Only the base leaves a joint free; a test kind shows what ComposeLocalMatrix does then.
    struct FreeJoint : BallAndSocketJoint {
        FreeJoint() { m_Free = true; }
    } joint;
    Matrix4x4 local;
    const Quaternion q = SwingTwist(0.3, 0.2, 0.1);
    // The translation passes through here, whereas the round-trip test shows an ordinary ball and
    // socket writing zeros.
    joint.ComposeLocalMatrix(q, Real3(1, 2, 3), local);
    EXPECT_EQ(local.GetRotation(), q);
    EXPECT_EQ(local.GetTranslation(), Real3(1, 2, 3));
}
