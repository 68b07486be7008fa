/*
 * Builds, combines and takes apart 4x4 double transforms, leaving the linear algebra to Eigen.
 * Values stay in a plain row-by-row array; products, inverses and determinants copy them into an
 * Eigen matrix, and matrix results come back through FromRows. GetQ depends on GetS, since the
 * rotation is what remains after each axis is divided by its signed length.
 */
#include "platform/fbx/AMatrix.h"

#include <Eigen/Dense>

#include <cmath>

namespace velk::platform::fbx {

namespace {

Eigen::Matrix4d ToEigen(const double values[4][4])
{
    Eigen::Matrix4d m;
    // Eigen stores matrices by column unless told otherwise, so a raw memory copy would transpose
    // the values.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m(r, c) = values[r][c];
        }
    }
    return m;
}

AMatrix FromEigen(const Eigen::Matrix4d& m)
{
    double rows[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            rows[r][c] = m(r, c);
        }
    }
    return AMatrix::FromRows(rows);
}

} // namespace

AMatrix::AMatrix()
    : m_Values { { 1.0, 0.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0, 0.0 }, { 0.0, 0.0, 0.0, 1.0 } }
{
}

AMatrix AMatrix::FromTQS(const std::array<double, 3>& t, const std::array<double, 4>& q, const std::array<double, 3>& s)
{
    // Eigen's constructor takes w first, while q holds it last.
    Eigen::Quaterniond rotation(q[3], q[0], q[1], q[2]);
    // An all-zero quaternion skips normalizing and still yields the identity rotation, because the
    // diagonal terms are one minus products of its components.
    if (rotation.norm() > 0.0) {
        rotation.normalize();
    }
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    // The diagonal on the right scales columns, so column c ends up with length |s[c]|, which GetS
    // measures.
    m.block<3, 3>(0, 0) = rotation.toRotationMatrix() * Eigen::Vector3d(s[0], s[1], s[2]).asDiagonal();
    m.block<3, 1>(0, 3) = Eigen::Vector3d(t[0], t[1], t[2]);
    return FromEigen(m);
}

AMatrix AMatrix::FromRows(const double rows[4][4])
{
    AMatrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m_Values[r][c] = rows[r][c];
        }
    }
    return m;
}

AMatrix AMatrix::operator*(const AMatrix& other) const
{
    return FromEigen(ToEigen(m_Values) * ToEigen(other.m_Values));
}

AMatrix AMatrix::Inverse() const
{
    const Eigen::Matrix4d m = ToEigen(m_Values);
    Eigen::Matrix4d inverse;
    bool invertible = false;
    // The threshold applies to the absolute determinant: a scale of 1e-101 on three axes gives
    // 1e-303 and counts as collapsed.
    m.computeInverseWithCheck(inverse, invertible, 1e-300);
    // A collapsed matrix (a zero scale) has no inverse: the identity keeps later products finite.
    return invertible ? FromEigen(inverse) : AMatrix();
}

std::array<double, 3> AMatrix::GetT() const
{
    return { m_Values[0][3], m_Values[1][3], m_Values[2][3] };
}

std::array<double, 3> AMatrix::GetS() const
{
    std::array<double, 3> s;
    for (int c = 0; c < 3; ++c) {
        s[c] = std::sqrt(
            m_Values[0][c] * m_Values[0][c] + m_Values[1][c] * m_Values[1][c] + m_Values[2][c] * m_Values[2][c]);
    }
    // A mirrored basis carries its sign on the first axis, so that the rest is a proper rotation.
    if (ToEigen(m_Values).block<3, 3>(0, 0).determinant() < 0.0) {
        // Scaling (1, -1, 1) without rotation reads back as (-1, 1, 1), and GetQ then returns a
        // half turn about z; the product is unchanged.
        s[0] = -s[0];
    }
    return s;
}

std::array<double, 4> AMatrix::GetQ() const
{
    const std::array<double, 3> s = GetS();
    Eigen::Matrix3d r = ToEigen(m_Values).block<3, 3>(0, 0);
    for (int c = 0; c < 3; ++c) {
        // A zero-length axis stays zero instead of turning into NaN.
        if (s[c] != 0.0) {
            r.col(c) /= s[c];
        }
    }
    Eigen::Quaterniond q(r);
    q.normalize();
    return { q.x(), q.y(), q.z(), q.w() };
}

std::array<double, 3> AMatrix::Apply(const std::array<double, 3>& p) const
{
    std::array<double, 3> out;
    for (int r = 0; r < 3; ++r) {
        out[r] = m_Values[r][0] * p[0] + m_Values[r][1] * p[1] + m_Values[r][2] * p[2] + m_Values[r][3];
    }
    return out;
}

bool AMatrix::IsIdentity(double tolerance) const
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The tolerance is absolute, per element, and inclusive.
            if (std::fabs(m_Values[r][c] - (r == c ? 1.0 : 0.0)) > tolerance) {
                return false;
            }
        }
    }
    return true;
}

} // namespace velk::platform::fbx
