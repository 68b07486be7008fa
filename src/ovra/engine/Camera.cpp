/*
 * Maintains a camera's view and projection matrices and answers culling and picking questions.
 * Changing the position, look-at point or up vector rebuilds the view and derives the orientation
 * from it; changing the orientation rewrites the look-at point and up vector instead, so both
 * descriptions agree. The frustum planes are separate state: they change only when update_frustum
 * is given a clip matrix, so pass a new one after moving the camera.
 */
#include "ovra/engine/Camera.h"

#include <algorithm>
#include <limits>

namespace ovra::engine {

Camera::Camera()
{
    update_view_from_lookat();
}

void Camera::set_perspective(float fovDegrees, float aspect, float znear, float zfar)
{
    m_Ortho = false;
    m_Projection = Mat4::perspective(fovDegrees, aspect, znear, zfar);
}

void Camera::set_ortho(float left, float right, float bottom, float top, float znear, float zfar)
{
    m_Ortho = true;
    m_Projection = Mat4::ortho(left, right, bottom, top, znear, zfar);
}

void Camera::set_position(Vec4 p)
{
    m_Position = p;
    update_view_from_lookat();
}

void Camera::set_lookat(Vec4 p)
{
    m_LookAt = p;
    update_view_from_lookat();
}

void Camera::set_up(Vec4 up)
{
    m_Up = up;
    update_view_from_lookat();
}

void Camera::set_orientation(Quat q)
{
    m_Orientation = q;
    update_view_from_orientation();
}

Vec4 Camera::view_direction() const
{
    const Vec3 d = normalize(xyz(m_LookAt) - xyz(m_Position));
    // With the eye on the look-at point there is no direction between them, so the orientation's
    // forward axis is used.
    if (length(d) == 0.0f) {
        const Vec3 f = transform_vector(Mat4::rotation(m_Orientation), { 0, 0, -1 });
        return { f.x, f.y, f.z, 0.0f };
    }
    return { d.x, d.y, d.z, 0.0f };
}

void Camera::update_view_from_lookat()
{
    m_View = Mat4::look_at(xyz(m_Position), xyz(m_LookAt), xyz(m_Up));
    // The view rotates world into camera axes; for a rotation the transpose is the inverse, which
    // gives camera to world.
    m_Orientation = to_quat(transpose(m_View));
}

void Camera::update_view_from_orientation()
{
    const Mat4 r = Mat4::rotation(m_Orientation);
    const Vec3 eye = xyz(m_Position);
    float distance = length(xyz(m_LookAt) - eye);
    // A zero distance would put the new target on the eye and lose the direction.
    if (distance == 0.0f)
        distance = 1.0f;
    const Vec3 forward = transform_vector(r, { 0, 0, -1 });
    const Vec3 target = eye + forward * distance;
    const Vec3 up = transform_vector(r, { 0, 1, 0 });
    m_LookAt = { target.x, target.y, target.z, 1.0f };
    m_Up = { up.x, up.y, up.z, 0.0f };
    m_View = transpose(r) * Mat4::translation(eye * -1.0f);
}

void Camera::update_frustum(const Mat4& clip)
{
    auto row = [&clip](int r) { return Vec4 { clip.at(r, 0), clip.at(r, 1), clip.at(r, 2), clip.at(r, 3) }; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A clip-space point is inside when x, y and z lie between -w and w, so each plane is row 3
    // plus or minus another row: left, right, bottom, top, near, far.
    const Vec4 planes[6] = {
        { r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w },
        { r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w },
        { r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w },
        { r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w },
        { r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w },
        { r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w },
    };
    for (int i = 0; i < 6; ++i) {
        // Unit normals make the plane value a true distance, which the sphere test compares with
        // the radius.
        const float n = length(xyz(planes[i]));
        m_Frustum[i]
            = n > 0.0f ? Vec4 { planes[i].x / n, planes[i].y / n, planes[i].z / n, planes[i].w / n } : planes[i];
    }
    m_HasFrustum = true;
}

bool Camera::sphere_in_frustum(Vec3 centre, float radius) const
{
    if (!m_HasFrustum)
        return true;
    for (const Vec4& p : m_Frustum)
        if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius)
            return false;
    return true;
}

Ray Camera::ray_through_pixel(float x, float y) const
{
    const float w = static_cast<float>(std::max(m_Viewport.width, 1));
    const float h = static_cast<float>(std::max(m_Viewport.height, 1));
    // Half a pixel is added to hit the pixel's centre: at width 800, x = 0 gives -0.99875 and x =
    // 799 gives 0.99875.
    const float nx = 2.0f * (x + 0.5f) / w - 1.0f;
    const float ny = 1.0f - 2.0f * (y + 0.5f) / h;
    Mat4 inv;
    inverse(m_Projection * m_View, inv);
    const Vec3 nearPoint = transform_point(inv, { nx, ny, -1.0f });
    const Vec3 farPoint = transform_point(inv, { nx, ny, 1.0f });
    return { nearPoint, normalize(farPoint - nearPoint) };
}

bool ray_sphere(const Ray& ray, Vec3 centre, float radius)
{
    const Vec3 d = normalize(ray.direction);
    const Vec3 oc = ray.origin - centre;
    const float b = dot(oc, d);
    const float c = dot(oc, oc) - radius * radius;
    if (c <= 0.0f)
        return true; // the ray starts inside
    if (b > 0.0f)
        return false; // outside and pointing away
    // Distances t along the ray solve t^2 + 2bt + c = 0. From (0, 0, 5) along -Z at a unit sphere
    // at the origin, b = -5 and c = 24, so 25 - 24 >= 0 is a hit.
    return b * b - c >= 0.0f;
}

bool ray_aabb(const Ray& ray, Vec3 min, Vec3 max)
{
    // Starting tmin at 0 rejects boxes that lie behind the origin.
    float tmin = 0.0f, tmax = std::numeric_limits<float>::infinity();
    const float o[3] = { ray.origin.x, ray.origin.y, ray.origin.z };
    const float d[3] = { ray.direction.x, ray.direction.y, ray.direction.z };
    const float lo[3] = { min.x, min.y, min.z }, hi[3] = { max.x, max.y, max.z };
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, the ray can hit only if it starts between them.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i])
                return false;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    return true;
}

} // namespace ovra::engine
