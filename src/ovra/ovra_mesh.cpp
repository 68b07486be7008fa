/*
 * Creates meshes and edits, draws and destroys them by id, together with the calls that work on
 * any kind of object, such as transforms, bounds and children. A new mesh is built first, then
 * owned by the mesh table and also entered in the all-objects table, where later calls find it.
 * Edits write straight into the mesh's arrays and then mark them changed. Vertex streams hold four
 * floats per vertex, whatever number of components the caller passes. Calls that alter an object
 * or a table take write access and hold it until they return.
 */
#include "ovra/ovra.h"

#include "ovra/Library.h"
#include "ovra/engine/MeshShapes.h"

#include <algorithm>
#include <cstring>

namespace ovra {

namespace {

using engine::Mesh;
using engine::Object;

// The mesh is built before the lock is taken, so that casts wait only for the
// tables to grow.
int add_mesh(std::unique_ptr<Mesh> mesh)
{
    // The id is read while write access is still held, so no other call can kill the mesh between
    // its insertion and the return.
    const auto access = write_access();
    Library& L = library();
    Mesh* added = L.meshes.append(std::move(mesh));
    L.add_object(added);
    return added->id();
}

// Common path of the plain mesh_create calls. The streams are allocated here but filled later
// through the setters.
int create_empty(std::size_t numVertices, std::size_t numFaces, bool dynamic, std::size_t numUserAttribs)
{
    auto mesh = std::make_unique<Mesh>();
    mesh->set_dynamic(dynamic);
    mesh->allocate(numVertices, numUserAttribs);
    mesh->allocate_faces(numFaces);
    return add_mesh(std::move(mesh));
}

// Setters look the id up among all objects; ids of objects that are not meshes
// are refused rather than misread.
Mesh* find_mesh(int id)
{
    // The cast gives null both for an unknown id and for an object of another kind, so callers
    // need a single test. Quads pass, since MeshQuad is a Mesh.
    return dynamic_cast<Mesh*>(library().find_object(id));
}

// stream picks which of the mesh's arrays to write, so one bounds check serves all the
// single-vertex setters. positions tells the mesh whether its shape moved or only other attributes
// did.
bool set_vertex4(int id, unsigned long long i, float* (Mesh::*stream)(), engine::Vec4 v, bool positions)
{
    const auto access = write_access();
    Mesh* mesh = find_mesh(id);
    if (!mesh || i >= mesh->num_vertices())
        return false;
    // Four floats per vertex: in a mesh of 8 vertices, i = 7 starts at float 28 and fills 28 to
    // 31, the last of 32. i = 8 was refused above.
    float* p = (mesh->*stream)() + i * 4;
    p[0] = v.x, p[1] = v.y, p[2] = v.z, p[3] = v.w;
    mesh->mark_vertices_changed(positions);
    return true;
}

// Creates the one shared tripod on first use. As this may write to the library, callers must hold
// write access.
engine::TripodVisualizer& object_tripod()
{
    Library& L = library();
    if (!L.objectTripod)
        L.objectTripod = std::make_unique<engine::TripodVisualizer>();
    return *L.objectTripod;
}

} // namespace

int mesh_create(unsigned long long num_vertices, unsigned long long num_faces)
{
    return create_empty(num_vertices, num_faces, false, 0);
}

int mesh_create_v2(unsigned long long num_vertices, unsigned long long num_faces, unsigned long long num_user_attribs)
{
    return create_empty(num_vertices, num_faces, false, num_user_attribs);
}

int mesh_create_v3(
    unsigned long long num_vertices, unsigned long long num_faces, bool flag, unsigned long long num_user_attribs)
{
    return create_empty(num_vertices, num_faces, flag, num_user_attribs);
}

int mesh_create_box(float width, float height, float depth, int segments_x, int segments_y, int segments_z)
{
    return add_mesh(engine::make_box(width, height, depth, segments_x, segments_y, segments_z));
}

int mesh_create_sphere(float radius, float subdiv_a, float subdiv_b)
{
    // The casts drop the fraction, so 15.9 subdivisions become 15.
    return add_mesh(engine::make_sphere(radius, static_cast<int>(subdiv_a), static_cast<int>(subdiv_b)));
}

// The last parameter is unnamed and has no effect on the plane.
int mesh_create_plane(float width, float depth, int subdiv_x, int subdiv_z, float p1, float p2, float)
{
    return add_mesh(engine::make_plane(width, depth, subdiv_x, subdiv_z, p1, p2));
}

int mesh_create_torus(float p1, float p2, float p3)
{
    return add_mesh(engine::make_torus(p1, p2, static_cast<int>(p3)));
}

// The four trailing floats are accepted and ignored; both segment counts lose their fraction.
int mesh_create_pqtorus(int p, int q, float radius, float tube_radius, float height_scale, float segments,
    float tube_segments, float, float, float, float)
{
    return add_mesh(engine::make_pqtorus(
        p, q, radius, tube_radius, height_scale, static_cast<int>(segments), static_cast<int>(tube_segments)));
}

int mesh_create_quad(float width, float height)
{
    return add_mesh(std::make_unique<engine::MeshQuad>(width, height));
}

bool mesh_quad_update_size(int id, float width, float height)
{
    const auto access = write_access();
    // Casts to MeshQuad itself, because find_mesh would also let through meshes that have no width
    // and height to set.
    auto* quad = dynamic_cast<engine::MeshQuad*>(library().find_object(id));
    if (!quad)
        return false;
    quad->set_size(width, height);
    return true;
}

bool mesh_set_vertex_attrib_name_and_location(int id, unsigned long long index, const char* name, int location)
{
    const auto access = write_access();
    Mesh* mesh = find_mesh(id);
    if (!mesh)
        return false;
    return mesh->set_user_attrib(static_cast<std::size_t>(index), name ? name : "", location);
}

// Replaces whole streams at once. A null pointer leaves its stream as it was, so a caller can
// update the normals alone. Each array given must hold four floats for every vertex of the mesh.
bool mesh_update_vertex_attrib_buffers(int id, float* positions, float* normals, float* colors, float* uvs)
{
    const auto access = write_access();
    Mesh* mesh = find_mesh(id);
    if (!mesh)
        return false;
    // For 8 vertices this is 32 floats, or 128 bytes per stream.
    const std::size_t floats = mesh->num_vertices() * 4;
    const struct {
        const float* from;
        float* to;
    } copies[4] = { { positions, mesh->positions() }, { normals, mesh->normals() }, { colors, mesh->colors() },
        { uvs, mesh->uvs() } };
    bool changed = false;
    for (const auto& c : copies)
        if (c.from && floats > 0) {
            std::memcpy(c.to, c.from, floats * sizeof(float));
            changed = true;
        }
    // Marked once after all the copies, and not at all when nothing was copied. The call still
    // returns true then, since the mesh was found.
    if (changed)
        mesh->mark_vertices_changed(positions != nullptr);
    return true;
}

bool mesh_set_vertices_attribs(int id, float* positions, float* normals, float* colors, float* uvs)
{
    return mesh_update_vertex_attrib_buffers(id, positions, normals, colors, uvs);
}

bool mesh_update_user_vertex_attrib_buffer(int id, unsigned long long index, float* values)
{
    const auto access = write_access();
    if (!values)
        return false;
    Mesh* mesh = find_mesh(id);
    if (!mesh)
        return false;
    float* to = mesh->user(static_cast<std::size_t>(index));
    if (!to)
        return false; // no such user attribute: nothing to write into
    // User attributes have the same layout as the built-in streams, so values must cover four
    // floats per vertex even if fewer are used.
    std::memcpy(to, values, mesh->num_vertices() * 4 * sizeof(float));
    mesh->mark_vertices_changed(false);
    return true;
}

bool mesh_render_instances(
    int id, const float* transforms, const float* values, unsigned long long count, int values_per_instance)
{
    const auto access = write_access();
    Mesh* mesh = find_mesh(id);
    engine::Renderer* r = library().started_renderer();
    if (!mesh || !r)
        return false;
    // Needs both the mesh and a started renderer; past that point the result is the mesh's own.
    return mesh->draw_instances(*r, transforms, values, static_cast<std::size_t>(count), values_per_instance);
}

bool mesh_set_faces_indices(int id, unsigned int* indices)
{
    const auto access = write_access();
    if (!indices)
        return false;
    Mesh* mesh = find_mesh(id);
    if (!mesh || !mesh->has_faces())
        return false;
    // Three indices per triangle: a mesh of 2 faces reads 6 values from the caller's array.
    const std::size_t count = mesh->num_faces() * 3;
    // An index past the vertices would make the GPU read outside the mesh.
    const std::size_t vertices = mesh->num_vertices();
    // The whole list is checked before any of it is copied, so a refused list leaves the old faces
    // intact. With 4 vertices, index 3 passes and 4 refuses the list.
    if (std::any_of(indices, indices + count, [vertices](unsigned int i) { return i >= vertices; }))
        return false;
    std::copy(indices, indices + count, mesh->indices());
    mesh->mark_indices_changed();
    return true;
}

bool mesh_set_vertex_position(int id, unsigned long long i, float x, float y, float z)
{
    // w is 1 so that the translation in a 4x4 matrix applies to the point.
    return set_vertex4(id, i, &Mesh::positions, { x, y, z, 1.0f }, true);
}

bool mesh_set_vertices_position(int id, float* positions, unsigned long long count)
{
    const auto access = write_access();
    if (!positions)
        return false;
    Mesh* mesh = find_mesh(id);
    // count may be smaller than the mesh, in which case the vertices after it keep their
    // positions. It is compared at full width, before the cast below can narrow it.
    if (!mesh || count > mesh->num_vertices())
        return false;
    if (count > 0) {
        // The source is packed four floats per vertex, not three: count = 2 copies 8 floats, 32
        // bytes.
        std::memcpy(mesh->positions(), positions, static_cast<std::size_t>(count) * 4 * sizeof(float));
        mesh->mark_vertices_changed(true);
    }
    return true;
}

bool mesh_set_vertex_normal(int id, unsigned long long i, float x, float y, float z)
{
    // w is 0 because a normal is a direction, which translation must not shift.
    return set_vertex4(id, i, &Mesh::normals, { x, y, z, 0.0f }, false);
}

bool mesh_set_vertex_color(int id, unsigned long long i, float r, float g, float b, float a)
{
    return set_vertex4(id, i, &Mesh::colors, { r, g, b, a }, false);
}

bool mesh_set_vertex_uv0(int id, unsigned long long i, float u, float v)
{
    // A texture coordinate fills a whole four-float slot, so the two floats after u and v are
    // overwritten with zero.
    return set_vertex4(id, i, &Mesh::uvs, { u, v, 0.0f, 0.0f }, false);
}

bool mesh_kill(int id)
{
    const auto access = write_access();
    // Looks only in the mesh table, unlike the setters, which search all objects. The last
    // argument is true for tables whose entries were also given to add_object, and false for GPU
    // programs, which weren't.
    return kill_in_table(library().meshes, id, true);
}

bool mesh_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().meshes, true);
    return true;
}

