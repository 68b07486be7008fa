#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <iosfwd>

namespace velk::maths {

class Matrix3x3;
class Matrix4x4;

// A rotation kept both as a quaternion and as a rotation vector. Whenever the
// quaternion changes, the vector is the equivalent one nearest a reference (usually
// the previous vector), so a sequence of rotations gives vectors without 2 pi jumps.
class QuatExpMap {
public:
    QuatExpMap() = default;
    // Vector: the logarithm of q, chosen nearest the zero vector.
    QuatExpMap(const Quaternion& q);
    QuatExpMap(double x, double y, double z, double w);
    // Vector kept as given (not reduced); quaternion its exponential.
    QuatExpMap(const Real3& expMap);
    QuatExpMap(double x, double y, double z);
    QuatExpMap(const QuatExpMap&) = default;
    QuatExpMap& operator=(const QuatExpMap&) = default;
    virtual ~QuatExpMap() = default;

    // Compares the rotation vectors only, every component within 1e-5.
    bool operator==(const QuatExpMap& o) const;
    bool operator!=(const QuatExpMap& o) const { return !(*this == o); }

    Quaternion GetQuaternion() const { return m_Quaternion; }
    Real3 GetExpMap() const { return m_ExpMap; }
    // The vector follows, nearest the previous vector.
    void SetQuaternion(const Quaternion& q);
    void SetQuaternion(double x, double y, double z, double w);
    void SetExpMap(const Real3& expMap);
    void SetExpMap(double x, double y, double z);

    // Quaternion product; vector nearest the sum of the two vectors.
    QuatExpMap& operator*=(const QuatExpMap& o);
    QuatExpMap operator*(const QuatExpMap& o) const;
    QuatExpMap& operator*=(const Matrix3x3& m);
    QuatExpMap operator*(const Matrix3x3& m) const;
    // Rotation of ToMatrix4x4() * m (affine product); vector nearest the previous one.
    QuatExpMap& operator*=(const Matrix4x4& m);

    // Inverts in place and returns the result; vector nearest the negated previous one.
    QuatExpMap Inverse();

    Matrix3x3 ToMatrix3x3() const;
    Matrix4x4 ToMatrix4x4() const;

    // Slerp of the quaternions; vector nearest the linear blend of the two vectors.
    static QuatExpMap Interpolate(const QuatExpMap& a, const QuatExpMap& b, double t);

private:
    friend std::istream& operator>>(std::istream& in, QuatExpMap& r);

    Quaternion m_Quaternion { 0.0, 0.0, 0.0, 1.0 };
    Real3 m_ExpMap { 0.0, 0.0, 0.0 };
};

// "[x, y, z, w] [vx, vy, vz]"
std::ostream& operator<<(std::ostream& out, const QuatExpMap& r);
// Seven doubles: the quaternion x y z w, then the vector x y z.
std::istream& operator>>(std::istream& in, QuatExpMap& r);

} // namespace velk::maths
