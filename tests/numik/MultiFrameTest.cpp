/*
 * Tests the solving of a whole window of animation frames at once. Two fixtures, Animated and
 * StrokeOfFrames, build a humanoid with effectors and then fill the window in a fixed order:
 * joints and effectors, names, the frame count, the allocations, and last the poses and targets of
 * each frame. SolveFrames then returns the step of the current frame and, in mode 1, moves the
 * frames on, leaving parameters, steps and matrices that the tests read back. The tests compare
 * these with single-pose solves, with runs under another threading threshold, and with each
 * frame's own targets.
 */
#include "numik/Effector.h"
#include "numik/IKManager.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"
#include "support/ProcessorCountScope.h"

#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;
using test::Rig;

using velk::test::EightProcessors;
using velk::test::ProcessorCountScope;

TEST(FrameWindowTest, FramesAreDealtOutInContiguousRanges)
{
    using Ranges = std::vector<std::pair<int, int>>;
    // Ranges are half open, begin to end. With fewer frames than workers there is one range per
    // frame and no empty range for the idle workers.
    EXPECT_EQ(IKManager::FrameRanges(5, 8), (Ranges { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 } }));
    // 20 frames over 8 workers is 2 each with 4 left over, so the first four ranges take 3 frames
    // and the last four take 2.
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
    // The current frame is an offset into the window, not an absolute frame number, and is clamped
    // to 0 and count - 1: 7 of 5 becomes 4, -3 becomes 0. An empty window gives 0.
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
        // The head's priority puts it in another layer than the hand, so a test that wants a
        // single layer has to detach it.
        head.SetPriority(2);
        manager.AddEffector(&hand);
        manager.AddEffector(&head);
        manager.Refresh();
        hand.SetTargetPosition(Real3(0.6, 1.5, 0.3));
        head.SetTargetOrientation(maths::Quaternion(Real3(0, 1, 0), 0.4).ToMatrix3x3());

        std::vector<std::string> uuids;
        manager.ClearJointNames();
        for (skeleton::Joint* joint : rig.Joints()) {
            // The prefix makes the keys differ from the joint names, so a lookup by plain joint
            // name finds nothing in the outputs.
            manager.SetJointName(joint, "uuid-" + joint->GetName());
            uuids.push_back("uuid-" + joint->GetName());
        }
        // The middle frame is the current one: frame 2 of 4 or 5, frame 1 of 3. The count is set
        // before the allocations below, which take none of their own.
        manager.SetFrames(0, frames / 2, frames);
        manager.AllocateFrameTransforms(uuids);
        manager.AllocateFrameJointTransforms(uuids);
        manager.ResetFrameParameters();
        manager.AllocateFrameJacobiansAndTasks();

        std::vector<IKManager::FramePose> poses(frames);
        for (int f = 0; f < frames; ++f) {
            for (skeleton::Joint* joint : rig.Joints()) {
                // Frame f turns the spine by 0.1 * f radians about y, so frame 3 has 0.3; the
                // other joints get the identity in every frame.
                const double angle = joint->GetName() == "Spine" ? 0.1 * f : 0.0;
                poses[f]["uuid-" + joint->GetName()] = maths::Quaternion(Real3(0, 1, 0), angle).ToMatrix4x4();
            }
            // Targets are appended in frame order, so index f belongs to frame f. The hand's
            // target rises by 0.02 per frame: in frame 3 it is at (0.6, 1.56, 0.3).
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
    // SolveFrames only returns the step here and does not apply it, so the SolvePose below starts
    // from the same pose and the two steps can be compared.
    EXPECT_EQ((a.manager.GetJointParameters() - pose).Norm(), 0.0f);
    a.manager.Refresh();
    const MatrixNxM serial = a.manager.SolvePose(1e-3);
    EXPECT_LT((step - serial).Norm(), 1e-6f);
    // Two zero steps would also agree, so the step has to be a real one.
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
        // The starting parameters are copied before the solve, because SolveFrames overwrites each
        // frame's parameters with the moved ones.
        poses.push_back(a.manager.GetFrameParameters(f));
    }
    const MatrixNxM returned = a.manager.SolveFrames(1e-3);
    EXPECT_EQ((returned - a.manager.GetFrameStep(a.manager.GetCurrentFrame())).Norm(), 0.0f);
    for (int f = 0; f < 3; ++f) {
        // Puts the live pose where frame f stood before its step. With equal targets and one
        // layer, a single solve from there must give that frame's step, and start plus step must
        // give the parameters now stored for it.
        a.manager.SetJointParameters(poses[f]);
        a.manager.Refresh();
        const MatrixNxM single = a.manager.SolvePose(1e-3);
        EXPECT_LT((single - a.manager.GetFrameStep(f)).Norm(), 1e-4f) << f;
        EXPECT_LT((a.manager.GetFrameParameters(f) - (poses[f] + single)).Norm(), 1e-4f) << f;
    }
}

