#include "maths/RootSolvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace velk::maths;

namespace {

std::vector<double> Sorted(const double* roots, int count)
{
    std::vector<double> values(roots, roots + count);
    std::sort(values.begin(), values.end());
    return values;
}

void ExpectRoots(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " root " << i;
}

} // namespace

TEST(RootSolversTest, Quadratic)
{
    struct Case {
        const char* what;
        double c[3];
        std::vector<double> roots;
    };
    const Case cases[] = {
        { "double root", { 1, -2, 1 }, { 1 } },
        { "no real root", { 1, 0, 1 }, {} },
        { "two roots", { -6, 1, 1 }, { -3, 2 } },
        { "scaled leading", { 8, -6, 1 }, { 2, 4 } },
    };
    for (const Case& c : cases) {
        double roots[2];
        ExpectRoots(Sorted(roots, SolveQuadratic(c.c, roots)), c.roots, c.what);
    }
}

TEST(RootSolversTest, Cubic)
{
    struct Case {
        const char* what;
        double c[4];
        std::vector<double> roots;
    };
    const Case cases[] = {
        { "three roots", { -6, 11, -6, 1 }, { 1, 2, 3 } },
        { "one real root", { -1, 0, 0, 1 }, { 1 } },
        { "triple root at zero", { 0, 0, 0, 2 }, { 0 } },
        { "double and single", { 2, -3, 0, 1 }, { -2, 1 } },
        { "non-monic", { 12, -22, 12, -2 }, { 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        double roots[3];
        ExpectRoots(Sorted(roots, SolveCubic(c.c, roots)), c.roots, c.what);
    }
}

TEST(RootSolversTest, Quartic)
{
    struct Case {
        const char* what;
        double c[5];
        std::vector<double> roots;
    };
    const Case cases[] = {
        // (x-1)(x-2)(x-3)(x-4)
        { "four roots", { 24, -50, 35, -10, 1 }, { 1, 2, 3, 4 } },
        // x (x-1)(x+1)(x-2): the constant term vanishes
        { "root at zero", { 0, 2, -1, -2, 1 }, { -1, 0, 1, 2 } },
        // x^2 (x^2 - 1): already depressed with no constant term
        { "depressed, root at zero", { 0, 0, -1, 0, 1 }, { -1, 0, 0, 1 } },
        { "no real root", { 1, 0, 0, 0, 1 }, {} },
        // (x^2 - 1)(x^2 + 1)
        { "two real roots", { -1, 0, 0, 0, 1 }, { -1, 1 } },
    };
    for (const Case& c : cases) {
        double roots[4];
        ExpectRoots(Sorted(roots, SolveQuartic(c.c, roots)), c.roots, c.what);
    }
}
