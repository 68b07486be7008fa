#include "numik/IKManager.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"

#include "maths/Matrix3x3.h"
#include "maths/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;
using test::Rig;

// The small humanoid under one manager, with helpers to pose it and to iterate.
struct Character {
    Character()
    {
        test::BuildSmallHumanoid(rig);
        // A free-floating character: the hips may translate.
        rig.Root()->SetTransWeight(1.0f);
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(rig.Joints());
        manager.Refresh();
    }

    void Pose(std::initializer_list<std::pair<const char*, Real3>> rotations)
    {
        MatrixNxM q = manager.GetJointParameters();
        for (const auto& rotation : rotations) {
            for (const Node3d* node : manager.GetJoints()) {
                if (node->GetJoint()->GetName() == rotation.first) {
                    for (int i = 0; i < std::min(3, node->GetNbParameters()); ++i) {
                        q[node->GetParameterOffset() + i][0] = static_cast<float>(rotation.second[i]);
                    }
                }
            }
        }
        manager.SetJointParameters(q);
        manager.Refresh();
    }

    void Rest()
    {
        manager.SetJointParameters(MatrixNxM(static_cast<unsigned>(manager.GetNbParameters()), 1));
        manager.Refresh();
    }

    // Iterates as the manager node does; the number of steps, or -1 without convergence.
    int SolveUntil(double tolerance, int limit)
    {
        manager.Refresh();
        double p = 0.0;
        double o = 0.0;
        manager.GetErrors(p, o);
        for (int i = 0; i < limit; ++i) {
            if (p < tolerance && o < tolerance) {
                return i;
            }
            manager.Solve(tolerance, false);
            manager.Refresh();
            manager.GetErrors(p, o);
        }
        return p < tolerance && o < tolerance ? limit : -1;
    }

    Rig rig;
    IKManager manager { "NumIKManager" };
};

class ConvergenceTest : public testing::TestWithParam<int> { };

TEST_P(ConvergenceTest, PositionEffectorReachesAPosedTarget)
{
    Character c;
    c.manager.SetIKMode(GetParam());
    c.Pose({ { "Spine", Real3(0.1, 0.2, 0.0) }, { "LeftShoulder", Real3(0.2, -0.4, 0.5) },
        { "LeftElbow", Real3(0.6, 0.4, 0) } });
    PositionEffector hand("hand");
    hand.SetAttachedJoint(c.rig.Find("LeftWrist"));
    hand.SetTargetPosition(hand.GetWorldPosition());
    c.Rest();
    c.manager.AddEffector(&hand);
    ASSERT_GT(hand.Distance(), 0.2);
    EXPECT_GE(c.SolveUntil(1e-3, 200), 1);
    EXPECT_LT(hand.Distance(), 1e-3);
}

TEST_P(ConvergenceTest, OrientationEffectorReachesAPosedTarget)
{
    Character c;
    c.manager.SetIKMode(GetParam());
    c.Pose({ { "Chest", Real3(0.2, -0.3, 0.1) }, { "Neck", Real3(-0.3, 0.5, 0.2) }, { "Head", Real3(0.7, 0, 0) } });
    OrientationEffector head("head");
    head.SetAttachedJoint(c.rig.Find("Head"));
    head.SetTargetOrientation(head.GetWorldOrientation());
    c.Rest();
    c.manager.AddEffector(&head);
    ASSERT_GT(head.Distance(), 0.3);
    EXPECT_GE(c.SolveUntil(1e-3, 200), 1);
    EXPECT_LT(head.Distance(), 1e-3);
}

