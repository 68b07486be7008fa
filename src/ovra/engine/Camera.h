#pragma once

#include "ovra/engine/Math.h"
#include "ovra/engine/Node.h"
#include "ovra/engine/Object.h"

namespace ovra::engine {

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

// A perspective or orthographic camera: viewport, projection, position, look-at
// point, up vector and orientation, with the view and projection matrices kept
// current after every change. The orientation rotates camera axes into the world
// (the camera looks along its -Z); setting the look-at point recomputes it, and
// setting it moves the look-at point along the new forward axis at the same
// distance.
class Camera : public Node {
public:
    Camera();

    void set_viewport(const Viewport& v) { m_Viewport = v; }
    const Viewport& viewport() const { return m_Viewport; }

    void set_perspective(float fovDegrees, float aspect, float znear, float zfar);
    void set_ortho(float left, float right, float bottom, float top, float znear, float zfar);
    bool is_ortho() const { return m_Ortho; }

    void set_position(Vec4 p);
    void set_lookat(Vec4 p);
    void set_up(Vec4 up);
    void set_orientation(Quat q);

    Vec4 position() const { return m_Position; }
    Vec4 lookat() const { return m_LookAt; }
    Quat orientation() const { return m_Orientation; }
    // Unit vector from the position towards the look-at point, w = 0.
    Vec4 view_direction() const;
    const Mat4& view_matrix() const { return m_View; }
    const Mat4& projection_matrix() const { return m_Projection; }

    // Frustum planes (a, b, c, d with inside where a x + b y + c z + d >= 0) of a
    // clip matrix.
    void update_frustum(const Mat4& clip);
    bool sphere_in_frustum(Vec3 centre, float radius) const;

    // World-space ray through pixel (x, y) of the viewport: x to the right, y down
    // from the viewport's top-left corner. Direction has unit length.
    Ray ray_through_pixel(float x, float y) const;

private:
    void update_view_from_lookat();
    void update_view_from_orientation();

    Viewport m_Viewport;
    bool m_Ortho = false;
    Vec4 m_Position { 0, 0, 0, 1 };
    Vec4 m_LookAt { 0, 0, -1, 1 };
    Vec4 m_Up { 0, 1, 0, 0 };
    Quat m_Orientation;
    Mat4 m_View, m_Projection;
    Vec4 m_Frustum[6];
    bool m_HasFrustum = false;
};

// Ray tests in world space.
bool ray_sphere(const Ray& ray, Vec3 centre, float radius);
bool ray_aabb(const Ray& ray, Vec3 min, Vec3 max);

} // namespace ovra::engine
