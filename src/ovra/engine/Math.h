#pragma once

#include <cmath>

// Small vector and matrix types of the engine. Mat4 is column-major with column
// vectors (OpenGL's convention): element (row r, column c) is m[c * 4 + r] and the
// translation sits in m[12..14]. That is byte for byte the row-major, row-vector
// layout the API exchanges, so arrays cross the API unchanged.
namespace ovra::engine {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
inline Vec3 operator*(Vec3 a, float s)
{
    return { a.x * s, a.y * s, a.z * s };
}
inline float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
inline float length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a)
{
    const float l = length(a);
    return l > 0.0f ? a * (1.0f / l) : a;
}
inline Vec3 xyz(Vec4 v)
{
    return { v.x, v.y, v.z };
}

struct Mat4 {
    float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    static Mat4 from(const float* values);
    static Mat4 translation(Vec3 t);
    static Mat4 scaling(Vec3 s);
    static Mat4 rotation_x(float radians);
    static Mat4 rotation_y(float radians);
    static Mat4 rotation_z(float radians);
    static Mat4 rotation(Quat q);
    // World to camera, looking from eye at target with up (right-handed, -Z forward).
    static Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up);
    // Vertical field of view in degrees.
    static Mat4 perspective(float fovDegrees, float aspect, float znear, float zfar);
    static Mat4 ortho(float left, float right, float bottom, float top, float znear, float zfar);
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4 operator*(const Mat4& a, Vec4 v);
Vec3 transform_point(const Mat4& a, Vec3 p);
Vec3 transform_vector(const Mat4& a, Vec3 v);
// General inverse; false (and identity) for a singular matrix.
bool inverse(const Mat4& a, Mat4& out);
Mat4 transpose(const Mat4& a);
// Rotation part of an orthonormal matrix as a unit quaternion.
Quat to_quat(const Mat4& rotation);

} // namespace ovra::engine