bool object_render(int id)
{
    const auto access = read_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    // Without a started renderer nothing is drawn, yet the result is true: it tells only whether
    // the object exists.
    if (engine::Renderer* r = library().started_renderer())
        object->render(*r);
    return true;
}

bool object_set_position(int id, float x, float y, float z)
{
    const auto access = write_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    object->set_position({ x, y, z });
    return true;
}

bool object_set_orientation_euler_xyz(int id, float x, float y, float z)
{
    const auto access = write_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    object->set_euler_xyz({ x, y, z });
    return true;
}

bool object_set_scale(int id, float x, float y, float z)
{
    const auto access = write_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    object->set_scale({ x, y, z });
    return true;
}

bool object_set_transform(int id, float* matrix)
{
    const auto access = write_access();
    Object* object = library().find_object(id);
    if (!object || !matrix)
        return false;
    object->set_transform(engine::Mat4::from(matrix));
    return true;
}

bool object_set_transform_order_srt(int id)
{
    const auto access = write_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    object->set_transform_order(0);
    return true;
}

bool object_set_transform_order_str(int id)
{
    return object_set_transform_order_srt(id);
}

unsigned long long object_get_num_children(int id)
{
    const auto access = read_access();
    Object* object = library().find_object(id);
    return object ? object->num_children() : 0;
}

