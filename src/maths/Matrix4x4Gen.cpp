/*
 * Handles 4x4 matrices with an unrestricted last column, which the affine product of Matrix4x4
 * would overwrite. Determinant and Inverse both rest on Cofactor, and the product, comparison and
 * text input and output use the same rows4x4 helpers as Matrix4x4.
 */
#include "maths/Matrix4x4Gen.h"

#include "common/PrintMessage.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Rows.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace velk::maths {

namespace {

// Cofactor of element (row, column): the signed determinant of the 3x3 minor, six
// triple products.
double Cofactor(const double (&m)[4][4], unsigned row, unsigned column)
{
    // The indices that remain once the given row and column are left out: row 1 gives r = 0, 2, 3.
    // Both arguments must be below 4, or a fourth index would be written past the arrays.
    unsigned r[3], c[3];
    for (unsigned i = 0, k = 0; i < 4; ++i) {
        if (i != row) {
            r[k++] = i;
        }
    }
    for (unsigned j = 0, k = 0; j < 4; ++j) {
        if (j != column) {
            c[k++] = j;
        }
    }
    const double minor = m[r[0]][c[0]] * m[r[1]][c[1]] * m[r[2]][c[2]] + m[r[0]][c[1]] * m[r[1]][c[2]] * m[r[2]][c[0]]
        + m[r[0]][c[2]] * m[r[1]][c[0]] * m[r[2]][c[1]] - m[r[0]][c[2]] * m[r[1]][c[1]] * m[r[2]][c[0]]
        - m[r[0]][c[1]] * m[r[1]][c[0]] * m[r[2]][c[2]] - m[r[0]][c[0]] * m[r[1]][c[2]] * m[r[2]][c[1]];
    // Signs alternate like a chessboard: (0, 0) keeps its minor, (0, 1) negates it.
    return (row + column) % 2 == 0 ? minor : -minor;
}

} // namespace

const Matrix4x4Gen Matrix4x4Gen::Identity;

Matrix4x4Gen::Matrix4x4Gen(const Matrix4x4& affine)
{
    // Copies the last column as well, without checking that it is (0, 0, 0, 1).
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 4; ++j) {
            m[i][j] = affine.m[i][j];
        }
    }
}

bool Matrix4x4Gen::operator==(const Matrix4x4Gen& o) const
{
    return rows4x4::NearlyEqual(m, o.m);
}

Matrix4x4Gen& Matrix4x4Gen::operator*=(const Matrix4x4Gen& o)
{
    Matrix4x4Gen result;
    rows4x4::Multiply(m, o.m, result.m);
    return *this = result;
}

Matrix4x4Gen Matrix4x4Gen::operator*(const Matrix4x4Gen& o) const
{
    Matrix4x4Gen result(*this);
    result *= o;
    return result;
}

double Matrix4x4Gen::Determinant() const
{
    double det = 0.0;
    for (unsigned j = 0; j < 4; ++j) {
        // Expands along row 0; expanding along another row would give the same value apart from
        // rounding.
        det += m[0][j] * Cofactor(m, 0, j);
    }
    return det;
}

Matrix4x4Gen Matrix4x4Gen::Inverse() const
{
    const double det = Determinant();
    // An exact test: a tiny nonzero determinant goes on to the division.
    if (det == 0.0) {
        // Reported, not fatal: a degenerate camera (zero-sized view, equal clip planes)
        // must not stop the program; the identity keeps every caller on defined values.
        common::PrintMessage(3, "%s(%d): ", __FILE__, __LINE__);
        common::PrintMessage(3, "Matrix4x4Gen::Inverse(): Determinant is 0");
        return Matrix4x4Gen();
    }
    const double inverseDet = 1.0 / det;
    Matrix4x4Gen result;
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 4; ++j) {
            // The swapped indices transpose the cofactors; without the swap the result would be
            // the transposed inverse. For an identity with m[3][0] = 5, element (3, 0) takes
            // Cofactor(m, 0, 3) = -5, which undoes the translation.
            result.m[i][j] = Cofactor(m, j, i) * inverseDet;
        }
    }
    return result;
}

std::ostream& operator<<(std::ostream& out, const Matrix4x4Gen& m)
{
    rows4x4::Write(out, m.m);
    return out;
}

std::istream& operator>>(std::istream& in, Matrix4x4Gen& m)
{
    rows4x4::Read(in, m.m);
    return in;
}

} // namespace velk::maths
