/*
 * Changes a solve step just enough that linear rows reach their needs. Each round solves the held
 * rows as equalities, rebuilds the step from the caller's original, then lets one row go or takes
 * one in and solves again. The loop ends when no row needs changing or the round limit is reached,
 * and a last pass over the rows sets the settled flag.
 */
#include "numik/SideHold.h"

#include <Eigen/Cholesky>

#include <algorithm>
#include <cmath>

namespace velk::numik {

namespace {

// Relative slack under which a row counts as kept: the solve's own rounding.
constexpr double kKept = 1e-9;

// The slack is relative for needs beyond 1 and absolute below: a need of 100 allows 1e-7 short, a
// need of 0.5 allows 1e-9.
bool Kept(double value, double need)
{
    return value >= need - kKept * std::max(1.0, std::fabs(need));
}

} // namespace

int SideHoldRounds(std::size_t rows)
{
    return static_cast<int>(4 * rows + 4);
}

HeldStep HoldSides(const Eigen::VectorXd& step, const SideRows& rows,
    const std::function<Eigen::VectorXd(const Eigen::VectorXd&)>& inverseMetric, int maxRounds)
{
    const std::size_t k = std::min(rows.gradients.size(), rows.needs.size());
    HeldStep held;
    held.step = step;
    held.held.assign(k, false);
    if (k == 0) {
        return held;
    }
    const int limit = maxRounds >= 0 ? maxRounds : SideHoldRounds(k);
    // The gradients do not change between rounds, so the inverse metric is applied once per row
    // here rather than in the loop.
    std::vector<Eigen::VectorXd> directions;
    directions.reserve(k);
    for (std::size_t i = 0; i < k; ++i) {
        directions.push_back(inverseMetric(rows.gradients[i]));
    }
    std::vector<bool>& active = held.held;
    std::vector<double> multipliers(k, 0.0);
    while (true) {
        std::vector<std::size_t> set;
        for (std::size_t i = 0; i < k; ++i) {
            if (active[i]) {
                set.push_back(i);
            }
        }
        held.step = step;
        std::fill(multipliers.begin(), multipliers.end(), 0.0);
        if (!set.empty()) {
            const Eigen::Index m = static_cast<Eigen::Index>(set.size());
            Eigen::MatrixXd S(m, m);
            Eigen::VectorXd b(m);
            for (Eigen::Index a = 0; a < m; ++a) {
                for (Eigen::Index c = 0; c < m; ++c) {
                    // Entry (a, c) is how far row a's value rises per unit of row c's multiplier.
                    // With an identity metric, gradient (1, 0), need 2 and step (0.5, 0), S is 1
                    // and b is 1.5, so the step becomes (2, 0) to rounding.
                    S(a, c) = rows.gradients[set[a]].dot(directions[set[c]]);
                }
                b[a] = rows.needs[set[a]] - rows.gradients[set[a]].dot(step);
            }
            // Rows that repeat one another, or that the metric cannot move, make S singular: the least-squares
            // multipliers stay finite and the rows that cannot all be kept are left short.
            const double largest = S.diagonal().cwiseAbs().maxCoeff();
            S.diagonal().array() += 1e-12 * std::max(largest, 1e-300);
            const Eigen::VectorXd nu = S.ldlt().solve(b);
            for (Eigen::Index a = 0; a < m; ++a) {
                const double value = std::isfinite(nu[a]) ? nu[a] : 0.0;
                multipliers[set[a]] = value;
                held.step += directions[set[a]] * value;
            }
        }
        // Tested after the solve, so the returned step belongs to the current held flags even when
        // the limit cuts the rounds short.
        if (held.rounds >= limit) {
            break;
        }
        // A held row that pulls the wrong way is let go; then the most short free row is taken in.
        std::size_t worst = k;
        double most = 0.0;
        for (std::size_t i = 0; i < k; ++i) {
            if (active[i] && multipliers[i] < most) {
                most = multipliers[i];
                worst = i;
            }
        }
        if (worst < k) {
            active[worst] = false;
            ++held.rounds;
            continue;
        }
        most = 0.0;
        for (std::size_t i = 0; i < k; ++i) {
            const double short_ = rows.needs[i] - rows.gradients[i].dot(held.step);
            if (!active[i] && !Kept(rows.gradients[i].dot(held.step), rows.needs[i]) && short_ > most) {
                most = short_;
                worst = i;
            }
        }
        if (worst == k) {
            break;
        }
        active[worst] = true;
        ++held.rounds;
    }
    held.settled = true;
    for (std::size_t i = 0; i < k; ++i) {
        held.settled = held.settled && Kept(rows.gradients[i].dot(held.step), rows.needs[i]) && multipliers[i] >= 0.0;
    }
    return held;
}

} // namespace velk::numik