TEST_P(ConvergenceTest, TwoPriorityLevelsAreBothMetWhenCompatible)
{
    Character c;
    c.manager.SetIKMode(GetParam());
    c.Pose({ { "Spine", Real3(0.3, 0.1, 0.2) }, { "RightShoulder", Real3(-0.3, 0.4, -0.2) },
        { "RightElbow", Real3(0.8, 0.2, 0) } });
    PositionEffector hand("hand");
    hand.SetAttachedJoint(c.rig.Find("RightWrist"));
    hand.SetTargetPosition(hand.GetWorldPosition());
    PositionEffector foot("foot");
    foot.SetAttachedJoint(c.rig.Find("LeftAnkle"));
    foot.SetPriority(2);
    c.Rest();
    foot.SetTargetPosition(foot.GetWorldPosition());
    c.manager.AddEffector(&hand);
    c.manager.AddEffector(&foot);
    ASSERT_EQ(c.manager.GetLayers().size(), 2u);
    EXPECT_GE(c.SolveUntil(1e-3, 300), 1);
    EXPECT_LT(hand.Distance(), 1e-3);
    EXPECT_LT(foot.Distance(), 1e-3);
}

TEST_P(ConvergenceTest, HigherPriorityWinsAConflict)
{
    Character c;
    c.manager.SetIKMode(GetParam());
    c.Pose({ { "LeftShoulder", Real3(0.2, -0.4, 0.5) }, { "LeftElbow", Real3(0.6, 0.4, 0) } });
    PositionEffector wanted("wanted");
    wanted.SetAttachedJoint(c.rig.Find("LeftWrist"));
    wanted.SetTargetPosition(wanted.GetWorldPosition());
    wanted.SetPriority(3);
    PositionEffector rival("rival");
    rival.SetAttachedJoint(c.rig.Find("LeftWrist"));
    rival.SetTargetPosition(Real3(3.0, 3.0, 3.0));
    c.Rest();
    c.manager.AddEffector(&rival);
    c.manager.AddEffector(&wanted);
    for (int i = 0; i < 200 && wanted.Distance() >= 1e-3; ++i) {
        c.manager.Solve(1e-3, false);
        c.manager.Refresh();
    }
    EXPECT_LT(wanted.Distance(), 1e-3);
    EXPECT_GT(rival.Distance(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(SerialAndMultiCore, ConvergenceTest, testing::Values(0, 1),
    [](const testing::TestParamInfo<int>& info) { return std::string(info.param == 0 ? "Serial" : "MultiCore"); });

// One serial step of the wrist effector from the rest pose.
MatrixNxM StepWith(Character& c, PositionEffector& hand)
{
    hand.SetTargetPosition(Real3(0.7, 1.3, 0.4));
    c.manager.Refresh();
    return c.manager.SolvePose(1e-3);
}

TEST(SerialStepTest, FrozenJointsKeepTheirParameters)
{
    struct Case {
        float rotationWeight;
        bool moves;
    };
    const Case cases[] = { { 0.0081f, false }, { 0.009f, false }, { 0.01f, true }, { 1.0f, true } };
    for (const Case& k : cases) {
        Character c;
        PositionEffector hand("hand");
        hand.SetAttachedJoint(c.rig.Find("LeftWrist"));
        c.manager.AddEffector(&hand);
        skeleton::Joint* shoulder = c.rig.Find("LeftShoulder");
        shoulder->SetRotWeight(k.rotationWeight);
        const MatrixNxM step = StepWith(c, hand);
        const int offset = c.manager.GetJoints()[5]->GetParameterOffset();
        ASSERT_EQ(c.manager.GetJoints()[5]->GetJoint(), shoulder);
        const float moved
            = std::fabs(step[offset][0]) + std::fabs(step[offset + 1][0]) + std::fabs(step[offset + 2][0]);
        EXPECT_EQ(moved > 0.0f, k.moves) << k.rotationWeight;
    }
}

// A joint's weight is in the step's metric: the lighter the hips' translation, the less of the step it takes, and
// the joints above the hand take up the rest.
TEST(SerialStepTest, ALighterTranslationTakesLessOfTheStep)
{
    double moved[2] = {};
    double reached[2] = {};
    const float weights[2] = { 1.0f, 0.25f };
    for (int i = 0; i < 2; ++i) {
        Character c;
        c.rig.Root()->SetTransWeight(weights[i]);
        PositionEffector hand("hand");
        hand.SetAttachedJoint(c.rig.Find("LeftWrist"));
        c.manager.AddEffector(&hand);
        const MatrixNxM step = StepWith(c, hand);
        moved[i] = Real3(step[3][0], step[4][0], step[5][0]).Length();
        c.manager.SolveSteps(25, 1e-4);
        reached[i] = hand.Distance();
    }
    EXPECT_GT(moved[0], 1e-3);
    EXPECT_GT(moved[1], 0.0);
    EXPECT_LT(moved[1], 0.6 * moved[0]);
    EXPECT_LT(reached[0], 1e-3);
    EXPECT_LT(reached[1], 1e-3);
}

// A lower layer that pulls a joint the layer above holds moves nothing the upper one holds: the wrist ends where the
// upper layer alone puts it, in both modes.
TEST(SerialStepTest, ALowerLayerOnAHeldJointLeavesItWhereTheUpperLayerPutsIt)
{
    for (int mode = 0; mode < 2; ++mode) {
        Real3 ends[2];
        for (int withRival = 0; withRival < 2; ++withRival) {
            Character c;
            c.manager.SetIKMode(mode);
            PositionEffector hand("hand");
            hand.SetAttachedJoint(c.rig.Find("LeftWrist"));
            hand.SetPriority(2);
            PositionEffector rival("rival");
            rival.SetAttachedJoint(c.rig.Find("LeftWrist"));
            rival.SetTargetPosition(Real3(-2, 0, 0));
            c.manager.AddEffector(&hand);
            if (withRival != 0) {
                c.manager.AddEffector(&rival);
            }
            hand.SetTargetPosition(Real3(0.7, 1.3, 0.4));
            c.manager.Refresh();
            c.manager.SolveSteps(25, 1e-4);
            EXPECT_LT(hand.Distance(), 1e-3) << mode << " " << withRival;
            ends[withRival] = hand.GetWorldPosition();
        }
        EXPECT_LT((ends[1] - ends[0]).Length(), 1e-3) << mode;
    }
}

TEST(ReferencePostureTest, PullsOnlyWhenTheModeIsOn)
{
    Character c;
    std::vector<maths::Quaternion> reference(c.manager.GetJoints().size(), maths::Quaternion::Identity);
    reference[5] = maths::Quaternion(Real3(0, 0, 1), 0.8);
    c.manager.SetSecondRefPose();
    c.manager.SetRefPose(std::vector<maths::Quaternion>(2, maths::Quaternion::Identity));
    EXPECT_EQ(c.manager.GetRefPose().GetRows(), 0u);
    c.manager.SetRefPose(reference);
    ASSERT_EQ(c.manager.GetRefPose().GetRows(), static_cast<unsigned>(c.manager.GetNbParameters()));
    const int offset = c.manager.GetJoints()[5]->GetParameterOffset();
    EXPECT_NEAR(c.manager.GetRefPose()[offset + 2][0], 0.8f, 1e-6);
    c.manager.Refresh();

    c.manager.SetRefPoseMode(0);
    EXPECT_EQ(c.manager.SolvePose(1e-3).Norm(), 0.0f);

    c.manager.SetRefPoseMode(1);
    const MatrixNxM before = c.manager.GetJointParameters();
    const MatrixNxM step = c.manager.SolvePose(1e-3);
    // The step leaves the pose as it was and moves only the joint with a reference away from rest.
    EXPECT_EQ((c.manager.GetJointParameters() - before).Norm(), 0.0f);
    EXPECT_GT(step[offset + 2][0], 0.0f);
    EXPECT_LT(step[offset + 2][0], 0.8f);
    EXPECT_NEAR(step.Norm(), std::fabs(step[offset + 2][0]), 1e-6);
}

// The character in the multi-core mode at the manager node's damping, a position effector on its left wrist.
struct ReachingHand {
    ReachingHand()
    {
        c.manager.SetIKMode(1);
        c.manager.SetMaxDamping(18.0);
        hand.SetAttachedJoint(c.rig.Find("LeftWrist"));
        c.manager.AddEffector(&hand);
        c.manager.Refresh();
    }

    Character c;
    PositionEffector hand { "hand" };
};

// The pose a solve reaches is a continuous function of its target: targets a millimetre apart along a path that
// stretches an arm past straight, folds it back and swings it across give poses a little apart, with no step where
// the solve would choose between solutions.
TEST(MultiCoreTest, NeighbouringTargetsGiveNeighbouringPoses)
{
    const struct {
        const char* name;
        Real3 from;
        Real3 to;
    } paths[] = {
        { "out past full reach and back in", Real3(0.0, 0.0, 0.0), Real3(0.25, 0.05, 0.0) },
        { "across in front of the chest", Real3(-0.2, -0.1, 0.25), Real3(-0.5, 0.0, 0.4) },
        { "folding the elbow", Real3(-0.1, 0.0, 0.0), Real3(-0.45, -0.15, 0.1) },
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        ReachingHand reaching;
        Character& c = reaching.c;
        PositionEffector& hand = reaching.hand;
        const Real3 start = hand.GetWorldPosition();
        const int count = static_cast<int>((path.to - path.from).Length() / 1e-3);
        MatrixNxM previous;
        double largest = 0.0;
        for (int k = 0; k <= count; ++k) {
            c.Rest();
            hand.SetTargetPosition(start + path.from + (path.to - path.from) * (static_cast<double>(k) / count));
            c.manager.SolveSteps(25, 1e-3);
            const MatrixNxM q = c.manager.GetJointParameters();
            if (previous.GetRows() == q.GetRows()) {
                for (unsigned i = 0; i < q.GetRows(); ++i) {
                    largest = std::max(largest, static_cast<double>(std::fabs(q[i][0] - previous[i][0])));
                }
            }
            previous = q;
        }
        // A millimetre of a target a few tenths of a metre away turns no joint by more than a degree.
        EXPECT_LT(largest, 0.0175);
    }
}

// Whatever the targets, a solve leaves every joint with finite values: a target that is not a number, or infinitely
// far, moves nothing, and one ten metres away is followed by bounded strides.
TEST(MultiCoreTest, ASolveWritesOnlyFiniteValuesWithinReach)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Real3 target;
        bool moves;
    } cases[] = {
        { "not a number", Real3(nan, 1.0, 0.0), false },
        { "infinitely far", Real3(huge, 0.0, 0.0), false },
        { "ten metres away", Real3(10.0, 0.0, 0.0), true },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ReachingHand reaching;
        Character& c = reaching.c;
        PositionEffector& hand = reaching.hand;
        const MatrixNxM start = c.manager.GetJointParameters();
        hand.SetTargetPosition(k.target);
        c.manager.SolveSteps(25, 1e-3);
        const MatrixNxM q = c.manager.GetJointParameters();
        double moved = 0.0;
        for (unsigned i = 0; i < q.GetRows(); ++i) {
            ASSERT_TRUE(std::isfinite(q[i][0])) << i;
            moved = std::max(moved, static_cast<double>(std::fabs(q[i][0] - start[i][0])));
        }
        if (k.moves) {
            EXPECT_GT(moved, 0.1);
            // No joint turns more than half a radian a step, and the hips move by less than the target's distance.
            EXPECT_LT(moved, 10.0);
        } else {
            EXPECT_EQ(moved, 0.0);
        }
        for (const Node3d* node : c.manager.GetJoints()) {
            const Real3 at = node->GetJoint()->GetWorldMatrix().GetTranslation();
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
                << node->GetJoint()->GetName();
        }
    }
}

} // namespace
} // namespace velk::numik
