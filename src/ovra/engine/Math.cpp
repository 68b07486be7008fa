/*
 * Builds and combines 4×4 matrices for column vectors, stored column by column, so the translation
 * sits in elements 12 to 14 and in a * b the matrix b acts first. The builders change only the
 * entries they need and rely on a new Mat4 being the identity. Cameras look down the negative Z
 * axis, and both projections map the near and far planes to depths -1 and 1. Rotation angles are
 * in radians; only the field of view is in degrees.
 */
#include "ovra/engine/Math.h"

#include <cstring>

namespace ovra::engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

// Reads sixteen floats in column order; a row-ordered source would come out transposed.
Mat4 Mat4::from(const float* values)
{
    Mat4 r;
    std::memcpy(r.m, values, sizeof r.m);
    return r;
}

Mat4 Mat4::translation(Vec3 t)
{
    Mat4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Mat4 Mat4::scaling(Vec3 s)
{
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

// A positive angle turns +Y towards +Z.
Mat4 Mat4::rotation_x(float a)
{
    Mat4 r;
    const float c = std::cos(a), s = std::sin(a);
    r.at(1, 1) = c;
    r.at(1, 2) = -s;
    r.at(2, 1) = s;
    r.at(2, 2) = c;
    return r;
}

// A positive angle turns +Z towards +X, which is why the signs sit the other way round than in the
// X and Z rotations.
Mat4 Mat4::rotation_y(float a)
{
    Mat4 r;
    const float c = std::cos(a), s = std::sin(a);
    r.at(0, 0) = c;
    r.at(0, 2) = s;
    r.at(2, 0) = -s;
    r.at(2, 2) = c;
    return r;
}

// A positive angle turns +X towards +Y.
Mat4 Mat4::rotation_z(float a)
{
    Mat4 r;
    const float c = std::cos(a), s = std::sin(a);
    r.at(0, 0) = c;
    r.at(0, 1) = -s;
    r.at(1, 0) = s;
    r.at(1, 1) = c;
    return r;
}

Mat4 Mat4::rotation(Quat q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The formulas below hold for unit quaternions only. An all-zero one skips the division and
    // yields the identity.
    if (n > 0.0f) {
        q.x /= n;
        q.y /= n;
        q.z /= n;
        q.w /= n;
    }
    Mat4 r;
    // For a quarter turn about Z, z and w are both about 0.7071: this entry is 1 - 2 * 0.5 = 0 and
    // the one at (1, 0) is 2 * 0.5 = 1, as in rotation_z.
    r.at(0, 0) = 1 - 2 * (q.y * q.y + q.z * q.z);
    r.at(0, 1) = 2 * (q.x * q.y - q.z * q.w);
    r.at(0, 2) = 2 * (q.x * q.z + q.y * q.w);
    r.at(1, 0) = 2 * (q.x * q.y + q.z * q.w);
    r.at(1, 1) = 1 - 2 * (q.x * q.x + q.z * q.z);
    r.at(1, 2) = 2 * (q.y * q.z - q.x * q.w);
    r.at(2, 0) = 2 * (q.x * q.z - q.y * q.w);
    r.at(2, 1) = 2 * (q.y * q.z + q.x * q.w);
    r.at(2, 2) = 1 - 2 * (q.x * q.x + q.y * q.y);
    return r;
}

Mat4 Mat4::look_at(Vec3 eye, Vec3 target, Vec3 up)
{
    Vec3 f = normalize(target - eye);
    // With the eye on the target there is no direction to take, so the view falls back to -Z.
    if (length(f) == 0.0f)
        f = { 0, 0, -1 };
    Vec3 s = cross(f, up);
    // A zero up vector lands here too. The test on f.y picks a replacement axis that is not
    // parallel to f: a view straight up gets X, a level one gets Y.
    if (length(s) < 1e-6f) // up parallel to the view: any perpendicular will do
        s = cross(f, std::fabs(f.y) < 0.9f ? Vec3 { 0, 1, 0 } : Vec3 { 1, 0, 0 });
    s = normalize(s);
    // Already of unit length, because s and f are perpendicular unit vectors.
    const Vec3 u = cross(s, f);
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(0, 1) = s.y;
    r.at(0, 2) = s.z;
    r.at(1, 0) = u.x;
    r.at(1, 1) = u.y;
    r.at(1, 2) = u.z;
    r.at(2, 0) = -f.x;
    r.at(2, 1) = -f.y;
    r.at(2, 2) = -f.z;
    // The last column moves the eye to the origin after the rotation. The third entry has no minus
    // sign because its row holds -f.
    r.at(0, 3) = -dot(s, eye);
    r.at(1, 3) = -dot(u, eye);
    r.at(2, 3) = dot(f, eye);
    return r;
}

Mat4 Mat4::perspective(float fovDegrees, float aspect, float znear, float zfar)
{
    Mat4 r;
    // Dividing by 360 halves the angle and converts it to radians in one step: 90 degrees become
    // pi / 4, whose tangent is 1, so f is 1.
    const float f = 1.0f / std::tan(fovDegrees * kPi / 360.0f);
    r.at(0, 0) = aspect != 0.0f ? f / aspect : f;
    r.at(1, 1) = f;
    // With near 1 and far 3 the two depth entries are -2 and -3. A point at z = -1 gives 2 - 3 =
    // -1 over w = 1, and one at z = -3 gives 6 - 3 = 3 over w = 3, so depths run from -1 to 1.
    r.at(2, 2) = (zfar + znear) / (znear - zfar);
    r.at(2, 3) = 2.0f * zfar * znear / (znear - zfar);
    // Puts -z into w for the perspective divide; the identity's 1 in the corner must then be
    // cleared, or it would be added to w.
    r.at(3, 2) = -1.0f;
    r.at(3, 3) = 0.0f;
    return r;
}

// An axis whose two bounds are equal keeps its identity row, which avoids a division by zero. For
// l = 0 and r = 800 the scale is 0.0025 and the offset -1, so x = 0 maps to -1 and x = 800 to 1.
Mat4 Mat4::ortho(float l, float r, float b, float t, float n, float f)
{
    Mat4 m;
    if (r != l) {
        m.at(0, 0) = 2.0f / (r - l);
        m.at(0, 3) = -(r + l) / (r - l);
    }
    if (t != b) {
        m.at(1, 1) = 2.0f / (t - b);
        m.at(1, 3) = -(t + b) / (t - b);
    }
    if (f != n) {
        m.at(2, 2) = -2.0f / (f - n);
        m.at(2, 3) = -(f + n) / (f - n);
    }
    return m;
}

Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec4 operator*(const Mat4& a, Vec4 v)
{
    return { a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
        a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
        a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
        a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w };
}

Vec3 transform_point(const Mat4& a, Vec3 p)
{
    const Vec4 r = a * Vec4 { p.x, p.y, p.z, 1.0f };
    // The divide matters for projection matrices; affine ones leave w at 1. With w = 0 there is no
    // finite point, and the undivided coordinates are returned.
    if (r.w != 0.0f && r.w != 1.0f)
        return { r.x / r.w, r.y / r.w, r.z / r.w };
    return { r.x, r.y, r.z };
}

Vec3 transform_vector(const Mat4& a, Vec3 v)
{
    // With w = 0 the translation column drops out, so directions are only rotated and scaled.
    const Vec4 r = a * Vec4 { v.x, v.y, v.z, 0.0f };
    return { r.x, r.y, r.z };
}

// Divides the transposed cofactors by the determinant. The cofactors are gathered in a local array
// first, so out may be the same object as a.
bool inverse(const Mat4& a, Mat4& out)
{
    const float* m = a.m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14]
        + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14]
        - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13]
        + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13]
        - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14]
        - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14]
        + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13]
        - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13]
        + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7]
        - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14]
        - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13]
        + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13]
        - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7]
        + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7]
        - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7]
        + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6]
        - m[8] * m[2] * m[5];
    // Expands along the first row, reusing cofactors computed above. For a uniform scaling by 2,
    // inv[0] is 4 and the determinant 2 * 4 = 8, so the first entry becomes 0.5.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero, an infinity or a NaN is refused; a tiny determinant still goes through.
    // On failure out is the identity.
    if (det == 0.0f || !std::isfinite(det)) {
        out = Mat4 {};
        return false;
    }
    for (int i = 0; i < 16; ++i)
        out.m[i] = inv[i] / det;
    return true;
}

