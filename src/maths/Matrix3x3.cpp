/*
 * Implements 3x3 matrix arithmetic, conversion to the 4x4 and quaternion types, and inversion.
 * Operations that return a matrix leave their operands unchanged, while the scaling assignment and
 * the two setters work in place. Inverse builds on Determinant and on multiplication by a number.
 */
#include "maths/Matrix3x3.h"

#include "common/PrintMessage.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/RotationToQuaternion.h"

#include <cmath>

namespace velk::maths {

Matrix3x3 Matrix3x3::operator*(const Matrix3x3& o) const
{
    Matrix3x3 result;
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            // Row i of the left operand meets column j of the right one, so swapping the operands
            // generally changes the result.
            result.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        }
    }
    return result;
}

Matrix3x3 Matrix3x3::operator*(double s) const
{
    Matrix3x3 result(*this);
    result *= s;
    return result;
}

Matrix3x3& Matrix3x3::operator*=(double s)
{
    for (auto& row : m) {
        for (double& element : row) {
            element *= s;
        }
    }
    return *this;
}

Matrix3x3 Matrix3x3::operator+(const Matrix3x3& o) const
{
    Matrix3x3 result;
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            result.m[i][j] = m[i][j] + o.m[i][j];
        }
    }
    return result;
}

Matrix3x3 Matrix3x3::operator-(const Matrix3x3& o) const
{
    Matrix3x3 result;
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            result.m[i][j] = m[i][j] - o.m[i][j];
        }
    }
    return result;
}

void Matrix3x3::SetIdentity()
{
    *this = Matrix3x3();
}

void Matrix3x3::SetZero()
{
    // Written out because a default-constructed matrix is the identity, not zero.
    for (auto& row : m) {
        for (double& element : row) {
            element = 0.0;
        }
    }
}

Matrix3x3 Matrix3x3::Transposed() const
{
    return Matrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

Matrix4x4 Matrix3x3::ToMatrix4x4() const
{
    return Matrix4x4(m[0][0], m[0][1], m[0][2], 0.0, //
        m[1][0], m[1][1], m[1][2], 0.0, //
        m[2][0], m[2][1], m[2][2], 0.0, //
        0.0, 0.0, 0.0, 1.0);
}

Quaternion Matrix3x3::ToQuaternion() const
{
    // The second argument is the trace, the sum of the diagonal: 3 for the identity.
    return detail::RotationToQuaternion(m, m[0][0] + m[1][1] + m[2][2]);
}

double Matrix3x3::Determinant() const
{
    return m[2][1] * m[1][0] * m[0][2] + m[1][1] * m[0][0] * m[2][2] + m[2][0] * m[0][1] * m[1][2]
        - m[2][1] * m[0][0] * m[1][2] - m[2][0] * m[1][1] * m[0][2] - m[0][1] * m[1][0] * m[2][2];
}

Matrix3x3 Matrix3x3::Inverse() const
{
    const double det = Determinant();
    // Only an exact zero counts as singular; a nearly flat matrix is still inverted and can give
    // very large elements.
    if (det == 0.0) {
        // Reported, not fatal: a singular matrix can come from user data (a degenerate
        // scale), and the identity keeps every caller on defined values.
        common::PrintMessage(3, "%s(%d): ", __FILE__, __LINE__);
        common::PrintMessage(3, "Matrix3x3::Inverse(): Det is zero!");
        return Matrix3x3();
    }
    // The cofactors are laid out already transposed, which is why element (0, 1) uses column 1 and
    // 2 entries of rows 0 and 2. For a diagonal of 2, 3, 4 the first element is 3 * 4 = 12.
    const Matrix3x3 adjugate(m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
        m[0][1] * m[1][2] - m[0][2] * m[1][1], //
        m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
        m[0][2] * m[1][0] - m[0][0] * m[1][2], //
        m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
        m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    // Continuing that example, the determinant is 24 and the first element becomes 12 / 24 = 0.5,
    // the inverse of 2.
    return adjugate * (1.0 / det);
}

} // namespace velk::maths
