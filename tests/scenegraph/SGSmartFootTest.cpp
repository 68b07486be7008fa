/*
 * Drives a smart foot node through its roll range and compares the targets of its two effectors
 * and the ball rotation with plain geometry. The fixture gives the foot a turned and moved
 * control, so a pivot or target left in local space shows up as an error. Tests call Roll, which
 * writes the input and forces an evaluation, and then read the effectors through TargetPosition
 * and TargetOrientation. The cases cover the rest pose, each roll phase, the joins between phases,
 * out-of-range rolls and inputs that must have no effect. The last test hands a foot to the solver
 * of a small character and checks where the ankle ends up.
 */
#include "scenegraph/SGSmartFoot.h"

#include "scenegraph/SGNumIKManager.h"

#include "scenegraph/SceneGraphFixture.h"
#include "support/SmallCharacter.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "support/FatalRecorder.h"

#include <cmath>
#include <memory>

namespace velk::scenegraph::test {
namespace {

using velk::test::SmallCharacter;

constexpr double kDegree = M_PI / 180.0;

maths::Matrix4x4 Frame(const maths::Real3& rotation, const maths::Real3& translation)
{
    return maths::Matrix4x4::FromScaleRotationTranslation(
        maths::Real3(1.0, 1.0, 1.0), rotation.ToQuaternion(), translation);
}

// The angle of the rotation carrying `from` onto `to`.
double AngleBetween(const maths::Matrix3x3& from, const maths::Matrix3x3& to)
{
    // The trace of a rotation matrix is 1 + 2 cos(angle), so a quarter turn has trace 1, cosine 0
    // and angle pi/2. The result lies between 0 and pi and carries no sign.
    const maths::Matrix3x3 relative = from.Transposed() * to;
    const double cosine = (relative[0][0] + relative[1][1] + relative[2][2] - 1.0) / 2.0;
    // Rounding can push the cosine of two equal rotations slightly above 1, where acos returns
    // NaN; the clamp keeps the result at 0.
    return std::acos(std::max(-1.0, std::min(1.0, cosine)));
}

// A foot whose control stands turned and moved in the world: the ankle 0.1 above the ground, heel, ball and
// toe pivots along z on the ground, the ball joint on the ball pivot (the toe phase bends about the joint).
class SGSmartFootTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        m_Fatal = std::make_unique<velk::test::FatalRecorder>();
        m_Foot = std::make_unique<SGSmartFoot>("LeftFoot");
        Set("ParentTransform", m_Control);
        Set("AnkleInitialTransform", m_Ankle);
        Set("HeelPivotTransform", m_Heel);
        Set("BallPivotTransform", m_Ball);
        Set("ToePivotTransform", m_Toe);
        Set("BallInitialTransform", m_Ball);
    }
    void TearDown() override
    {
        // The foot goes first, so the recorder outlives it, in the reverse order of SetUp. Left to
        // the fixture's destructor, the foot would be destroyed only after the base class had been
        // torn down.
        m_Foot.reset();
        m_Fatal.reset();
        SceneGraphTest::TearDown();
    }

    template <typename T> void Set(const std::string& name, const T& value)
    {
        SmallCharacter::Set(m_Foot.get(), name, value);
    }

    // Evaluates the foot at this roll.
    void Roll(double roll)
    {
        Set("Roll", roll);
        // The value is dropped; reading an output is what makes the node evaluate. The effectors
        // are read directly and not through an attribute, so without this line they would still
        // show the previous roll.
        SmallCharacter::Get<maths::QuatExpMap>(m_Foot.get(), "BallLocalRotationOut");
    }

    maths::Real3 TargetPosition() const { return m_Foot->GetEffectors().first->GetTargetPosition(); }
    maths::Matrix3x3 TargetOrientation() const { return m_Foot->GetEffectors().second->GetTargetOrientation(); }
    // Matrices multiply with the local frame on the left and the parent on the right. The ankle at
    // (0, 0.1, 0) therefore rests at (1, 0.1, 0.5) in the world, as a turn about y leaves its
    // offset unchanged.
    maths::Real3 World(const maths::Matrix4x4& local) const { return (local * m_Control).GetTranslation(); }
    maths::QuatExpMap Ball() const
    {
        return SmallCharacter::Get<maths::QuatExpMap>(m_Foot.get(), "BallLocalRotationOut");
    }

    const maths::Matrix4x4 m_Control = Frame(maths::Real3(0.0, 0.4, 0.0), maths::Real3(1.0, 0.0, 0.5));
    const maths::Matrix4x4 m_Ankle = Frame(maths::Real3(0.0, 0.0, 0.0), maths::Real3(0.0, 0.1, 0.0));
    const maths::Matrix4x4 m_Heel = Frame(maths::Real3(0.0, 0.0, 0.0), maths::Real3(0.0, 0.0, -0.05));
    const maths::Matrix4x4 m_Ball = Frame(maths::Real3(0.0, 0.0, 0.0), maths::Real3(0.0, 0.0, 0.12));
    const maths::Matrix4x4 m_Toe = Frame(maths::Real3(0.0, 0.0, 0.0), maths::Real3(0.0, 0.0, 0.2));
    std::unique_ptr<SGSmartFoot> m_Foot;
    std::unique_ptr<velk::test::FatalRecorder> m_Fatal;
};

