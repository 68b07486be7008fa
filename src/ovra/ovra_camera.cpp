/*
 * Implements the camera calls of the flat API as thin wrappers around engine cameras kept in the
 * library's table. A call takes the library lock, turns the id into a pointer, checks its
 * arguments and forwards plain floats as engine vectors, quaternions or matrices. Changes to a
 * camera or to the table take the write lock, while getters, the sphere check and binding share
 * the read lock. Pointers from the table are used only while that lock is held, since another
 * thread could kill the camera afterwards.
 */
#include "ovra/ovra.h"

#include "ovra/Library.h"

#include <cstring>

namespace ovra {

namespace {

using engine::Camera;

// Takes no lock, so the caller must already hold one and keep it for as long as it uses the
// pointer. Callers treat null as an unknown id.
Camera* find_camera(int id)
{
    return library().cameras.find(id);
}

float aspect_of(int width, int height)
{
    // A zero or negative height gives 1 instead of a division by zero; 1920 by 1080 gives about
    // 1.78.
    return height <= 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
}

// Reads exactly three floats and adds w = 1, which marks a point that translations move.
engine::Vec4 position_of(const float* p)
{
    return { p[0], p[1], p[2], 1.0f };
}

void copy4(engine::Vec4 v, float* out)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

// Creates the shared visualizer on first use, so the caller needs the write lock. init runs on
// every call but builds only once, and its result can be dropped because drawing checks the link
// state itself.
engine::TripodVisualizer* camera_tripod(engine::Renderer& renderer)
{
    Library& L = library();
    if (!L.cameraTripod)
        L.cameraTripod = std::make_unique<engine::TripodVisualizer>();
    L.cameraTripod->init(renderer);
    return L.cameraTripod.get();
}

} // namespace

int camera_create_perspective(float fov, int width, int height, float znear, float zfar, float* position, float* lookat)
{
    // The camera is set up before the lock is taken: other threads see it only when complete, and
    // the lock covers just the append.
    auto camera = std::make_unique<Camera>();
    camera->set_viewport({ 0, 0, width, height });
    camera->set_perspective(fov, aspect_of(width, height), znear, zfar);
    if (position)
        camera->set_position(position_of(position));
    // Only three floats are read here and w becomes 1, unlike camera_set_view_params, which takes
    // w from the caller.
    if (lookat)
        camera->set_lookat(position_of(lookat));
    const auto access = write_access();
    return library().cameras.append(std::move(camera))->id();
}

int camera_create_ortho(float left, float right, float bottom, float top, float znear, float zfar)
{
    auto camera = std::make_unique<Camera>();
    // The viewport takes its size from the box, cut to whole pixels: left -400 and right 400.5
    // give a width of 800. A box of -1 to 1 gives only 2 pixels, so such a camera needs
    // camera_set_viewport.
    camera->set_viewport({ 0, 0, static_cast<int>(right - left), static_cast<int>(top - bottom) });
    camera->set_ortho(left, right, bottom, top, znear, zfar);
    const auto access = write_access();
    return library().cameras.append(std::move(camera))->id();
}

bool camera_kill(int id)
{
    const auto access = write_access();
    return kill_in_table(library().cameras, id, false);
}

bool camera_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().cameras, false);
    return false;
}

bool camera_set_view_params(int id, float* position, float* lookat)
{
    const auto access = write_access();
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    // Either pointer may be null, which leaves that part of the camera alone; the call still
    // succeeds.
    if (position)
        camera->set_position(position_of(position));
    if (lookat)
        camera->set_lookat({ lookat[0], lookat[1], lookat[2], lookat[3] });
    return true;
}

bool camera_bind(int id)
{
    // The table does not change, so the read lock lets camera getters on other threads overlap the
    // bind.
    const auto access = read_access();
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    // Without a started renderer nothing is bound, yet the result is true: it tells only whether
    // the id exists.
    if (engine::Renderer* r = library().started_renderer())
        r->bind_camera(*camera, { true, false, true, true, false });
    return true;
}

bool camera_update_perspective_projection(int id, float fov, int width, int height, float znear, float zfar)
{
    const auto access = write_access();
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    // The size serves only for the aspect ratio; this call sets no viewport, so a resize also
    // needs camera_set_viewport.
    camera->set_perspective(fov, aspect_of(width, height), znear, zfar);
    return true;
}

bool camera_update_ortho_projection(int id, float left, float right, float bottom, float top, float znear, float zfar)
{
    const auto access = write_access();
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    camera->set_ortho(left, right, bottom, top, znear, zfar);
    return true;
}

bool camera_set_viewport(int id, int x, int y, int width, int height)
{
    const auto access = write_access();
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    camera->set_viewport({ x, y, width, height });
    return true;
}

bool camera_get_view_matrix(int id, float* out)
{
    const auto access = read_access();
    if (!out)
        return false;
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    // Copies the 16 floats as stored, since the API and the engine share one memory layout.
    std::memcpy(out, camera->view_matrix().m, 16 * sizeof(float));
    return true;
}

bool camera_get_projection_matrix(int id, float* out)
{
    const auto access = read_access();
    if (!out)
        return false;
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    std::memcpy(out, camera->projection_matrix().m, 16 * sizeof(float));
    return true;
}

bool camera_get_position(int id, float* out)
{
    const auto access = read_access();
    if (!out)
        return false;
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    copy4(camera->position(), out);
    return true;
}

bool camera_get_view(int id, float* out)
{
    const auto access = read_access();
    if (!out)
        return false;
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    copy4(camera->view_direction(), out);
    return true;
}

bool camera_set_orientation(int id, float* quat)
{
    const auto access = write_access();
    if (!quat)
        return false;
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    // The four values go on in x, y, z, w order without being normalised here.
    camera->set_orientation({ quat[0], quat[1], quat[2], quat[3] });
    return true;
}

bool camera_get_orientation(int id, float* out)
{
    const auto access = read_access();
    if (!out)
        return false;
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    const engine::Quat q = camera->orientation();
    out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
    return true;
}

void camera_render_tripod(int id, int x, int y, int width, int height)
{
    // The write lock is needed because the first call may create the library's shared tripod.
    const auto access = write_access();
    Camera* camera = find_camera(id);
    engine::Renderer* r = library().started_renderer();
    if (!camera || !r)
        return;
    camera_tripod(*r)->render_camera(*r, *camera, x, y, width, height);
}

void camera_update_frustum(int id, float* m1, float* m2)
{
    const auto access = write_access();
    Camera* camera = find_camera(id);
    if (!camera || !m1 || !m2)
        return;
    // The API's matrices apply left to right (row vectors): clip = m1 then m2.
    camera->update_frustum(engine::Mat4::from(m2) * engine::Mat4::from(m1));
}

bool camera_frustum_check_sphere(int id, float radius, float* centre)
{
    const auto access = read_access();
    if (!centre)
        return false;
    Camera* camera = find_camera(id);
    if (!camera)
        return false;
    // Tests against the planes the camera holds and recomputes none here, so camera_update_frustum
    // should follow a camera move before this check.
    return camera->sphere_in_frustum({ centre[0], centre[1], centre[2] }, radius);
}

} // namespace ovra
