#pragma once

#include <Eigen/Core>

#include <functional>
#include <vector>

namespace velk::numik {

// The least change of a solve step, in the metric the step was taken in, that keeps a few linear inequalities: each
// row i asks gradient_i . step >= need_i. With H the metric, the change c minimises c^T H c under
// gradient_i . (step + c) >= need_i for every i; it is c = sum over the held rows of nu_i H^-1 gradient_i, nu_i >= 0.
// The rows are found by active sets, from none: the row the step leaves shortest is taken in, a held row whose
// multiplier turns negative is let go, one change a round, until no row is short. For the few rows a skeleton holds (a
// knee, an elbow each) that is exact, so the changed step is a continuous function of the step, the rows and the
// metric.
//
// `inverseMetric` applies H^-1 to a vector. A row whose gradient H^-1 cannot move (a zero gradient, or one the metric
// forbids) cannot be kept: its multiplier stays finite, the row is left short, and `settled` says so. A row that
// repeats another one's gradient is kept by the larger need alone.
//
// Pure, safe on any thread.
struct SideRows {
    std::vector<Eigen::VectorXd> gradients;
    std::vector<double> needs;
};

struct HeldStep {
    Eigen::VectorXd step;
    // Which rows the changed step holds on their bound.
    std::vector<bool> held;
    // Active-set rounds taken.
    int rounds = 0;
    // Whether every row is kept (within a relative 1e-9 of its need) and every held row pulls the right way.
    bool settled = true;
};

// At most this many rounds for `rows` rows: each row may be taken in and let go a few times.
int SideHoldRounds(std::size_t rows);

HeldStep HoldSides(const Eigen::VectorXd& step, const SideRows& rows,
    const std::function<Eigen::VectorXd(const Eigen::VectorXd&)>& inverseMetric, int maxRounds = -1);

} // namespace velk::numik
