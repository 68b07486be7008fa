#pragma once

#include "maths/Real3.h"

namespace velk::maths {

class Quaternion;
class Matrix4x4;

// 3x3 doubles, row-major m[row][column], row-vector convention (v' = v M): A * B
// applies A first, then B.
class Matrix3x3 {
public:
    // The identity.
    constexpr Matrix3x3()
        : m { { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, { 0.0, 0.0, 1.0 } }
    {
    }
    constexpr Matrix3x3(
        double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22)
        : m { { m00, m01, m02 }, { m10, m11, m12 }, { m20, m21, m22 } }
    {
    }
    Matrix3x3(const Matrix3x3&) = default;
    Matrix3x3& operator=(const Matrix3x3&) = default;
    virtual ~Matrix3x3() = default;

    double* operator[](unsigned row) { return m[row]; }
    const double* operator[](unsigned row) const { return m[row]; }

    Matrix3x3 operator*(const Matrix3x3& o) const;
    Matrix3x3 operator*(double s) const;
    Matrix3x3& operator*=(double s);
    Matrix3x3 operator+(const Matrix3x3& o) const;
    Matrix3x3 operator-(const Matrix3x3& o) const;

    void SetIdentity();
    void SetZero();
    Matrix3x3 Transposed() const;
    Real3 GetRow(unsigned row) const { return Real3(m[row][0], m[row][1], m[row][2]); }
    // The block in the upper left, zero translation, last column (0, 0, 0, 1).
    Matrix4x4 ToMatrix4x4() const;
    Quaternion ToQuaternion() const;
    double Determinant() const;
    // Adjugate over determinant. A zero determinant is reported on the console and
    // gives the identity.
    Matrix3x3 Inverse() const;

    double m[3][3];
};

} // namespace velk::maths