// Frames solved one after the other, or in runs on private copies of the solver beside
// the shared manager, give the same bits: every frame's parameters, step and outputs, the
// returned step, and what the last frame leaves in the manager, its layers and effectors.
TEST(MultiFrameTest, WorkerCountDoesNotChangeABit)
{
    // Not a multiple of eight, so a split over eight workers is uneven: three ranges of two frames
    // and five of one.
    constexpr int kFrames = 11;
    // Eight processors throughout: the reference gains tried depend on their count.
    ProcessorCountScope scope(&EightProcessors);
    auto bits = [](std::vector<float>& out, const MatrixNxM& m) {
        out.insert(out.end(), m.GetData(), m.GetData() + m.GetRows() * static_cast<unsigned>(m.GetCols()));
    };
    auto run = [&](double workPerThread) {
        // The threshold is static, shared by all managers. The old value is kept and put back
        // before the lambda returns, or tests that run later would inherit this one.
        const double previous = IKManager::SetParallelWorkThreshold(workPerThread);
        Animated a(kFrames, 1);
        // One reference rotation per joint, a small turn away from the identity, so that the
        // reference pose has a part in the steps being compared.
        std::vector<maths::Quaternion> rest(a.manager.GetJoints().size(), maths::Quaternion(Real3(0, 0, 1), 0.1));
        a.manager.SetRefPoseMode(1);
        a.manager.SetRefPose(rest);
        a.manager.SetSecondRefPose();
        std::vector<float> out;
        // The second solve starts from what the first one left behind, so state that a worker's
        // copy failed to hand back would show up as a difference here.
        for (int solve = 0; solve < 2; ++solve) {
            bits(out, a.manager.SolveFrames(1e-3));
            for (int f = 0; f < kFrames; ++f) {
                bits(out, a.manager.GetFrameParameters(f));
                bits(out, a.manager.GetFrameStep(f));
                for (const auto* outputs : { &a.manager.GetFrameLocalTransforms(), &a.manager.GetFrameWorldTransforms(),
                         &a.manager.GetFrameParentWorldTransforms() }) {
                    for (const auto& [uuid, matrix] : (*outputs)[f]) {
                        for (unsigned r = 0; r < 4; ++r) {
                            out.insert(out.end(), matrix[r], matrix[r] + 4);
                        }
                    }
                }
                for (const Node3d* node : a.manager.GetJoints()) {
                    for (const maths::Matrix4x4& matrix : { a.manager.GetFrameWorldMatrix(f, node->GetJoint()),
                             a.manager.GetFrameLocalMatrix(f, node->GetJoint()) }) {
                        for (unsigned r = 0; r < 4; ++r) {
                            out.insert(out.end(), matrix[r], matrix[r] + 4);
                        }
                    }
                }
            }
            bits(out, a.manager.GetJointParameters());
            bits(out, a.manager.GetRefPoseDelta());
            // The layers' matrices and the effectors' errors are left over from the solve itself.
            // They must look as if the frames had been solved in order on this manager, even when
            // other copies did part of the work.
            for (Layer* layer : a.manager.GetLayers()) {
                for (const MatrixNxM* m : { &layer->GetJacobian(), &layer->GetTask(), &layer->GetProjectedJacobian(),
                         &layer->GetPseudoInverse(), &layer->GetProjector(), &layer->GetResidualTask() }) {
                    bits(out, *m);
                }
            }
            for (const Effector* effector : a.manager.GetEffectors()) {
                out.push_back(static_cast<float>(effector->GetConvergence()->m_CurrentError));
            }
        }
        IKManager::SetParallelWorkThreshold(previous);
        return out;
    };
    // No amount of work reaches 1e300 per thread, so this run stays on one worker; with a
    // threshold of 0 any amount is enough to share out.
    const std::vector<float> oneWorker = run(1e300);
    const std::vector<float> eightWorkers = run(0.0);
    ASSERT_FALSE(oneWorker.empty());
    // Must hold before memcmp, which reads the length of the first vector from both. Comparing
    // bytes is also stricter than ==, since it tells 0.0 from -0.0.
    ASSERT_EQ(eightWorkers.size(), oneWorker.size());
    EXPECT_EQ(std::memcmp(eightWorkers.data(), oneWorker.data(), oneWorker.size() * sizeof(float)), 0);
}