// For a pure rotation the result is also its inverse.
Mat4 transpose(const Mat4& a)
{
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r.at(row, c) = a.at(c, row);
    return r;
}

// Expects a pure rotation in the upper 3×3 part, as scaling would distort the result. Each branch
// first finds a component large enough to divide by: s is four times that component and, for a
// rotation, not below 2 apart from rounding. The identity has trace 3, so s = 4 and w = 1.
Quat to_quat(const Mat4& r)
{
    Quat q;
    const float trace = r.at(0, 0) + r.at(1, 1) + r.at(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (r.at(2, 1) - r.at(1, 2)) / s;
        q.y = (r.at(0, 2) - r.at(2, 0)) / s;
        q.z = (r.at(1, 0) - r.at(0, 1)) / s;
    } else if (r.at(0, 0) > r.at(1, 1) && r.at(0, 0) > r.at(2, 2)) {
        // A half turn about X has the diagonal 1, -1, -1 and trace -1: s is 4, x is 1 and w is 0,
        // where the first branch would have divided by zero.
        const float s = std::sqrt(1.0f + r.at(0, 0) - r.at(1, 1) - r.at(2, 2)) * 2.0f;
        q.w = (r.at(2, 1) - r.at(1, 2)) / s;
        q.x = 0.25f * s;
        q.y = (r.at(0, 1) + r.at(1, 0)) / s;
        q.z = (r.at(0, 2) + r.at(2, 0)) / s;
    } else if (r.at(1, 1) > r.at(2, 2)) {
        // Ties between X and Y come here. The diagonal 0, 0, -1 with 1 at (0, 1) and (1, 0) gives
        // s of about 2.83 and x and y of about 0.707 each.
        const float s = std::sqrt(1.0f + r.at(1, 1) - r.at(0, 0) - r.at(2, 2)) * 2.0f;
        q.w = (r.at(0, 2) - r.at(2, 0)) / s;
        q.x = (r.at(0, 1) + r.at(1, 0)) / s;
        q.y = 0.25f * s;
        q.z = (r.at(1, 2) + r.at(2, 1)) / s;
    } else {
        const float s = std::sqrt(1.0f + r.at(2, 2) - r.at(0, 0) - r.at(1, 1)) * 2.0f;
        q.w = (r.at(1, 0) - r.at(0, 1)) / s;
        q.x = (r.at(0, 2) + r.at(2, 0)) / s;
        q.y = (r.at(1, 2) + r.at(2, 1)) / s;
        q.z = 0.25f * s;
    }
    return q;
}

} // namespace ovra::engine
