/*
 * Implements the larger operations on a 3-vector: tolerant comparison, transforms by matrix and
 * quaternion, and conversions that read the vector as Euler angles, as swing and twist, or as a
 * rotation vector. The compound matrix and quaternion forms assign the result of the binary ones.
 * SwingTwistToQuaternion and ExpMapJacobian both build on ToQuaternion, so its handling of small
 * angles reaches them too. No state is kept between calls, so they need no order.
 */
#include "maths/Real3.h"

#include "maths/ClassicLocale.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "maths/ScalarFunctions.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace velk::maths {

// The constexpr constructor with literal arguments makes these constant-initialised, so static
// initialisers in other sources can read them.
const Real3 Real3::Zero(0.0, 0.0, 0.0);
const Real3 Real3::UnitX(1.0, 0.0, 0.0);
const Real3 Real3::UnitY(0.0, 1.0, 0.0);
const Real3 Real3::UnitZ(0.0, 0.0, 1.0);

namespace {

} // namespace

bool Real3::operator==(const Real3& o) const
{
    // A NaN component makes the vectors unequal. Closeness does not chain: x values 0, 0.9e-5 and
    // 1.8e-5 match pairwise as neighbours, but the first and last differ.
    return std::fabs(x - o.x) <= 1e-5 && std::fabs(y - o.y) <= 1e-5 && std::fabs(z - o.z) <= 1e-5;
}

Real3& Real3::operator*=(double s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

Real3 Real3::operator/(double d) const
{
    Real3 result(*this);
    result /= d;
    return result;
}

Real3& Real3::operator/=(double d)
{
    // ClosestExpMap relies on this: it may divide a zero vector by its own zero length, which must
    // give zero and not NaN.
    if (d == 0.0) {
        return *this;
    }
    return *this *= (1.0 / d);
}

Real3& Real3::operator+=(const Real3& o)
{
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

Real3& Real3::operator-=(const Real3& o)
{
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
}

Real3 Real3::operator*(const Matrix3x3& m) const
{
    return Real3(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0], x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1],
        x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2]);
}

Real3& Real3::operator*=(const Matrix3x3& m)
{
    // The binary form builds a separate result, because each new component needs all three old
    // ones.
    return *this = *this * m;
}

Real3 Real3::operator*(const Matrix4x4& m) const
{
    // Row 3 is the translation. Column 3 is not read, so a projective matrix needs the
    // Matrix4x4Gen overload.
    return Real3(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
        x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
        x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
}

Real3& Real3::operator*=(const Matrix4x4& m)
{
    return *this = *this * m;
}

Real3 Real3::operator*(const Matrix4x4Gen& m) const
{
    Real3 result(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
        x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
        x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
    // Taken from the untransformed x, y, z. With w = 2 the result is halved; with w = 0 it stays
    // undivided.
    const double w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    if (w != 0.0) {
        result *= 1.0 / w;
    }
    return result;
}

Real3& Real3::operator*=(const Matrix4x4Gen& m)
{
    return *this = *this * m;
}

Real3 Real3::operator*(const Quaternion& q) const
{
    // Conjugate works in place, hence the copy. q should be of unit length, since the product
    // scales by |q|^2: a norm of 2 makes the vector four times as long.
    Quaternion conjugate(q);
    conjugate.Conjugate();
    const Quaternion rotated = q * Quaternion(x, y, z, 0.0) * conjugate;
    return Real3(rotated.x, rotated.y, rotated.z);
}

Real3& Real3::operator*=(const Quaternion& q)
{
    return *this = *this * q;
}

double Real3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

bool Real3::Normalize()
{
    const double length = Length();
    if (length <= 1e-5) {
        SetZero();
        return false;
    }
    *this *= 1.0 / length;
    return true;
}

bool Real3::Equals(const Real3& o, double tolerance) const
{
    const double largest = std::max({ std::fabs(x - o.x), std::fabs(y - o.y), std::fabs(z - o.z) });
    // Strict, so a tolerance of 0 rejects even identical vectors.
    return largest < tolerance;
}

Matrix3x3 Real3::OuterProduct(const Real3& other) const
{
    Matrix3x3 result;
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            // With this layout a row vector v times the result is (v . other) * this.
            result.m[i][j] = other[i] * (*this)[j];
        }
    }
    return result;
}