// A settled frame keeps its pose, its matrices and a zero step, and every other frame steps to the bit as it does
// with none settled: a window's frames are solved each on its own.
TEST(MultiFrameTest, ASettledFrameKeepsItsPoseAndTheOthersStepAsBefore)
{
    constexpr int kFrames = 5;
    // Each frame's parameters and wrist after a first solve, then after a second one with `settled`.
    struct Outcome {
        MatrixNxM returned;
        std::vector<MatrixNxM> first, second, steps;
        std::vector<maths::Matrix4x4> firstWrists, secondWrists;
    };
    auto solve = [](const std::vector<bool>& settled) {
        Animated a(kFrames, 1);
        std::vector<maths::Quaternion> rest(a.manager.GetJoints().size(), maths::Quaternion(Real3(0, 0, 1), 0.1));
        a.manager.SetRefPoseMode(1);
        a.manager.SetRefPose(rest);
        Outcome outcome;
        skeleton::Joint* wrist = a.rig.Find("LeftWrist");
        // The first solve has no settled frames in either run, so both reach the second solve from
        // the same state and only the flags can make them differ.
        a.manager.SolveFrames(1e-3);
        for (int f = 0; f < kFrames; ++f) {
            outcome.first.push_back(a.manager.GetFrameParameters(f));
            outcome.firstWrists.push_back(a.manager.GetFrameWorldMatrix(f, wrist));
        }
        // An empty list settles no frame, which gives the run used as the reference.
        a.manager.SetSettledFrames(settled);
        outcome.returned = a.manager.SolveFrames(1e-3);
        for (int f = 0; f < kFrames; ++f) {
            outcome.second.push_back(a.manager.GetFrameParameters(f));
            outcome.steps.push_back(a.manager.GetFrameStep(f));
            outcome.secondWrists.push_back(a.manager.GetFrameWorldMatrix(f, wrist));
        }
        return outcome;
    };
    const auto same = [](const MatrixNxM& x, const MatrixNxM& y) {
        // The sizes are compared first, so that memcmp never reads past the end of the smaller
        // matrix.
        return x.GetRows() == y.GetRows() && x.GetCols() == y.GetCols()
            && std::memcmp(x.GetData(), y.GetData(), x.GetRows() * static_cast<unsigned>(x.GetCols()) * sizeof(float))
            == 0;
    };
    const auto sameMatrix = [](const maths::Matrix4x4& x, const maths::Matrix4x4& y) {
        // Goes row by row, four doubles at a time, so nothing depends on how the rows lie relative
        // to one another in memory.
        return std::memcmp(x[0], y[0], 4 * sizeof(double)) == 0 && std::memcmp(x[1], y[1], 4 * sizeof(double)) == 0
            && std::memcmp(x[2], y[2], 4 * sizeof(double)) == 0 && std::memcmp(x[3], y[3], 4 * sizeof(double)) == 0;
    };
    const Outcome free = solve({});
    const std::vector<bool> settled { true, false, true, false, false };
    const Outcome partly = solve(settled);
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // If the first solves already differed, the comparisons of the second would mean nothing,
        // so the test stops here.
        ASSERT_TRUE(same(free.first[f], partly.first[f]));
        if (settled[static_cast<std::size_t>(f)]) {
            EXPECT_EQ(partly.steps[f].Norm(), 0.0f);
            EXPECT_TRUE(same(partly.first[f], partly.second[f]));
            EXPECT_TRUE(sameMatrix(partly.firstWrists[f], partly.secondWrists[f]));
            // The control: left free, this frame does move in the second solve, so its standing
            // still in the other run comes from being settled.
            EXPECT_FALSE(same(free.first[f], free.second[f])) << "the frame would have moved";
        } else {
            EXPECT_TRUE(same(free.second[f], partly.second[f]));
            EXPECT_TRUE(same(free.steps[f], partly.steps[f]));
            EXPECT_TRUE(sameMatrix(free.secondWrists[f], partly.secondWrists[f]));
        }
    }
    // The current frame (2) is settled: the pose does not move.
    EXPECT_EQ(partly.returned.Norm(), 0.0f);
}

