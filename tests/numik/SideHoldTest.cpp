// The side hold's least change of a step, on small metrics whose answers are known.

#include "numik/SideHold.h"

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <string>
#include <vector>

namespace velk::numik {
namespace {

Eigen::VectorXd V(double x, double y)
{
    Eigen::VectorXd v(2);
    v << x, y;
    return v;
}

TEST(SideHoldTest, TheLeastChangeKeepsEveryRow)
{
    const auto identity = [](const Eigen::VectorXd& x) { return x; };
    // H = diag(1, 4): moving along y costs four times as much.
    const auto heavyY = [](const Eigen::VectorXd& x) { return Eigen::VectorXd(x.cwiseProduct(V(1.0, 0.25))); };
    const struct {
        const char* name;
        Eigen::VectorXd step;
        std::vector<Eigen::VectorXd> gradients;
        std::vector<double> needs;
        std::function<Eigen::VectorXd(const Eigen::VectorXd&)> inverse;
        Eigen::VectorXd changed;
        std::vector<bool> held;
        bool settled;
    } cases[] = {
        { "one row, short", V(0, 0), { V(1, 0) }, { 1.0 }, identity, V(1, 0), { true }, true },
        { "one row, kept already", V(2, 0), { V(1, 0) }, { 1.0 }, identity, V(2, 0), { false }, true },
        { "one row, in a metric", V(0, 0), { V(1, 1) }, { 1.0 }, heavyY, V(0.8, 0.2), { true }, true },
        { "two rows, both short", V(0, 0), { V(1, 0), V(0, 1) }, { 1.0, 2.0 }, identity, V(1, 2), { true, true },
            true },
        // The second row is kept by the first's change: held together its multiplier would pull the wrong way.
        { "three rows, one let go", V(0, 0), { V(1, 0), V(1, 1), V(0, 1) }, { 1.0, 0.5, -1.0 }, identity, V(1, 0),
            { true, false, false }, true },
        { "one row asking to give way", V(0, 3), { V(0, 1) }, { 1.0 }, identity, V(0, 3), { false }, true },
        { "a row repeated with a larger need", V(0, 0), { V(1, 0), V(1, 0) }, { 1.0, 2.0 }, identity, V(2, 0),
            { false, true }, true },
        { "a row no change can keep", V(0, 0), { V(0, 0) }, { 1.0 }, identity, V(0, 0), { true }, false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const HeldStep held = HoldSides(k.step, SideRows { k.gradients, k.needs }, k.inverse);
        EXPECT_TRUE(held.step.isApprox(k.changed, 1e-9) || (held.step - k.changed).norm() < 1e-9)
            << held.step.transpose();
        EXPECT_EQ(held.held, k.held);
        EXPECT_EQ(held.settled, k.settled);
        EXPECT_LE(held.rounds, SideHoldRounds(k.gradients.size()));
    }
}

// The rounds are bounded: a hold cut short leaves the step changed as far as it got and says it did not settle.
TEST(SideHoldTest, TheRoundLimitEndsTheSearch)
{
    const auto identity = [](const Eigen::VectorXd& x) { return x; };
    const SideRows rows { { V(1, 0), V(0, 1) }, { 1.0, 2.0 } };
    const HeldStep full = HoldSides(V(0, 0), rows, identity);
    EXPECT_TRUE(full.settled);
    EXPECT_EQ(full.rounds, 2);
    const HeldStep cut = HoldSides(V(0, 0), rows, identity, 1);
    EXPECT_FALSE(cut.settled);
    EXPECT_EQ(cut.rounds, 1);
    // The shortest row first.
    EXPECT_TRUE((cut.step - V(0, 2)).norm() < 1e-9) << cut.step.transpose();
    EXPECT_TRUE(HoldSides(V(0, 0), rows, identity, 0).step.isZero());
}

} // namespace
} // namespace velk::numik