Quaternion Real3::ToQuaternion() const
{
    const double d = std::sqrt(y * y + x * x + z * z);
    if (d <= 1e-7) {
        return Quaternion(0.0, 0.0, 0.0, 1.0);
    }
    // Lengths above 1e-7 and up to 1e-5 get a zero axis, so only w = cos(d / 2), practically 1,
    // remains.
    const Real3 axis = d > 1e-5 ? *this * (1.0 / d) : Real3(0.0, 0.0, 0.0);
    // Half angles: (0, 0, pi/2) gives about (0, 0, 0.707, 0.707).
    const double s = std::sin(d * 0.5);
    return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(d * 0.5));
}

// The order's letters read as a quaternion product from left to right: XYZ is qx * qy * qz, which
// turns about Z first and X last. The sign table is indexed by the enum's integer, so its rows
// must stay in enum order.
Quaternion Real3::EulerToQuaternion(RotationOrder order) const
{
    const double sx = std::sin(x * 0.5), cx = std::cos(x * 0.5);
    const double sy = std::sin(y * 0.5), cy = std::cos(y * 0.5);
    const double sz = std::sin(z * 0.5), cz = std::cos(z * 0.5);
    // Every order expands to the same four pairs of terms; only the sign of the
    // second term of each component differs.
    static const double kSigns[6][4] = {
        { +1, -1, +1, -1 }, // XYZ
        { -1, -1, +1, +1 }, // XZY
        { +1, -1, -1, +1 }, // YXZ
        { +1, +1, -1, -1 }, // YZX
        { -1, +1, +1, -1 }, // ZXY
        { -1, +1, -1, +1 }, // ZYX
    };
    const int index = static_cast<int>(order);
    if (index < 0 || index > 5) {
        return Quaternion(0.0, 0.0, 0.0, 0.0);
    }
    const double* sign = kSigns[index];
    return Quaternion(sx * cy * cz + sign[0] * cx * sy * sz, cx * sy * cz + sign[1] * sx * cy * sz,
        cx * cy * sz + sign[2] * sx * sy * cz, cx * cy * cz + sign[3] * sx * sy * sz);
}

Quaternion Real3::SwingTwistToQuaternion() const
{
    return Real3(x, y, 0.0).ToQuaternion() * Real3(0.0, 0.0, z).ToQuaternion();
}

Quaternion Real3::RotationTo(const Real3& target) const
{
    // Tolerance about 0.00316 per component; closer directions give the identity, not a tiny
    // rotation.
    if (Equals(target, std::sqrt(1e-5))) {
        return Quaternion(0.0, 0.0, 0.0, 1.0);
    }
    const Real3 c = Cross(target);
    const auto isTiny = [](const Real3& v) {
        return std::max({ std::fabs(v.x), std::fabs(v.y), std::fabs(v.z) }) < 1e-5;
    };
    // A tiny cross product here means opposite directions, where any perpendicular axis serves for
    // the half turn (w = 0). Crossing with X fails for a vector along X, so Y is the fallback.
    if (isTiny(c)) {
        Real3 axis = Cross(Real3(1.0, 0.0, 0.0));
        if (isTiny(axis)) {
            axis = Cross(Real3(0.0, 1.0, 0.0));
        }
        axis.Normalize();
        return Quaternion(axis.x, axis.y, axis.z, 0.0);
    }
    // For unit vectors at angle t this is (axis * sin t, 1 + cos t), which normalises to the
    // half-angle form without trigonometry. From X to Y: (0, 0, 1, 1) becomes (0, 0, 0.707,
    // 0.707).
    Quaternion result(c.x, c.y, c.z, Dot(target) + 1.0);
    result.Normalize();
    return result;
}