TEST(MultiFrameTest, FramesConvergeOnTheirOwnTargets)
{
    Animated a(4, 1);
    // Each pass takes one step for every frame and refreshes before the next; fifteen of them
    // bring all four frames to their targets.
    for (int i = 0; i < 15; ++i) {
        a.manager.Solve(1e-3, true);
        a.manager.Refresh();
    }
    const auto& worlds = a.manager.GetFrameWorldTransforms();
    ASSERT_EQ(worlds.size(), 4u);
    for (int f = 0; f < 4; ++f) {
        const Real3 at = worlds[f].at("uuid-LeftWrist").GetTranslation();
        // Neighbouring hand targets are 0.02 apart, ten times this bound, so a frame that followed
        // another frame's target would fail.
        EXPECT_LT((at - a.hand.GetFrameTargets()[f]).Length(), 2e-3) << f;
        const maths::Matrix3x3 turned = worlds[f].at("uuid-Head").GetRotationMatrix();
        EXPECT_LT(OrientationEffector::RotationError(turned, a.head.GetFrameTargets()[f]).Length(), 2e-3) << f;
    }
}

// A curve edit's solve in small: both wrists, the left ankle and the head pulled in one layer
// at a heavy damping, the left wrist's frame targets spread along a stroke away from its live
// target.
struct StrokeOfFrames {
    static constexpr int kFrames = 12;

    StrokeOfFrames()
    {
        test::BuildHumanoid(rig);
        rig.Root()->SetTransWeight(1.0f);
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(rig.Joints());
        manager.SetIKMode(1);
        manager.SetMaxDamping(74.5);
        leftWrist.SetAttachedJoint(rig.Find("LeftWrist"));
        rightWrist.SetAttachedJoint(rig.Find("RightWrist"));
        leftAnkle.SetAttachedJoint(rig.Find("LeftAnkle"));
        head.SetAttachedJoint(rig.Find("Head"));
        for (Effector* effector : std::initializer_list<Effector*> { &leftWrist, &rightWrist, &head, &leftAnkle }) {
            manager.AddEffector(effector);
        }
        manager.Refresh();
        rightWrist.SetTargetPosition(rightWrist.GetWorldPosition() + Real3(0.0, 0.1, 0.0));
        leftAnkle.SetTargetPosition(leftAnkle.GetWorldPosition());
        head.SetTargetOrientation(head.GetWorldOrientation());
        const Real3 start = leftWrist.GetWorldPosition();
        // The live target lies 0.1 to the side in x, while the frame targets below stay at the
        // start's x. No frame target coincides with it, so a frame heading for the live target can
        // be told apart.
        leftWrist.SetTargetPosition(start + Real3(0.1, 0.1, 0.0));

        std::vector<std::string> uuids;
        for (skeleton::Joint* joint : rig.Joints()) {
            manager.SetJointName(joint, joint->GetName());
            uuids.push_back(joint->GetName());
        }
        manager.SetFrames(0, 0, kFrames);
        manager.AllocateFrameTransforms(uuids);
        manager.AllocateFrameJointTransforms(uuids);
        manager.ResetFrameParameters();
        manager.AllocateFrameJacobiansAndTasks();
        std::vector<IKManager::FramePose> poses(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            for (skeleton::Joint* joint : rig.Joints()) {
                // All frames start from the same pose, so whatever differs between them after
                // solving comes from the left wrist's targets alone.
                poses[f][joint->GetName()] = maths::Matrix4x4::Identity;
            }
            // Frame 0 asks for no movement; frame 11 asks for 0.55 up and 0.22 along z, about 0.59
            // away.
            leftWrist.GetFrameTargets().push_back(start + Real3(0.0, 0.05 * f, 0.02 * f));
            rightWrist.GetFrameTargets().push_back(rightWrist.GetTargetPosition());
            leftAnkle.GetFrameTargets().push_back(leftAnkle.GetTargetPosition());
            head.GetFrameTargets().push_back(head.GetTargetOrientation());
        }
        manager.SetFramePoses(poses);
    }

