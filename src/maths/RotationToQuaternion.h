#pragma once

#include "maths/Quaternion.h"

#include <cmath>

namespace velk::maths::detail {

// Rotation matrix (row-vector convention, any type indexable as m[row][column]) to
// quaternion. `trace` is the caller's own: the 4x4 form uses m00 + m11 + m22 + m33 - 1.
template <typename Matrix> Quaternion RotationToQuaternion(const Matrix& m, double trace)
{
    if (trace > 0.0) {
        const double r = std::sqrt(trace + 1.0);
        const double f = 0.5 / r;
        return Quaternion((m[1][2] - m[2][1]) * f, (m[2][0] - m[0][2]) * f, (m[0][1] - m[1][0]) * f, 0.5 * r);
    }
    constexpr unsigned kNext[3] = { 1, 2, 0 };
    unsigned h = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[h][h]) {
        h = 2;
    }
    const unsigned l = kNext[h];
    const unsigned n = kNext[l];
    const double r = std::sqrt(m[h][h] - (m[n][n] + m[l][l]) + 1.0);
    double q[3];
    q[h] = 0.5 * r;
    double f = 0.0;
    if (r != 0.0) {
        f = 0.5 / r;
    }
    const double w = (m[l][n] - m[n][l]) * f;
    q[l] = (m[h][l] + m[l][h]) * f;
    q[n] = (m[n][h] + m[h][n]) * f;
    return Quaternion(q[0], q[1], q[2], w);
}

} // namespace velk::maths::detail
