#include "numik/IKManager.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"
#include "support/ProcessorCountScope.h"

#include "maths/Quaternion.h"

#include <gtest/gtest.h>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;
using test::Rig;

using velk::test::FourProcessors;
using velk::test::OneProcessor;
using velk::test::ProcessorCountScope;

TEST(FrameWindowTest, FramesAreDealtOutInContiguousRanges)
{
    using Ranges = std::vector<std::pair<int, int>>;
    EXPECT_EQ(IKManager::FrameRanges(5, 8), (Ranges { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 } }));
    EXPECT_EQ(IKManager::FrameRanges(20, 8),
        (Ranges { { 0, 3 }, { 3, 6 }, { 6, 9 }, { 9, 12 }, { 12, 14 }, { 14, 16 }, { 16, 18 }, { 18, 20 } }));
    EXPECT_TRUE(IKManager::FrameRanges(0, 8).empty());
}

TEST(FrameWindowTest, CurrentFrameStaysInsideTheWindow)
{
    IKManager manager("m");
    struct Case {
        int current;
        int count;
        int kept;
    };
    const Case cases[] = { { 2, 5, 2 }, { 7, 5, 4 }, { -3, 5, 0 }, { 3, 0, 0 } };
    for (const Case& k : cases) {
        manager.SetFrames(10, k.current, k.count);
        EXPECT_EQ(manager.GetCurrentFrame(), k.kept) << k.current << " of " << k.count;
        EXPECT_EQ(manager.GetFirstFrame(), 10);
    }
}

// The small humanoid, a wrist and a head effector, and a window of frames whose poses
// differ by a turn of the spine.
struct Animated {
    explicit Animated(int frames, int mode)
    {
        test::BuildSmallHumanoid(rig);
        rig.Root()->SetTransWeight(1.0f);
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(rig.Joints());
        manager.SetIKMode(mode);
        hand.SetAttachedJoint(rig.Find("LeftWrist"));
        head.SetAttachedJoint(rig.Find("Head"));
        head.SetPriority(2);
        manager.AddEffector(&hand);
        manager.AddEffector(&head);
        manager.Refresh();
        hand.SetTargetPosition(Real3(0.6, 1.5, 0.3));
        head.SetTargetOrientation(maths::Quaternion(Real3(0, 1, 0), 0.4).ToMatrix3x3());

        std::vector<std::string> uuids;
        manager.ClearJointNames();
        for (skeleton::Joint* joint : rig.Joints()) {
            manager.SetJointName(joint, "uuid-" + joint->GetName());
            uuids.push_back("uuid-" + joint->GetName());
        }
        manager.SetFrames(0, frames / 2, frames);
        manager.AllocateFrameTransforms(uuids);
        manager.AllocateFrameJointTransforms(uuids);
        manager.ResetFrameParameters();
        manager.AllocateFrameJacobiansAndTasks();

        std::vector<IKManager::FramePose> poses(frames);
        for (int f = 0; f < frames; ++f) {
            for (skeleton::Joint* joint : rig.Joints()) {
                const double angle = joint->GetName() == "Spine" ? 0.1 * f : 0.0;
                poses[f]["uuid-" + joint->GetName()] = maths::Quaternion(Real3(0, 1, 0), angle).ToMatrix4x4();
            }
            hand.GetFrameTargets().push_back(hand.GetTargetPosition() + Real3(0.0, 0.02 * f, 0.0));
            head.GetFrameTargets().push_back(head.GetTargetOrientation());
        }
        manager.SetFramePoses(poses);
    }

    Rig rig;
    IKManager manager { "m" };
    PositionEffector hand { "hand" };
    OrientationEffector head { "head" };
};

TEST(MultiFrameTest, SerialModeLeavesTheFramesAndStepsThePose)
{
    Animated a(4, 0);
    std::vector<MatrixNxM> before;
    for (int f = 0; f < 4; ++f) {
        before.push_back(a.manager.GetFrameParameters(f));
    }
    const MatrixNxM pose = a.manager.GetJointParameters();
    const MatrixNxM step = a.manager.SolveFrames(1e-3);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ((a.manager.GetFrameParameters(f) - before[f]).Norm(), 0.0f) << f;
    }
    EXPECT_EQ((a.manager.GetJointParameters() - pose).Norm(), 0.0f);
    a.manager.Refresh();
    const MatrixNxM serial = a.manager.SolvePose(1e-3);
    EXPECT_LT((step - serial).Norm(), 1e-6f);
    EXPECT_GT(serial.Norm(), 1e-3f);
}