void Real3::Rotate(const Real3& r)
{
    const double theta = r.Length();
    // Smaller turns are dropped, not approximated, so many tiny calls do not add up to a rotation.
    if (theta <= 1e-4) {
        return;
    }
    const Real3 k = r * (1.0 / theta);
    const double c = std::cos(theta);
    *this = (*this * c + k.Cross(*this) * std::sin(theta)) + k * (k.Dot(*this) * (1.0 - c));
}

Real3 Real3::ClosestExpMap(const Real3& reference) const
{
    const Real3& r = reference;
    // True only for a NaN component; the vector is then returned unchanged.
    if (r.x != r.x || r.y != r.y || r.z != r.z) {
        return *this;
    }
    const double twoPi = 2.0 * Pi;
    const double squaredLength = SquaredLength();
    // Near zero the vector has no usable axis, so whole turns are laid along the reference
    // instead.
    if (squaredLength < 1e-7) {
        const double length = r.Length();
        const int n = TruncateToInt(length / twoPi + 0.5);
        return (r / length) * static_cast<double>(n) * 2.0 * Pi;
    }
    // p runs along this vector to the foot of the reference's projection; its length, rounded to
    // whole turns, is what gets added. For (0, 0, 1) and reference (0, 0, 7), p is (0, 0, 6), n is
    // 1 and the result is (0, 0, 7.283).
    const Real3 p = *this * ((r - *this).Dot(*this) / squaredLength);
    const Real3 c = *this + p;
    const Real3 e = c - *this;
    const double length = e.Length();
    const int n = TruncateToInt(length / twoPi + 0.5);
    return *this + (e / length) * static_cast<double>(n) * 2.0 * Pi;
}

Matrix3x3 Real3::ExpMapJacobian(const Real3& point) const
{
    const double theta = Length();
    // Limit of sin(theta / 2) / theta at 0, used where the division would lose meaning.
    double h = 0.5;
    double l = 0.0;
    if (theta > 1e-5) {
        h = std::sin(theta * 0.5) / theta;
        // The derivative of h by theta, divided by theta; times x * y and the like it gives the
        // change of the vector part as the angle grows.
        l = (0.5 * std::cos(theta * 0.5) - h) / (theta * theta);
    }
    // Rows: d(qx, qy, qz, qw) / d(x, y, z).
    const double dq[4][3] = {
        { h + l * x * x, l * x * y, l * x * z },
        { l * x * y, h + l * y * y, l * y * z },
        { l * x * z, l * y * z, h + l * z * z },
        { -h * x / 2.0, -h * y / 2.0, -h * z / 2.0 },
    };
    Real3 dp[4];
    ToQuaternion().RotatedPointDerivatives(point, dp);
    Matrix3x3 result;
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (unsigned k = 0; k < 4; ++k) {
                // Chain rule through the four quaternion components.
                sum += dp[k][i] * dq[k][j];
            }
            result.m[i][j] = sum;
        }
    }
    return result;
}

Real3 Real3::Reparameterize() const
{
    const double d = Length();
    if (d <= Pi) {
        return *this;
    }
    return (-*this * (d - Pi)) / (std::sqrt(3.0) * d);
}

std::ostream& operator<<(std::ostream& out, const Real3& v)
{
    ClassicLocale classic(out);
    return out << "[" << v.x << ", " << v.y << ", " << v.z << "]";
}

std::istream& operator>>(std::istream& in, Real3& v)
{
    // The bracketed output of operator<< cannot be read back here: "[" stops the first number. A
    // failure part way leaves earlier components overwritten.
    ClassicLocale classic(in);
    return in >> v.x >> v.y >> v.z;
}

std::istream& operator>>(std::istream& in, Real3::RotationOrder& order)
{
    ClassicLocale classic(in);
    int value = 0;
    if (in >> value) {
        // The range is not checked; EulerToQuaternion turns an order outside 0 to 5 into a zero
        // quaternion.
        order = static_cast<Real3::RotationOrder>(value);
    }
    return in;
}

} // namespace velk::maths
