/*
 * Finds real roots in closed form, without iteration. Each solver divides by the leading
 * coefficient, works on a simpler polynomial and, for cubics and quartics, shifts the roots back
 * at the end. The quartic solver hands its work down to the cubic and quadratic ones, so a change
 * to their root order or tolerance affects it as well.
 */
#include "maths/RootSolvers.h"

#include "maths/MathsConstants.h"

#include <cmath>

namespace velk::maths {

namespace {

constexpr double kEpsilon = 1e-9;

bool IsZero(double value)
{
    // An absolute bound, so whether a discriminant counts as zero depends on the scale of the
    // roots.
    return value > -kEpsilon && value < kEpsilon;
}

double CubeRoot(double value)
{
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
    // first.
    if (value > 0.0)
        return std::pow(value, 1.0 / 3.0);
    if (value < 0.0)
        return -std::pow(-value, 1.0 / 3.0);
    return 0.0;
}

} // namespace

int SolveQuadratic(const double coefficients[3], double roots[2])
{
    // Halving the linear term gives x^2 + 2p x + q. For 6 - 5x + x^2, p is -2.5, q is 6, the
    // discriminant 0.25 and the roots 3 and 2. A double root is written once.
    const double p = coefficients[1] / (2.0 * coefficients[2]);
    const double q = coefficients[0] / coefficients[2];
    const double discriminant = p * p - q;
    if (IsZero(discriminant)) {
        roots[0] = -p;
        return 1;
    }
    if (discriminant < 0.0)
        return 0;
    const double root = std::sqrt(discriminant);
    roots[0] = root - p;
    roots[1] = -root - p;
    return 2;
}

int SolveCubic(const double coefficients[4], double roots[3])
{
    constexpr double kOneThird = 0.3333333333333333;
    constexpr double kTwoTwentySevenths = 0.07407407407407407;

    const double a = coefficients[2] / coefficients[3];
    const double b = coefficients[1] / coefficients[3];
    const double c = coefficients[0] / coefficients[3];

    // Substituting x = y - a/3 removes the quadratic term: y^3 + 3p y + 2q = 0.
    const double squaredA = a * a;
    const double p = kOneThird * (-kOneThird * squaredA + b);
    const double q = 0.5 * (kTwoTwentySevenths * a * squaredA - kOneThird * a * b + c);
    const double cubedP = p * p * p;
    const double discriminant = q * q + cubedP;

    int count;
    if (IsZero(discriminant)) {
        if (IsZero(q)) {
            roots[0] = 0.0;
            count = 1;
        } else {
            const double u = CubeRoot(-q);
            roots[0] = 2.0 * u;
            roots[1] = -u;
            count = 2;
        }
    } else if (discriminant < 0.0) {
        // A negative discriminant forces p < 0 and |q| < sqrt(-p^3), so the square roots and acos
        // stay in range. For roots 1, 2, 3: p = -1/3, q = 0, phi = pi/6, giving y = 1, 0, -1 and,
        // after the shift of -2, x = 3, 2, 1.
        const double phi = kOneThird * std::acos(-q / std::sqrt(-cubedP));
        const double t = 2.0 * std::sqrt(-p);
        roots[0] = t * std::cos(phi);
        roots[1] = -t * std::cos(phi + Pi / 3.0);
        roots[2] = -t * std::cos(phi - Pi / 3.0);
        count = 3;
    } else {
        const double root = std::sqrt(discriminant);
        roots[0] = CubeRoot(root - q) - CubeRoot(root + q);
        count = 1;
    }

    const double shift = kOneThird * a;
    for (int i = 0; i < count; ++i)
        roots[i] -= shift;
    return count;
}

int SolveQuartic(const double coefficients[5], double roots[4])
{
    const double a = coefficients[3] / coefficients[4];
    const double b = coefficients[2] / coefficients[4];
    const double c = coefficients[1] / coefficients[4];
    const double d = coefficients[0] / coefficients[4];

    // Substituting x = y - a/4 removes the cubic term: y^4 + p y^2 + q y + r = 0.
    const double squaredA = a * a;
    const double p = -3.0 / 8.0 * squaredA + b;
    const double q = 1.0 / 8.0 * squaredA * a - 1.0 / 2.0 * a * b + c;
    const double r = -3.0 / 256.0 * squaredA * squaredA + 1.0 / 16.0 * squaredA * b - 1.0 / 4.0 * a * c + d;

    int count = 0;
    if (IsZero(r)) {
        // Without a constant term y factors out, leaving y^3 + p y + q and the root 0.
        const double cubic[4] = { q, p, 0.0, 1.0 };
        count = SolveCubic(cubic, roots);
        roots[count++] = 0.0;
    } else {
        // Resolvent cubic: one of its roots splits the quartic into two quadratics.
        const double resolvent[4] = { 0.5 * r * p - 0.125 * q * q, -r, -0.5 * p, 1.0 };
        double cubicRoots[3];
        SolveCubic(resolvent, cubicRoots);
        // SolveCubic writes at least one root, so the first is set.
        const double z = cubicRoots[0];

        double u = z * z - r;
        double v = 2.0 * z - p;
        // Rounding can push a true zero slightly below 0, which must not count as negative.
        if (IsZero(u))
            u = 0.0;
        else if (u > 0.0)
            u = std::sqrt(u);
        else
            return 0;
        if (IsZero(v))
            v = 0.0;
        else if (v > 0.0)
            v = std::sqrt(v);
        else
            return 0;

        // The factors are y^2 + z plus and minus (v y - u), with v's sign following q so that the
        // linear terms match. For y^4 - 5y^2 + 4: z = 2, u = 0, v = 3, giving -1, -2 and then 2,
        // 1.
        const double first[3] = { z - u, q < 0.0 ? -v : v, 1.0 };
        count = SolveQuadratic(first, roots);
        const double second[3] = { z + u, q < 0.0 ? v : -v, 1.0 };
        count += SolveQuadratic(second, roots + count);
    }

    const double shift = 0.25 * a;
    for (int i = 0; i < count; ++i)
        roots[i] -= shift;
    return count;
}

} // namespace velk::maths