int object_get_child(int id, unsigned long long i)
{
    // Write access, although this is a getter, because the child is entered in the all-objects
    // table below.
    const auto access = write_access();
    Object* object = library().find_object(id);
    if (!object)
        return 0;
    Object* child = object->child(static_cast<std::size_t>(i));
    if (!child)
        return 0;
    // Registering the child is what lets the caller use the returned id with the other object
    // calls. Ownership does not move here.
    library().add_object(child);
    return child->id();
}

bool object_update_bounding_volume(int id, bool flag, float* matrix)
{
    const auto access = write_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    if (matrix) {
        const engine::Mat4 parent = engine::Mat4::from(matrix);
        // parent lives on this stack frame, so the object must not keep its address after the
        // call. A null matrix means no parent transform at all.
        object->update_bounding_volume(flag, &parent);
    } else {
        object->update_bounding_volume(flag, nullptr);
    }
    return true;
}

bool object_get_bounding_box(int id, bool local, float* centre, float* size)
{
    const auto access = read_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    // Either output may be null and is then skipped. The size is taken from the bounding box, the
    // centre from the bounding sphere.
    if (size) {
        const engine::Vec3 s = object->bounding_box(local).size();
        size[0] = s.x, size[1] = s.y, size[2] = s.z;
    }
    if (centre) {
        const engine::Vec3 c = object->bounding_sphere(local).centre;
        centre[0] = c.x, centre[1] = c.y, centre[2] = c.z;
    }
    return true;
}

bool object_get_bounding_sphere(int id, bool local, float* radius, float* centre)
{
    const auto access = read_access();
    Object* object = library().find_object(id);
    if (!object)
        return false;
    // s may refer to data inside the object, so the values are copied out while read access is
    // still held.
    const engine::BoundingSphere& s = object->bounding_sphere(local);
    if (centre)
        centre[0] = s.centre.x, centre[1] = s.centre.y, centre[2] = s.centre.z;
    if (radius)
        *radius = s.radius;
    return true;
}

void tripod_render_object(int id)
{
    // Write access is needed even to draw, since object_tripod may create the tripod.
    const auto access = write_access();
    engine::TripodVisualizer& tripod = object_tripod();
    Object* object = library().find_object(id);
    engine::Renderer* r = library().started_renderer();
    if (!object || !r)
        return;
    // The tripod gets the renderer through init before it draws, as it can be created at a time
    // when no renderer has started.
    tripod.init(*r);
    tripod.render_object(*r, *object);
}

void tripod_set_axis_length(float length)
{
    const auto access = write_access();
    // The length belongs to the shared tripod and so applies to whichever object it is drawn for.
    // Setting it before the first draw works, as the tripod is created here if need be.
    object_tripod().set_axis_length(length);
}

} // namespace ovra