TEST_F(SGSmartFootTest, IsAnEffectorUnderItsOwnTypeAndName)
{
    EXPECT_EQ(m_Foot->GetType(), scene::NodeTypes::SmartFoot);
    EXPECT_EQ(SmallCharacter::Get<std::string>(m_Foot.get(), "Type"), "SmartFoot");
    EXPECT_EQ(m_Foot->GetName(), "LeftFoot");
    EXPECT_TRUE(m_Foot->IsUndoTracked());
    EXPECT_EQ(SmallCharacter::Get<double>(m_Foot.get(), "ToeStraightAngle"), 120.0);
}

TEST_F(SGSmartFootTest, FlatFootTargetsTheAnkleRestPlaceAndPivotsFollowTheControl)
{
    Roll(0.0);
    const maths::Matrix4x4 rest = m_Ankle * m_Control;
    EXPECT_LT((TargetPosition() - rest.GetTranslation()).Length(), 1e-12);
    EXPECT_LT(AngleBetween(TargetOrientation(), rest.GetRotationMatrix()), 1e-9);
    EXPECT_EQ(Ball(), maths::QuatExpMap());
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(m_Foot.get(), "HeelPivotWorldTransform"), m_Heel * m_Control);
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(m_Foot.get(), "BallPivotWorldTransform"), m_Ball * m_Control);
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(m_Foot.get(), "ToePivotWorldTransform"), m_Toe * m_Control);
}

TEST_F(SGSmartFootTest, EachRollPhaseTurnsTheAnkleAboutItsPivot)
{
    const maths::Matrix3x3 rest = (m_Ankle * m_Control).GetRotationMatrix();
    // The expected angles grow by 0.6 degrees per unit of roll on both sides of zero, up to 60 at
    // -100 and at 100. From 100 to 200 the ankle goes on from 60 to 120 degrees while the ball
    // straightens from 60 to 0, so roll 150 lies halfway, at 90 and 30.
    const struct {
        double roll;
        const maths::Matrix4x4* pivot; // the ankle turns about it; none while the foot is bent and rolls
        double ankleAngleDegrees;
        double ballBendDegrees;
    } cases[] = {
        { -100.0, &m_Heel, 60.0, 0.0 },
        { -50.0, &m_Heel, 30.0, 0.0 },
        { 50.0, &m_Ball, 30.0, 30.0 },
        { 100.0, &m_Ball, 60.0, 60.0 },
        { 150.0, nullptr, 90.0, 30.0 },
        { 200.0, &m_Toe, 120.0, 0.0 },
    };
    for (const auto& c : cases) {
        Roll(c.roll);
        // The ankle keeps its distance to the pivot it turns about, and turns by the phase's angle.
        if (c.pivot != nullptr) {
            // Measured in the control's local space. The control only turns and moves, so the
            // distance holds in the world: about 0.112 to the heel, 0.156 to the ball and 0.224 to
            // the toe.
            const double restDistance = (m_Ankle.GetTranslation() - c.pivot->GetTranslation()).Length();
            EXPECT_NEAR((TargetPosition() - World(*c.pivot)).Length(), restDistance, 1e-9) << c.roll;
        }
        EXPECT_NEAR(AngleBetween(rest, TargetOrientation()), c.ankleAngleDegrees * kDegree, 1e-9) << c.roll;
        // The ball joint bends back (a negative turn about x) while the heel is off the ground.
        EXPECT_NEAR(Ball().GetExpMap().x, -c.ballBendDegrees * kDegree, 1e-9) << c.roll;
        EXPECT_NEAR(Ball().GetExpMap().y, 0.0, 1e-9) << c.roll;
    }
}

TEST_F(SGSmartFootTest, PhasesMeetWithoutAJump)
{
    for (const double boundary : { 0.0, 100.0 }) {
        Roll(boundary);
        const maths::Real3 position = TargetPosition();
        const maths::Matrix3x3 orientation = TargetOrientation();
        const maths::QuatExpMap ball = Ball();
        // A step of 1e-7 may change the pose only by a similarly small amount, so a difference
        // above 1e-6 means that the two phases disagree at the boundary.
        Roll(boundary + 1e-7);
        EXPECT_LT((TargetPosition() - position).Length(), 1e-6) << boundary;
        EXPECT_LT(AngleBetween(orientation, TargetOrientation()), 1e-6) << boundary;
        EXPECT_LT((Ball().GetExpMap() - ball.GetExpMap()).Length(), 1e-6) << boundary;
    }
}

