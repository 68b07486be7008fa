#pragma once

#include "maths/Real3.h"

#include <iosfwd>

namespace velk::maths {

class Matrix3x3;
class Matrix4x4;

// A rotation quaternion (x, y, z, w), scalar last, Hamilton product. q1 * q2 applies q2
// first, then q1. Arithmetic operators do not renormalise.
class Quaternion {
public:
    static const Quaternion Identity;

    // Identity rather than unset, so that a forgotten assignment is at least a rotation.
    constexpr Quaternion()
        : x(0.0)
        , y(0.0)
        , z(0.0)
        , w(1.0)
    {
    }
    constexpr Quaternion(double xValue, double yValue, double zValue, double wValue)
        : x(xValue)
        , y(yValue)
        , z(zValue)
        , w(wValue)
    {
    }
    // Rotation of `angle` radians about the axis; a too short axis gives the identity.
    Quaternion(const Real3& axis, double angle);
    constexpr Quaternion(const Quaternion&) = default;
    Quaternion& operator=(const Quaternion&) = default;
    virtual ~Quaternion() = default;

    // Every component within 1e-5 (q and -q are different values).
    bool operator==(const Quaternion& o) const;
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    Quaternion operator*(const Quaternion& o) const;
    Quaternion& operator*=(const Quaternion& o);
    // The vector part times the matrix as a row vector; w unchanged.
    Quaternion operator*(const Matrix3x3& m) const;
    Quaternion& operator*=(const Matrix3x3& m);
    Quaternion operator*(double s) const { return Quaternion(x * s, y * s, z * s, w * s); }
    // Multiplies by 1 / d, without a guard for 0.
    Quaternion operator/(double d) const;
    Quaternion operator+(const Quaternion& o) const { return Quaternion(x + o.x, y + o.y, z + o.z, w + o.w); }
    Quaternion operator-(const Quaternion& o) const { return Quaternion(x - o.x, y - o.y, z - o.z, w - o.w); }

    double Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    double Norm() const;

    // In place: vector part negated.
    void Conjugate();
    // In place: all four components negated (the same rotation).
    void Negate();
    // conj(q) / |q|^2, without a guard for a zero quaternion.
    Quaternion Inverse() const;
    // In place; a norm below 1e-5 leaves the quaternion unchanged.
    void Normalize();
    void SetIdentity();

    // Rotation vector of length at most pi.
    Real3 Log() const;
    Real3 ToEuler(Real3::RotationOrder order) const;
    // Inverse of Real3::SwingTwistToQuaternion: (swing x, swing y, twist).
    Real3 ToSwingTwist() const;
    // Rotation matrix M such that v M is v rotated by this quaternion.
    Matrix3x3 ToMatrix3x3() const;
    Matrix4x4 ToMatrix4x4() const;

    // Spherical interpolation along the shorter arc; t is not clamped.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, double t);

    // For p' = q p conj(q): derivatives[k] = d p' / d (x, y, z, w)[k].
    void RotatedPointDerivatives(const Real3& point, Real3 derivatives[4]) const;

    double x;
    double y;
    double z;
    double w;
};

// "[x, y, z, w]"
std::ostream& operator<<(std::ostream& out, const Quaternion& q);
// Four doubles x y z w, read in the classic locale.
std::istream& operator>>(std::istream& in, Quaternion& q);

} // namespace velk::maths
