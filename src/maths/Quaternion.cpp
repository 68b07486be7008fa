/*
 * Implements quaternion algebra and the conversions to rotation vectors, Euler angles, swing and
 * twist, and matrices. Components are stored x, y, z, w, and the conversions expect unit length
 * without enforcing it. In a product the right operand's rotation applies first, whereas the
 * matrices are laid out for row vectors, where the left one does. A quaternion and its negation
 * are the same rotation, which Log and Slerp allow for but the comparison does not.
 */
#include "maths/Quaternion.h"

#include "maths/ClassicLocale.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace velk::maths {

const Quaternion Quaternion::Identity(0.0, 0.0, 0.0, 1.0);

Quaternion::Quaternion(const Real3& axis, double angle)
{
    Real3 unit(axis);
    // Keeps the axis length out of the angle: axis (0, 0, 2) with angle 1 gives the rotation
    // vector (0, 0, 1), not (0, 0, 2).
    unit.Normalize();
    *this = (unit * angle).ToQuaternion();
}

bool Quaternion::operator==(const Quaternion& o) const
{
    return std::fabs(x - o.x) <= 1e-5 && std::fabs(y - o.y) <= 1e-5 && std::fabs(z - o.z) <= 1e-5
        && std::fabs(w - o.w) <= 1e-5;
}

Quaternion Quaternion::operator*(const Quaternion& o) const
{
    const double x1 = x, y1 = y, z1 = z, w1 = w;
    const double x2 = o.x, y2 = o.y, z2 = o.z, w2 = o.w;
    // The eight-multiplication form of the Hamilton product.
    const double a = (x2 - y2) * (x1 - z1);
    const double b = (y2 + x2) * (z1 + x1);
    const double c = (w2 - z2) * (w1 + y1);
    const double d = (w2 + z2) * (w1 - y1);
    // For x, the first product yields the wanted w2 x1 + x2 w1 plus w1 w2 + x1 x2. The halved sum
    // is x1 x2 + z1 y2 + w1 w2 - y1 z2, so subtracting it removes the surplus and adds the cross
    // term y1 z2 - z1 y2. The other components work alike.
    return Quaternion((w2 + x2) * (w1 + x1) - (((a + b) + c) + d) * 0.5,
        (z2 + y2) * (w1 - x1) + (((b - a) + c) - d) * 0.5, (w2 - x2) * (z1 + y1) + (((b - a) - c) + d) * 0.5,
        (y2 - z2) * (z1 - y1) + ((c - (a + b)) + d) * 0.5);
}

Quaternion& Quaternion::operator*=(const Quaternion& o)
{
    return *this = *this * o;
}

Quaternion Quaternion::operator*(const Matrix3x3& m) const
{
    // Only the vector part is transformed, so a rotation matrix turns the axis while w keeps the
    // angle.
    const Real3 v = Real3(x, y, z) * m;
    return Quaternion(v.x, v.y, v.z, w);
}

Quaternion& Quaternion::operator*=(const Matrix3x3& m)
{
    return *this = *this * m;
}

Quaternion Quaternion::operator/(double d) const
{
    return *this * (1.0 / d);
}

double Quaternion::Norm() const
{
    return std::sqrt(x * x + y * y + z * z + w * w);
}

void Quaternion::Conjugate()
{
    x = -x;
    y = -y;
    z = -z;
}

void Quaternion::Negate()
{
    x = -x;
    y = -y;
    z = -z;
    w = -w;
}

Quaternion Quaternion::Inverse() const
{
    Quaternion conjugate(*this);
    conjugate.Conjugate();
    // Dividing by the squared norm makes this right for any non-zero length: (0, 0, 0, 2) gives
    // (0, 0, 0, 0.5).
    return conjugate / (x * x + y * y + z * z + w * w);
}

void Quaternion::Normalize()
{
    const double norm = Norm();
    // Too short to give a meaningful direction, so it is left as it is.
    if (norm < 1e-5) {
        return;
    }
    *this = *this * (1.0 / norm);
}

void Quaternion::SetIdentity()
{
    *this = Quaternion(0.0, 0.0, 0.0, 1.0);
}

