/*
 * Builds, combines, inverts and converts 4x4 transforms whose translation sits in row 3.
 * Comparison, the full product and text input and output are delegated to the rows4x4 helpers,
 * which work on the bare arrays. The two inverses differ in what they accept: InverseRigid
 * transposes, while InverseAffine goes through the 3x3 inverse.
 */
#include "maths/Matrix4x4.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4Rows.h"
#include "maths/Quaternion.h"
#include "maths/RotationToQuaternion.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace velk::maths {

const Matrix4x4 Matrix4x4::Identity;

Matrix4x4::Matrix4x4(const Real3& translation, const Quaternion& rotation, const Real3& scale)
    : Matrix4x4()
{
    // The scale goes on the diagonal of an identity and the rotation is multiplied in on the
    // right, so it acts after the scale.
    m[0][0] = scale.x;
    m[1][1] = scale.y;
    m[2][2] = scale.z;
    *this *= rotation.ToMatrix4x4();
    // Set last, since the product above would otherwise rotate the translation. With scale 2, no
    // rotation and translation (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
    SetTranslation(translation);
}

Matrix4x4 Matrix4x4::FromScaleRotationTranslation(
    const Real3& scale, const Quaternion& rotation, const Real3& translation)
{
    return Matrix4x4(translation, rotation, scale);
}

bool Matrix4x4::operator==(const Matrix4x4& o) const
{
    // With a tolerance, a == b and b == c do not guarantee a == c.
    return rows4x4::NearlyEqual(m, o.m);
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const
{
    Matrix4x4 result;
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            result.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
        }
        // Forced, not computed: a product that must keep a projective last column needs operator*=
        // instead.
        result.m[i][3] = i == 3 ? 1.0 : 0.0;
    }
    return result;
}

Matrix4x4& Matrix4x4::operator*=(const Matrix4x4& o)
{
    // A separate result keeps the elements of m intact while they are still being read, also when
    // o is this same matrix.
    Matrix4x4 result;
    rows4x4::Multiply(m, o.m, result.m);
    return *this = result;
}

void Matrix4x4::SetIdentity()
{
    *this = Matrix4x4();
}

void Matrix4x4::SetRow(unsigned row, const Real3& v)
{
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

Matrix3x3 Matrix4x4::GetRotationMatrix() const
{
    return Matrix3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

Quaternion Matrix4x4::GetRotation() const
{
    // The last two terms cancel when m[3][3] is 1, leaving the trace of the upper 3x3.
    return detail::RotationToQuaternion(m, m[0][0] + m[1][1] + m[2][2] + m[3][3] - 1.0);
}

Matrix4x4 Matrix4x4::InverseRigid() const
{
    // Transposing inverts only a pure rotation: a scale of 2 would stay 2 instead of becoming 0.5.
    Matrix4x4 result(m[0][0], m[1][0], m[2][0], 0.0, //
        m[0][1], m[1][1], m[2][1], 0.0, //
        m[0][2], m[1][2], m[2][2], 0.0, //
        0.0, 0.0, 0.0, 1.0);
    const double* t = m[3];
    for (unsigned j = 0; j < 3; ++j) {
        result.m[3][j] = -(t[0] * result.m[0][j] + t[1] * result.m[1][j] + t[2] * result.m[2][j]);
    }
    return result;
}

Matrix4x4 Matrix4x4::InverseAffine() const
{
    const Matrix3x3 inverse = GetRotationMatrix().Inverse();
    Matrix4x4 result = inverse.ToMatrix4x4();
    // If the upper 3x3 has a zero determinant, inverse is the identity and the result still
    // carries the translation -t.
    result.SetTranslation((GetTranslation() * inverse) * -1.0);
    return result;
}

Matrix4x4 Matrix4x4::Transposed() const
{
    Matrix4x4 result;
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 4; ++j) {
            result.m[i][j] = m[j][i];
        }
    }
    return result;
}

std::array<float, 16> Matrix4x4::ToFloatArray() const
{
    std::array<float, 16> result {};
    for (unsigned i = 0; i < 16; ++i) {
        // Index 13 is row 3, column 1: the y translation.
        result[i] = static_cast<float>(m[i / 4][i % 4]);
    }
    return result;
}

std::ostream& operator<<(std::ostream& out, const Matrix4x4& m)
{
    rows4x4::Write(out, m.m);
    return out;
}

std::istream& operator>>(std::istream& in, Matrix4x4& m)
{
    rows4x4::Read(in, m.m);
    return in;
}

} // namespace velk::maths
