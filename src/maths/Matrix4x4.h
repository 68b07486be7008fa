#pragma once

#include "maths/Real3.h"

#include <array>
#include <iosfwd>

namespace velk::maths {

class Quaternion;
class Matrix3x3;

// 4x4 doubles, row-major, row-vector convention: the upper-left 3x3 is the linear
// part R, row 3 the translation, and a point maps to v R + t. A * B applies A first.
class Matrix4x4 {
public:
    static const Matrix4x4 Identity;

    // The identity.
    constexpr Matrix4x4()
        : m { { 1.0, 0.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0, 0.0 }, { 0.0, 0.0, 0.0, 1.0 } }
    {
    }
    constexpr Matrix4x4(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13,
        double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33)
        : m { { m00, m01, m02, m03 }, { m10, m11, m12, m13 }, { m20, m21, m22, m23 }, { m30, m31, m32, m33 } }
    {
    }
    // S R with translation t: a point is scaled, then rotated, then translated.
    Matrix4x4(const Real3& translation, const Quaternion& rotation, const Real3& scale);
    // The same transform for callers that list its factors in application order.
    static Matrix4x4 FromScaleRotationTranslation(
        const Real3& scale, const Quaternion& rotation, const Real3& translation);
    Matrix4x4(const Matrix4x4&) = default;
    // Element by element: GCC 12 takes the defaulted copy of the two-dimensional array, inlined at -O2, for a write
    // past its first row (a false -Wstringop-overflow).
    Matrix4x4& operator=(const Matrix4x4& o)
    {
        for (unsigned i = 0; i < 4; ++i) {
            for (unsigned j = 0; j < 4; ++j) {
                m[i][j] = o.m[i][j];
            }
        }
        return *this;
    }
    virtual ~Matrix4x4() = default;

    // Every element within 1e-4.
    bool operator==(const Matrix4x4& o) const;
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

    double* operator[](unsigned row) { return m[row]; }
    const double* operator[](unsigned row) const { return m[row]; }

    // Affine product: the last column of the result is (0, 0, 0, 1).
    Matrix4x4 operator*(const Matrix4x4& o) const;
    // Full 4x4 product.
    Matrix4x4& operator*=(const Matrix4x4& o);

    void SetIdentity();
    Real3 GetRow(unsigned row) const { return Real3(m[row][0], m[row][1], m[row][2]); }
    void SetRow(unsigned row, const Real3& v);
    Real3 GetTranslation() const { return GetRow(3); }
    void SetTranslation(const Real3& t) { SetRow(3, t); }
    Matrix3x3 GetRotationMatrix() const;
    Quaternion GetRotation() const;
    // Inverse of a rotation-and-translation matrix: R^T with translation -t R^T.
    Matrix4x4 InverseRigid() const;
    // Inverse of any affine matrix, a scale in it too (a node that is no joint may carry one): the inverse of the
    // upper 3x3 with translation -t times it. The identity, reported, for a matrix that flattens space.
    Matrix4x4 InverseAffine() const;
    Matrix4x4 Transposed() const;
    // Row-major, as the renderer uploads it.
    std::array<float, 16> ToFloatArray() const;

    double m[4][4];
};

// Four lines, each the four elements of a row followed by a blank.
std::ostream& operator<<(std::ostream& out, const Matrix4x4& m);
// Sixteen doubles in row-major order, read in the classic locale.
std::istream& operator>>(std::istream& in, Matrix4x4& m);

} // namespace velk::maths