    Rig rig;
    IKManager manager { "m" };
    PositionEffector leftWrist { "leftWrist" };
    PositionEffector rightWrist { "rightWrist" };
    PositionEffector leftAnkle { "leftAnkle" };
    OrientationEffector head { "head" };
};

// Each frame of the stroke heads for its own target, not the live one: within the passes a curve edit takes it gets
// there, or, where the stroke leaves the arm's reach, at least halfway, the same whether its frames are solved one
// after the other or on copies beside the manager.
TEST(MultiFrameTest, FramesOfAStrokeReachTheirOwnTargets)
{
    constexpr int kPasses = 25;
    ProcessorCountScope scope(&EightProcessors);
    std::vector<std::vector<Real3>> reached;
    for (const double workPerThread : { 1e300, 0.0 }) {
        const double previous = IKManager::SetParallelWorkThreshold(workPerThread);
        StrokeOfFrames a;
        // Read before the passes, as it is the point from which each frame's distance to its
        // target is measured.
        const Real3 start = a.leftWrist.GetWorldPosition();
        for (int pass = 0; pass < kPasses; ++pass) {
            a.manager.Solve(1e-3, true);
            a.manager.Refresh();
        }
        IKManager::SetParallelWorkThreshold(previous);
        reached.emplace_back();
        for (int f = 0; f < StrokeOfFrames::kFrames; ++f) {
            const Real3 at = a.manager.GetFrameWorldTransforms()[f].at("LeftWrist").GetTranslation();
            reached.back().push_back(at);
            const Real3 target = a.leftWrist.GetFrameTargets()[f];
            // The allowance is half the distance asked for, but at least 5e-3. Frame 1 is about
            // 0.054 from the start and may miss by 0.027; frame 11 may miss by about 0.30. Frame 0
            // asks for nothing, so only the fixed 5e-3 applies there.
            EXPECT_LT((at - target).Length(), std::max(5e-3, 0.5 * (start - target).Length())) << f;
        }
    }
    for (int f = 0; f < StrokeOfFrames::kFrames; ++f) {
        // Zero distance, not a small one: the threshold must not change where a wrist ends up.
        EXPECT_EQ((reached[0][f] - reached[1][f]).Length(), 0.0) << f;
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
    // A joint's parent world is its parent's world matrix in the same frame, and is expected to
    // match exactly, with no rounding allowance.
    EXPECT_TRUE(parents[1].at("uuid-Spine") == a.manager.GetFrameWorldTransforms()[1].at("uuid-Hips"));
    // Every joint of the rig has an entry, since all their names were passed to the allocation.
    EXPECT_EQ(locals[0].size(), a.rig.Joints().size());
}

TEST(MultiFrameTest, FrameTaskReadsItsOwnFrame)
{
    Animated a(3, 0);
    a.manager.SolveFrames(1e-3);
    // Changed after the solve and for frame 2 alone, while the current frame is 1. A task that
    // read the live target or another frame's would be far from the expected offset.
    a.hand.GetFrameTargets()[2] = Real3(5, 5, 5);
    // Sized for the whole layer, because the effector writes its three rows at its own offset
    // within it; the check below reads them from that same offset.
    MatrixNxM e(static_cast<unsigned>(a.manager.GetLayer(a.hand.GetLayerIndex())->GetRows()), 1);
    a.hand.ComputeFrameTask(2, e);
    const Real3 at = a.manager.GetFrameWorldMatrix(2, a.rig.Find("LeftWrist")).GetTranslation();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(e[a.hand.GetRowOffset() + i][0], (Real3(5, 5, 5) - at)[i], 1e-5);
    }
}

} // namespace
} // namespace velk::numik
