/*
 * Checks two promises: that a pool's Run returns only after each task has run exactly once, and
 * that the multi-core solve gives the same joint values on one processor as on four. The first
 * test drives a single pool directly through changing task and helper counts. The second solves
 * two identical rigs side by side, switching the shared processor count source before each solve.
 */
#include "numik/WorkerPool.h"
#include "numik/IKManager.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"
#include "support/ProcessorCountScope.h"

#include "maths/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;

TEST(WorkerPoolTest, EveryTaskRunsOnceBeforeRunReturns)
{
    struct Case {
        int tasks;
        int helpers;
    };
    // One pool through growing, shrinking and idle sections, as processor counts change.
    const Case cases[] = { { 10, 0 }, { 10, 3 }, { 1, 3 }, { 16, 7 }, { 3, 7 }, { 10, 1 }, { 0, 3 }, { 10, 3 } };
    WorkerPool pool;
    for (const Case& k : cases) {
        // The counts carry over all 200 sections, so after section 7 each entry must be 7: a
        // skipped task leaves 6, a repeated one gives 8.
        std::vector<int> runs(static_cast<std::size_t>(k.tasks), 0);
        std::vector<double> sums(runs.size(), 0.0);
        for (int section = 1; section <= 200; ++section) {
            pool.Run(k.tasks, k.helpers, [&](int i) {
                // Enough work that a section returning early would leave tasks unfinished.
                double s = 0.0;
                for (int j = 0; j < 2000; ++j) {
                    s += std::sqrt(static_cast<double>(i + j));
                }
                // Each task writes only its own elements, so the tasks need no lock among
                // themselves.
                sums[static_cast<std::size_t>(i)] = s;
                ++runs[static_cast<std::size_t>(i)];
            });
            for (int i = 0; i < k.tasks; ++i) {
                ASSERT_EQ(runs[static_cast<std::size_t>(i)], section)
                    << "task " << i << " of " << k.tasks << " with " << k.helpers << " helpers";
                // Holds for task 0 too: its first term is sqrt(0), but j = 1 already adds 1.
                ASSERT_GT(sums[static_cast<std::size_t>(i)], 0.0);
            }
        }
        if (k.tasks > 0) {
            // The count follows the helpers asked for, not the tasks: 3 tasks with 7 helpers still
            // expects 7, and the next case shrinks that to 1.
            EXPECT_EQ(pool.GetHelperCount(), k.helpers);
        }
    }
}

// The small humanoid reaching with its left hand while the head turns, solved multi-core.
struct Reach {
    Reach()
    {
        test::BuildSmallHumanoid(rig);
        rig.Root()->SetTransWeight(1.0f);
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(rig.Joints());
        manager.SetIKMode(1);
        hand.SetAttachedJoint(rig.Find("LeftWrist"));
        head.SetAttachedJoint(rig.Find("Head"));
        head.SetPriority(2);
        manager.AddEffector(&hand);
        manager.AddEffector(&head);
        manager.Refresh();
        hand.SetTargetPosition(Real3(0.6, 1.5, 0.3));
        head.SetTargetOrientation(maths::Quaternion(Real3(0, 1, 0), 0.4).ToMatrix3x3());
    }

    // Declared first, so it is destroyed last, after the manager and effectors that were given its
    // joints.
    test::Rig rig;
    IKManager manager { "m" };
    PositionEffector hand { "hand" };
    OrientationEffector head { "head" };
};

TEST(WorkerPoolTest, ManySolvesOnKeptThreadsMatchOneProcessor)
{
    // Managers are destroyed at the end with their threads idle, which must not hang.
    Reach alone;
    Reach pooled;
    const double start = pooled.hand.Distance();
    // Called here for its return value, the source to put back at the end; the loop sets its own
    // before each solve.
    const ProcessorCountSource previous = SetProcessorCountSource(&velk::test::OneProcessor);
    for (int i = 0; i < 30; ++i) {
        SetProcessorCountSource(&velk::test::OneProcessor);
        alone.manager.Solve(1e-3, false);
        alone.manager.Refresh();
        SetProcessorCountSource(&velk::test::FourProcessors);
        pooled.manager.Solve(1e-3, false);
        pooled.manager.Refresh();
        // The norm of the difference is zero only if every parameter is equal, so sharing the work
        // out may not change even the rounding.
        ASSERT_EQ((alone.manager.GetJointParameters() - pooled.manager.GetJointParameters()).Norm(), 0.0f)
            << "iteration " << i;
    }
    SetProcessorCountSource(previous);
    // Two rigs that never moved would also match, so the hand must have covered over half its way.
    EXPECT_LT(pooled.hand.Distance(), 0.5 * start);
}

} // namespace
} // namespace velk::numik
