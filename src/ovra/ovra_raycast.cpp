/*
 * Picks what lies under a pixel: the camera is looked up in the library's table and turns the
 * pixel into a ray, which is tested against a sphere, a box or an object under a read lock. False
 * covers a miss as well as a null array or an unknown id, so callers cannot tell these apart.
 */
#include "ovra/ovra.h"

#include "ovra/Library.h"

namespace ovra {

namespace {

// Reads three floats unchecked, so callers must reject null first.
engine::Vec3 vec3_of(const float* p)
{
    return { p[0], p[1], p[2] };
}

} // namespace

bool raycast_check_sphere_collision(int x, int y, int camera, float radius, float* centre)
{
    const auto access = read_access();
    if (!centre)
        return false;
    const engine::Camera* cam = library().cameras.find(camera);
    if (!cam)
        return false;
    const engine::Ray ray = cam->ray_through_pixel(static_cast<float>(x), static_cast<float>(y));
    return engine::ray_sphere(ray, vec3_of(centre), radius);
}

bool raycast_check_aabb_collision(int x, int y, int camera, float* corner_a, float* corner_b)
{
    const auto access = read_access();
    if (!corner_a || !corner_b)
        return false;
    const engine::Camera* cam = library().cameras.find(camera);
    if (!cam)
        return false;
    const engine::Ray ray = cam->ray_through_pixel(static_cast<float>(x), static_cast<float>(y));
    return engine::ray_aabb(ray, vec3_of(corner_a), vec3_of(corner_b));
}

bool raycast_check_mesh_collision(int x, int y, int camera, int object, bool flag, float* hit, unsigned long long* face)
{
    const auto access = read_access();
    const engine::Camera* cam = library().cameras.find(camera);
    if (!cam)
        return false;
    const engine::Object* target = library().find_object(object);
    if (!target)
        return false;
    const engine::Ray ray = cam->ray_through_pixel(static_cast<float>(x), static_cast<float>(y));
    engine::RayHit record;
    if (!target->intersect(ray, flag, record))
        return false;
    // Reached only on a hit: after false, the caller's hit and face keep their old values. Either
    // may be null.
    if (hit)
        hit[0] = record.point.x, hit[1] = record.point.y, hit[2] = record.point.z;
    if (face)
        *face = record.face;
    return true;
}

} // namespace ovra
