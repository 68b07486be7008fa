/*
 * Comparison predicates for tests: each returns a gtest AssertionResult, so a failure prints the
 * values that differ. The vector, quaternion and matrix forms compare element by element against
 * an absolute tolerance and stop at the first mismatch. The rotation check reuses the quaternion
 * form and tries both signs.
 */
#pragma once

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velk::maths::test {

inline ::testing::AssertionResult Near(const Real3& actual, const Real3& expected, double tolerance = 1e-9)
{
    for (unsigned i = 0; i < 3; ++i) {
        // Written as a negated <= so that a NaN on either side fails; a plain > would be false for
        // NaN and let it pass.
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                << actual << " differs from " << expected << " by more than " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Quaternion& actual, const Quaternion& expected, double tolerance = 1e-9)
{
    const double d[4] = { actual.x - expected.x, actual.y - expected.y, actual.z - expected.z, actual.w - expected.w };
    for (double value : d) {
        if (!(std::fabs(value) <= tolerance)) {
            return ::testing::AssertionFailure()
                << actual << " differs from " << expected << " by more than " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

// The same rotation: q or -q.
inline ::testing::AssertionResult SameRotation(
    const Quaternion& actual, const Quaternion& expected, double tolerance = 1e-9)
{
    // All four signs flip together: (0.6, 0, 0, 0.8) matches (-0.6, 0, 0, -0.8) but not (-0.6, 0,
    // 0, 0.8).
    const Quaternion negated(-expected.x, -expected.y, -expected.z, -expected.w);
    if (Near(actual, expected, tolerance) || Near(actual, negated, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not the rotation " << expected;
}

// The caller supplies size because it is not read from the type; it must not exceed the matrix
// dimension, as the loops index unchecked.
template <typename Matrix>
::testing::AssertionResult NearMatrix(
    const Matrix& actual, const Matrix& expected, unsigned size, double tolerance = 1e-9)
{
    for (unsigned i = 0; i < size; ++i) {
        for (unsigned j = 0; j < size; ++j) {
            if (!(std::fabs(actual[i][j] - expected[i][j]) <= tolerance)) {
                return ::testing::AssertionFailure()
                    << "element (" << i << ", " << j << ") is " << actual[i][j] << ", expected " << expected[i][j];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace velk::maths::test
