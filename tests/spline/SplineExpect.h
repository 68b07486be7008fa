/*
 * Comparisons for spline tests that return an AssertionResult, so a failed EXPECT_TRUE prints both
 * values instead of a bare false.
 */
#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk::spline::test {

// Compares axis by axis with an inclusive tolerance, so 0.0 demands equal components.
inline ::testing::AssertionResult Near(
    const maths::Real3& actual, const maths::Real3& expected, double tolerance = 1e-9)
{
    for (unsigned i = 0; i < 3; ++i) {
        // Negating <= rather than testing > makes a NaN component fail.
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << actual << " differs from " << expected << " on axis " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

// The same rotation: q and -q are equal here.
inline ::testing::AssertionResult SameRotation(
    const maths::Quaternion& actual, const maths::Quaternion& expected, double tolerance = 1e-9)
{
    // A negative dot product means the two lie in opposite hemispheres; flipping actual then lets
    // the components be compared directly.
    const double sign = actual.Dot(expected) < 0.0 ? -1.0 : 1.0;
    const double a[4] = { actual.x * sign, actual.y * sign, actual.z * sign, actual.w * sign };
    const double e[4] = { expected.x, expected.y, expected.z, expected.w };
    for (unsigned i = 0; i < 4; ++i) {
        if (!(std::fabs(a[i] - e[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << actual << " is not the rotation " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// The axis should have unit length, since its length multiplies the angle.
inline maths::Quaternion RotationAbout(const maths::Real3& axis, double angle)
{
    return (axis * angle).ToQuaternion();
}

} // namespace velk::spline::test