Real3 Quaternion::Log() const
{
    const double s = std::sqrt(x * x + y * y + z * z);
    double c = 0.0;
    // Rounding can push w just outside [-1, 1], where acos returns NaN; the ends are handled
    // apart, with c staying 0 from w = 1 upwards.
    if (w <= -1.0) {
        c = Pi;
    } else if (w < 1.0) {
        c = std::acos(w);
    }
    double angle = 2.0 * c;
    // Brings the angle to at most pi in size: w = -0.5 gives 4.19 - 6.28 = -2.09. The negated
    // quaternion gives +2.09 about the opposite axis, hence the same vector.
    if (angle > Pi) {
        angle -= 2.0 * Pi;
    }
    // Below this the axis is lost in the division, so for a unit quaternion turns under about 2e-4
    // radians become zero.
    if (s > 1e-4) {
        return Real3(x, y, z) * (angle / s);
    }
    return Real3(0.0, 0.0, 0.0);
}

Real3 Quaternion::ToEuler(Real3::RotationOrder order) const
{
    // In each case t is half the sine of the middle angle, up to sign, so it nears 0.5 in size at
    // a quarter turn.
    const double threshold = 0.5 - 1e-7;
    const double ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    const double halfPi = Pi / 2.0;
    // Past the threshold the first and last axes line up and the atan2 arguments of the general
    // formulas both approach zero. The first axis in the order's name then gets 0, the middle one
    // a quarter turn and the last one the whole remaining turn. The early returns also keep the
    // asin argument within [-1, 1].
    switch (order) {
    case Real3::XYZ: {
        const double t = w * y + x * z;
        if (t > threshold) {
            return Real3(0.0, halfPi, 2.0 * std::atan2(z, w));
        }
        if (t < -threshold) {
            return Real3(0.0, -halfPi, 2.0 * std::atan2(z, w));
        }
        return Real3(std::atan2(2.0 * (w * x - y * z), ww - xx - yy + zz), std::asin(2.0 * (x * z + w * y)),
            std::atan2(2.0 * (w * z - x * y), ww + xx - yy - zz));
    }
    case Real3::XZY: {
        // Here, as for YXZ and ZYX, t has the opposite sign to the middle angle, so a large
        // positive t means minus a quarter turn.
        const double t = x * y - w * z;
        if (t > threshold) {
            return Real3(0.0, 2.0 * std::atan2(y, w), -halfPi);
        }
        if (t < -threshold) {
            return Real3(0.0, 2.0 * std::atan2(y, w), halfPi);
        }
        return Real3(std::atan2(2.0 * (y * z + w * x), ww - xx + yy - zz),
            std::atan2(2.0 * (x * z + w * y), ww + xx - yy - zz), -std::asin(2.0 * (x * y - w * z)));
    }
    case Real3::YXZ: {
        const double t = y * z - w * x;
        if (t > threshold) {
            return Real3(-halfPi, 0.0, 2.0 * std::atan2(z, w));
        }
        if (t < -threshold) {
            return Real3(halfPi, 0.0, 2.0 * std::atan2(z, w));
        }
        return Real3(-std::asin(2.0 * (y * z - w * x)), std::atan2(2.0 * (x * z + w * y), ww - xx - yy + zz),
            std::atan2(2.0 * (x * y + w * z), ww - xx + yy - zz));
    }
    case Real3::YZX: {
        const double t = w * z + x * y;
        if (t > threshold) {
            return Real3(2.0 * std::atan2(x, w), 0.0, halfPi);
        }
        if (t < -threshold) {
            return Real3(2.0 * std::atan2(x, w), 0.0, -halfPi);
        }
        return Real3(std::atan2(2.0 * (w * x - y * z), ww - xx + yy - zz),
            std::atan2(2.0 * (w * y - x * z), ww + xx - yy - zz), std::asin(2.0 * (x * y + w * z)));
    }
    case Real3::ZXY: {
        const double t = y * z + w * x;
        if (t > threshold) {
            return Real3(halfPi, 2.0 * std::atan2(y, w), 0.0);
        }
        if (t < -threshold) {
            return Real3(-halfPi, 2.0 * std::atan2(y, w), 0.0);
        }
        return Real3(std::asin(2.0 * (y * z + w * x)), std::atan2(2.0 * (w * y - x * z), ww - xx - yy + zz),
            std::atan2(2.0 * (w * z - x * y), ww - xx + yy - zz));
    }
    case Real3::ZYX: {
        const double t = x * z - w * y;
        if (t > threshold) {
            return Real3(2.0 * std::atan2(x, w), -halfPi, 0.0);
        }
        if (t < -threshold) {
            return Real3(2.0 * std::atan2(x, w), halfPi, 0.0);
        }
        return Real3(std::atan2(2.0 * (y * z + w * x), ww - xx - yy + zz), -std::asin(2.0 * (x * z - w * y)),
            std::atan2(2.0 * (x * y + w * z), ww + xx - yy - zz));
    }
    }
    // No such order: no angles.
    return Real3(0.0, 0.0, 0.0);
}

