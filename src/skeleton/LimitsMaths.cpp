/*
 * Holds the geometry behind joint limits: clamping an angle to a range, projecting a point onto an
 * ellipse, turning a rotation from one swing to another, and reading twist bounds from tables. The
 * functions share no state and work only on their arguments. Degenerate input such as an empty
 * table, a flat ellipse or a coincident sample is handled before the general formula, which would
 * otherwise divide by zero or have nothing to average.
 */
#include "skeleton/LimitsMaths.h"

#include "maths/MathsConstants.h"
#include "maths/Real3.h"
#include "maths/RootSolvers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::skeleton {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Takes the smaller of the distances from the angle as given and from the angle one turn higher,
// so a bound just across the wrap counts as near.
double BoundDistance(double angle, double bound)
{
    return std::min(std::fabs(angle - bound), std::fabs(angle + kTwoPi - bound));
}

} // namespace

bool ClampToNearestBound(double& angle, double lower, double upper)
{
    if (lower <= angle && angle <= upper)
        return false;
    // For -3 and the range [0, 3], the lower bound is 3 away, but one turn up the angle is about
    // 3.283, only 0.283 from the upper bound, so the result is 3. A tie goes to the upper bound.
    angle = BoundDistance(angle, lower) < BoundDistance(angle, upper) ? lower : upper;
    return true;
}

void ClosestEllipsePoint(double semiAxisX, double semiAxisY, double x, double y, double& outX, double& outY)
{
    const double a = semiAxisX;
    const double b = semiAxisY;
    // A flat ellipse is the segment along its remaining axis.
    if (!(a > 0.0) || !(b > 0.0)) {
        outX = a > 0.0 ? std::clamp(x, -a, a) : 0.0;
        outY = b > 0.0 ? std::clamp(y, -b, b) : 0.0;
        return;
    }
    if (std::fabs(y) < 1e-5) {
        outX = x > 0.0 ? a : -a;
        outY = 0.0;
        return;
    }
    // Points (A (1 - u²) / (1 + u²), B 2u / (1 + u²)) with u = tan(θ/2); stationary distances solve this quartic.
    const double coefficients[5]
        = { -y, (2.0 / b) * (a * x + b * b - a * a), 0.0, (2.0 / b) * (a * x + a * a - b * b), y };
    double roots[4];
    const int rootCount = maths::SolveQuartic(coefficients, roots);
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rootCount; ++i) {
        const double u = roots[i];
        const double denominator = 1.0 + u * u;
        const double px = a * (1.0 - u * u) / denominator;
        const double py = b * 2.0 * u / denominator;
        const double distance = (px - x) * (px - x) + (py - y) * (py - y);
        // The roots include far points as well as near ones. In the unit circle case 0.5 gives
        // (0.6, 0.8) at squared distance 16 and -2 gives (-0.6, -0.8) at 36, so the first wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            outX = px;
            outY = py;
        }
    }
    if (bestDistance == std::numeric_limits<double>::infinity()) {
        // No usable root: fall back to the radial projection onto the ellipse.
        const double scale = 1.0 / std::sqrt((x / a) * (x / a) + (y / b) * (y / b));
        outX = x * scale;
        outY = y * scale;
    }
}

maths::Quaternion TurnSwing(const maths::Quaternion& rotation, double x, double y, double toX, double toY)
{
    maths::Real3 from = maths::Real3::UnitZ;
    from.Rotate(maths::Real3(x, y, 0.0));
    maths::Real3 to = maths::Real3::UnitZ;
    to.Rotate(maths::Real3(toX, toY, 0.0));
    // Equal directions need no arc, and the rotation is returned unchanged.
    if (from == to)
        return rotation;
    return from.RotationTo(to) * rotation;
}

double InterpolateTwistTable(const std::vector<TwistSample>& table, double x, double y)
{
    if (table.empty())
        return 0.0;
    if (table.size() == 1)
        return table.front().twist;
    const double coincident = static_cast<double>(1e-5f);
    std::vector<double> distances;
    distances.reserve(table.size());
    for (const TwistSample& sample : table) {
        const double dy = sample.swingY - y;
        const double dx = sample.swingX - x;
        const double d = std::sqrt(dy * dy + dx * dx);
        // Returning here also keeps the 1 / distance below finite.
        if (d < coincident)
            return sample.twist;
        distances.push_back(d);
    }
    std::vector<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    // The radius is the distance of the fourth nearest sample, or of the farthest one in a smaller
    // table.
    const size_t k = table.size() >= 4 ? 3 : table.size() - 1;
    const double radius = sorted[k];
    double weightSum = 0.0;
    double valueSum = 0.0;
    for (size_t i = 0; i < table.size(); ++i) {
        // The weight falls to zero at the radius, so at most three samples count. Distances 1, 2
        // and 4 give weights 0.75, 0.25 and 0; twists 10 and 20 on the first two then blend to
        // 12.5.
        const double w = std::max(0.0, 1.0 / distances[i] - 1.0 / radius);
        weightSum += w;
        valueSum += w * table[i].twist;
    }
    if (weightSum > 0.0)
        return valueSum / weightSum;
    // Every sample within the radius lies at the same distance: they count alike.
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (distances[i] <= radius) {
            sum += table[i].twist;
            ++count;
        }
    }
    return sum / count;
}

double EvaluateTwistBound(const std::map<double, double>& bounds, double flexion, double whenEmpty)
{
    if (bounds.empty())
        return whenEmpty;
    if (bounds.size() == 1)
        return bounds.begin()->second;
    // Finds the first entry at or above the flexion. Outside the table the end value holds;
    // inside, entries (0, 1) and (2, 3) at flexion 0.5 give t = 0.25 and a bound of 1.5.
    const auto next = bounds.lower_bound(flexion);
    if (next == bounds.begin())
        return next->second;
    if (next == bounds.end())
        return std::prev(next)->second;
    const auto previous = std::prev(next);
    const double t = (flexion - previous->first) / (next->first - previous->first);
    return previous->second + (next->second - previous->second) * t;
}

maths::Quaternion SignFixed(const maths::Quaternion& q)
{
    maths::Quaternion fixed = q;
    // q and -q are the same rotation, so the sign can be chosen freely.
    if (fixed.w < 0.0)
        fixed.Negate();
    return fixed;
}

} // namespace velk::skeleton
