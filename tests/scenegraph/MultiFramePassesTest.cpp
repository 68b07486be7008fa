#include "scenegraph/MultiFramePasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

using End = MultiFramePasses::End;

// The budget of steps a frame may take, by layers and NumIKMaxIters.
TEST(MultiFramePassesTest, AFrameTakesItsLayersShareOfStepsAndNeverMoreThanNumIKMaxIters)
{
    struct Row {
        int layers;
        int maxIterations;
        int steps;
    };
    const int k = MultiFramePasses::kStepsPerLayer;
    const Row rows[] = {
        { 1, 999, k },
        { 8, 999, 8 * k },
        { 8, 25, 25 },
        { 0, 999, k },
        { 3, 0, 0 },
        { 3, -4, 0 },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MultiFramePasses::StepsPerFrame(row.layers, row.maxIterations), row.steps)
            << row.layers << " layers, " << row.maxIterations << " iterations";
    }
}

// Passes as a solve drives them: each row gives, pass by pass, which frames' steps moved (a frame already at rest
// is not asked again), or a Cancel, and how the passes stand at the end.
TEST(MultiFramePassesTest, PassesEndWhenEveryFrameRestsTheBudgetIsSpentOrTheUserCancels)
{
    struct Row {
        const char* name;
        int frames;
        int steps;
        // One entry per pass; an empty one is the user's Cancel before that pass.
        std::vector<std::vector<bool>> moved;
        End end;
        int passes;
        int atRest;
    };
    const Row rows[] = {
        { "every step moved nothing", 3, 5, { { false, false, false } }, End::AtRest, 1, 3 },
        { "frames come to rest one by one", 3, 5,
            { { true, false, true }, { false, false, true }, { false, false, false } }, End::AtRest, 3, 3 },
        { "a frame at rest stays at rest", 2, 5, { { false, true }, { true, false } }, End::AtRest, 2, 2 },
        { "the budget is spent", 2, 2, { { true, false }, { true, false } }, End::BudgetSpent, 2, 1 },
        { "a Cancel before the first pass", 2, 5, { {} }, End::Cancelled, 0, 0 },
        { "a Cancel between passes", 2, 5, { { true, false }, {} }, End::Cancelled, 1, 1 },
        { "a Cancel after the end", 1, 5, { { false }, {} }, End::AtRest, 1, 1 },
        { "no frame", 0, 5, {}, End::AtRest, 0, 0 },
        { "no step to take", 2, 0, {}, End::BudgetSpent, 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MultiFramePasses passes(row.frames, row.steps);
        double percent = passes.Percent();
        for (const std::vector<bool>& moved : row.moved) {
            passes = moved.empty() ? passes.Cancel() : passes.Next(moved);
            EXPECT_GE(passes.Percent(), percent);
            percent = passes.Percent();
        }
        EXPECT_EQ(passes.GetEnd(), row.end);
        EXPECT_EQ(passes.Passes(), row.passes);
        EXPECT_EQ(passes.FramesAtRest(), row.atRest);
        EXPECT_EQ(passes.Percent() == 100.0, row.end == End::AtRest || row.end == End::BudgetSpent);
    }
}

} // namespace
} // namespace velk::scenegraph::test