Real3 Quaternion::ToSwingTwist() const
{
    const double twist = 2.0 * std::atan2(z, w);
    const double c = z * z + w * w;
    // Half the swing angle, from the ratio of the x, y length to the z, w length.
    const double s = std::atan2(std::sqrt((x * x + y * y) * c), c);
    // Scales a length of sin(s) to the full swing angle 2s; for small s the quotient tends to 2,
    // which avoids 0 / 0.
    const double f = std::fabs(s) < 0.001 ? 2.0 : 2.0 * s / std::sin(s);
    const double hc = std::cos(twist / 2.0);
    const double hs = std::sin(twist / 2.0);
    // Turning (x, y) by half the twist separates the swing from it. With x = sin 0.5 and w = cos
    // 0.5, the result is (1, 0, 0).
    return Real3((x * hc - y * hs) * f, (hs * x + hc * y) * f, twist);
}

Matrix3x3 Quaternion::ToMatrix3x3() const
{
    const double X = 2.0 * x, Y = 2.0 * y, Z = 2.0 * z;
    // The diagonal form is a rotation only at unit length. With z = w = sqrt(0.5) the first row is
    // (0, 1, 0): x turns to y.
    return Matrix3x3(1.0 - (Z * z + Y * y), Z * w + Y * x, Z * x - Y * w, //
        Y * x - Z * w, 1.0 - (Z * z + X * x), X * w + Z * y, //
        Y * w + Z * x, Z * y - X * w, 1.0 - (Y * y + X * x));
}

Matrix4x4 Quaternion::ToMatrix4x4() const
{
    return ToMatrix3x3().ToMatrix4x4();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, double t)
{
    Quaternion to(b);
    double c = ((b.x * a.x + b.y * a.y) + b.z * a.z) + b.w * a.w;
    // Negating one end keeps its rotation but makes the blend follow the shorter arc.
    if (c < 0.0) {
        to.Negate();
        c = -c;
    }
    // For nearly equal ends sin(theta) is too close to zero to divide by, so a linear blend
    // serves, without renormalising. A c rounded above 1 also lands there and never reaches acos.
    if (c < 1.0 - 1e-5) {
        const double theta = std::acos(c);
        return (a * std::sin((1.0 - t) * theta) + to * std::sin(t * theta)) * (1.0 / std::sin(theta));
    }
    return a * (1.0 - t) + to * t;
}

void Quaternion::RotatedPointDerivatives(const Real3& point, Real3 derivatives[4]) const
{
    const Real3 u(x, y, z);
    // Differentiates (w * w - u.u) p + 2 (u.p) u + 2 w (u x p) by x, y, z and w in turn. At the
    // identity with p = (1, 0, 0), d is (2, 0, 0) and the z derivative (0, 2, 0).
    const Real3 d = (u.Cross(point) + point * w) * 2.0;
    const double s = 2.0 * u.Dot(point);
    derivatives[0] = Real3(s, -d.z, d.y);
    derivatives[1] = Real3(d.z, s, -d.x);
    derivatives[2] = Real3(-d.y, d.x, s);
    derivatives[3] = d;
}

std::ostream& operator<<(std::ostream& out, const Quaternion& q)
{
    ClassicLocale classic(out);
    return out << "[" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << "]";
}

std::istream& operator>>(std::istream& in, Quaternion& q)
{
    ClassicLocale classic(in);
    // Reads straight into `q`, so a failure part way leaves the earlier components already
    // replaced.
    return in >> q.x >> q.y >> q.z >> q.w;
}

} // namespace velk::maths
