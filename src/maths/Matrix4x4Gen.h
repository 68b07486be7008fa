#pragma once

#include <iosfwd>

namespace velk::maths {

class Matrix4x4;

// A general (projective) 4x4 matrix of doubles, row-major, row-vector convention,
// with no affine assumption: projections and their inverses.
class Matrix4x4Gen {
public:
    static const Matrix4x4Gen Identity;

    // The identity.
    constexpr Matrix4x4Gen()
        : m { { 1.0, 0.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0, 0.0 }, { 0.0, 0.0, 0.0, 1.0 } }
    {
    }
    constexpr Matrix4x4Gen(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
        double m13, double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33)
        : m { { m00, m01, m02, m03 }, { m10, m11, m12, m13 }, { m20, m21, m22, m23 }, { m30, m31, m32, m33 } }
    {
    }
    // The identity with m00 = m11 = m22 = s.
    constexpr explicit Matrix4x4Gen(double s)
        : m { { s, 0.0, 0.0, 0.0 }, { 0.0, s, 0.0, 0.0 }, { 0.0, 0.0, s, 0.0 }, { 0.0, 0.0, 0.0, 1.0 } }
    {
    }
    // All sixteen elements of an affine matrix.
    explicit Matrix4x4Gen(const Matrix4x4& affine);
    Matrix4x4Gen(const Matrix4x4Gen&) = default;
    // Element by element: GCC 12 takes the defaulted copy of the two-dimensional array, inlined at -O2, for a write
    // past its first row (a false -Wstringop-overflow).
    Matrix4x4Gen& operator=(const Matrix4x4Gen& o)
    {
        for (unsigned i = 0; i < 4; ++i) {
            for (unsigned j = 0; j < 4; ++j) {
                m[i][j] = o.m[i][j];
            }
        }
        return *this;
    }
    virtual ~Matrix4x4Gen() = default;

    // Every element within 1e-4.
    bool operator==(const Matrix4x4Gen& o) const;
    bool operator!=(const Matrix4x4Gen& o) const { return !(*this == o); }

    double* operator[](unsigned row) { return m[row]; }
    const double* operator[](unsigned row) const { return m[row]; }

    // Full 4x4 product.
    Matrix4x4Gen& operator*=(const Matrix4x4Gen& o);
    Matrix4x4Gen operator*(const Matrix4x4Gen& o) const;

    // Cofactor expansion along row 0.
    double Determinant() const;
    // Adjugate over determinant. A zero determinant is reported on the console and
    // gives the identity.
    Matrix4x4Gen Inverse() const;

    double m[4][4];
};

// Four lines, each the four elements of a row followed by a blank.
std::ostream& operator<<(std::ostream& out, const Matrix4x4Gen& m);
// Sixteen doubles in row-major order, read in the classic locale.
std::istream& operator>>(std::istream& in, Matrix4x4Gen& m);

} // namespace velk::maths