TEST_F(SGSmartFootTest, RollOutsideItsRangeIsMendedWithAMessage)
{
    Roll(50.0);
    // The cases depend on their order, because a NaN falls back to the roll kept before it: first
    // to -100, and after 120 has been accepted, to 120.
    const struct {
        double written;
        double kept;
    } cases[] = {
        { 250.0, 200.0 },
        { -150.0, -100.0 },
        { std::nan(""), -100.0 },
        { 120.0, 120.0 },
        { std::nan(""), 120.0 },
    };
    for (const auto& c : cases) {
        const std::size_t logBefore = LogText().size();
        Roll(c.written);
        EXPECT_DOUBLE_EQ(SmallCharacter::Get<double>(m_Foot.get(), "Roll"), c.kept) << c.written;
        // Written as a negated equality because NaN compares unequal to everything, which makes
        // both NaN cases count as mended. A valid roll such as 120 must add nothing to the log.
        const bool mended = !(c.written == c.kept);
        EXPECT_EQ(LogText().size() > logBefore, mended) << c.written;
        EXPECT_TRUE(std::isfinite(TargetPosition().x)) << c.written;
    }
    Roll(200.0);
    const maths::Real3 atLimit = TargetPosition();
    // A roll far beyond the limit must give the pose of roll 200, which shows that the mended
    // value is the one used in the evaluation.
    Roll(1000.0);
    EXPECT_LT((TargetPosition() - atLimit).Length(), 1e-12);
    EXPECT_EQ(m_Fatal->Count(), 0);
}

TEST_F(SGSmartFootTest, StoredOnlyInputsChangeNoOutput)
{
    Set("BallInitPT", Frame(maths::Real3(0.0, 0.0, 0.3), maths::Real3(0.0, 0.0, 0.0)));
    Roll(140.0);
    const maths::Real3 position = TargetPosition();
    const maths::QuatExpMap ball = Ball();
    Set("FootprintScale", 3.0);
    Set("AnkleInitPT", Frame(maths::Real3(0.5, 0.0, 0.0), maths::Real3(1.0, 2.0, 3.0)));
    Set("AttachedBall", std::string("no-such-joint"));
    // Forces an evaluation after the three writes; otherwise the effectors read next would still
    // hold the result of Roll and the comparison would prove nothing.
    SmallCharacter::Get<maths::QuatExpMap>(m_Foot.get(), "BallLocalRotationOut");
    EXPECT_LT((TargetPosition() - position).Length(), 1e-12);
    EXPECT_EQ(Ball(), ball);
}

TEST_F(SGSmartFootTest, BallBendsAboutTheAxisOfItsParentFrame)
{
    // A parent frame turned a quarter about y makes the bend a turn about that frame's x axis.
    Set("BallInitPT", Frame(maths::Real3(0.0, M_PI / 2.0, 0.0), maths::Real3(0.0, 0.0, 0.0)));
    Roll(100.0);
    const maths::Real3 bend = Ball().GetExpMap();
    EXPECT_NEAR(bend.Length(), 60.0 * kDegree, 1e-9);
    EXPECT_NEAR(bend.y, 0.0, 1e-9);
    Roll(200.0);
    EXPECT_NEAR(Ball().GetExpMap().Length(), 0.0, 1e-9);
}

TEST_F(SGSmartFootTest, SolverCarriesTheAnkleAlongTheHeelRoll)
{
    velk::test::SmallCharacter character;
    auto* foot = character.Wire(new SGSmartFoot("RightFoot"), "RightAnkle");
    SmallCharacter::Set(foot, "PinningMode", scene::PinningMode::T);
    const maths::Matrix4x4 heel = Frame(maths::Real3(0.0, 0.0, 0.0), maths::Real3(0.0, -0.1, -0.05));
    SmallCharacter::Set(foot, "HeelPivotTransform", heel);
    character.MarkUpInfluencedByEffector("RightAnkle", 3);
    // Both world positions are taken before Solve, which moves the ankle and with it the frame
    // that the heel pivot is given in.
    const maths::Real3 heelWorld = (heel * character.WorldTransform("RightAnkle")).GetTranslation();
    const maths::Real3 rest = character.WorldPosition("RightAnkle");

    SmallCharacter::Set(foot, "Roll", -30.0);
    character.Solve();
    const maths::Real3 ankle = character.WorldPosition("RightAnkle");
    // At the rate of the phase table, roll -30 turns the foot by 18 degrees. With the ankle about
    // 0.112 from the heel, that moves it by roughly 0.035, well above this limit.
    EXPECT_GT((ankle - rest).Length(), 0.01);
    EXPECT_NEAR((ankle - heelWorld).Length(), heel.GetTranslation().Length(), 2e-3);
    EXPECT_LT((ankle - foot->GetEffectors().first->GetTargetPosition()).Length(), 2e-3);
}

} // namespace
} // namespace velk::scenegraph::test