TEST(MultiFrameTest, EachFrameStepsAsTheSinglePoseSolveAtItsPose)
{
    // One layer, frame targets equal to the live ones: every frame's own step is the
    // multi-core step of a single-pose solve at that frame's pose.
    Animated a(3, 1);
    a.head.Detach();
    for (Real3& target : a.hand.GetFrameTargets()) {
        target = a.hand.GetTargetPosition();
    }
    std::vector<MatrixNxM> poses;
    for (int f = 0; f < 3; ++f) {
        poses.push_back(a.manager.GetFrameParameters(f));
    }
    const MatrixNxM returned = a.manager.SolveFrames(1e-3);
    EXPECT_EQ((returned - a.manager.GetFrameStep(a.manager.GetCurrentFrame())).Norm(), 0.0f);
    for (int f = 0; f < 3; ++f) {
        a.manager.SetJointParameters(poses[f]);
        a.manager.Refresh();
        const MatrixNxM single = a.manager.SolvePose(1e-3);
        EXPECT_LT((single - a.manager.GetFrameStep(f)).Norm(), 1e-4f) << f;
        EXPECT_LT((a.manager.GetFrameParameters(f) - (poses[f] + single)).Norm(), 1e-4f) << f;
    }
}

TEST(MultiFrameTest, ThreadCountDoesNotChangeTheResult)
{
    MatrixNxM results[2][5];
    const ProcessorCountSource sources[2] = { &OneProcessor, &FourProcessors };
    for (int run = 0; run < 2; ++run) {
        ProcessorCountScope scope(sources[run]);
        Animated a(5, 1);
        a.manager.SolveFrames(1e-3);
        for (int f = 0; f < 5; ++f) {
            results[run][f] = a.manager.GetFrameParameters(f);
        }
    }
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ((results[0][f] - results[1][f]).Norm(), 0.0f) << f;
    }
}

TEST(MultiFrameTest, FramesConvergeOnTheirOwnTargets)
{
    Animated a(4, 1);
    for (int i = 0; i < 15; ++i) {
        a.manager.Solve(1e-2, true);
        a.manager.Refresh();
    }
    const auto& worlds = a.manager.GetFrameWorldTransforms();
    ASSERT_EQ(worlds.size(), 4u);
    for (int f = 0; f < 4; ++f) {
        const Real3 at = worlds[f].at("uuid-LeftWrist").GetTranslation();
        EXPECT_LT((at - a.hand.GetFrameTargets()[f]).Length(), 2e-3) << f;
        const maths::Matrix3x3 turned = worlds[f].at("uuid-Head").GetRotationMatrix();
        EXPECT_LT(OrientationEffector::RotationError(turned, a.head.GetFrameTargets()[f]).Length(), 2e-3) << f;
    }
}

TEST(MultiFrameTest, OutputsAreKeyedByUuidWithParentWorlds)
{
    Animated a(2, 1);
    a.manager.SolveFrames(1e-3);
    const auto& parents = a.manager.GetFrameParentWorldTransforms();
    const auto& locals = a.manager.GetFrameLocalTransforms();
    ASSERT_EQ(parents.size(), 2u);
    ASSERT_EQ(locals.size(), 2u);
    // The hips have no parent node: identity.
    EXPECT_TRUE(parents[1].at("uuid-Hips") == maths::Matrix4x4::Identity);
    EXPECT_TRUE(parents[1].at("uuid-Spine") == a.manager.GetFrameWorldTransforms()[1].at("uuid-Hips"));
    EXPECT_EQ(locals[0].size(), a.rig.Joints().size());
}

TEST(MultiFrameTest, FrameTaskReadsItsOwnFrame)
{
    Animated a(3, 0);
    a.manager.SolveFrames(1e-3);
    a.hand.GetFrameTargets()[2] = Real3(5, 5, 5);
    MatrixNxM e(static_cast<unsigned>(a.manager.GetLayer(a.hand.GetLayerIndex())->GetRows()), 1);
    a.hand.ComputeFrameTask(2, e);
    const Real3 at = a.manager.GetFrameWorldMatrix(2, a.rig.Find("LeftWrist")).GetTranslation();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(e[a.hand.GetRowOffset() + i][0], (Real3(5, 5, 5) - at)[i], 1e-5);
    }
}

} // namespace
} // namespace velk::numik
