/*
 * Creates and edits polylines, wide lines, grids and simple shapes by id. An object is set up
 * first, then moved into the table for its kind, which owns it, and entered in the all-objects
 * table as well. Setters find it again through one of these tables and cast it to the type they
 * need. Grids and shapes turn their parameters into geometry in build(), so a setter that changes
 * one has to build again before it lets go of write access.
 */
#include "ovra/ovra_polyline.h"

#include "ovra/Library.h"
#include "ovra/engine/Polyline.h"
#include "ovra/engine/Shapes.h"

#include <algorithm>
#include <memory>

namespace ovra {

namespace {

using engine::Vec4;

// Tables store plain Object pointers, and the polylines table holds both polylines and wide lines.
// The cast gives null for an id that isn't a T, just as for an unknown one.
template <class T> T* find_in(ObjectTable<engine::Object>& table, int id)
{
    return dynamic_cast<T*>(table.find(id));
}

// Searches all objects instead of one table; the type alone decides whether the id is accepted.
template <class T> T* find_object(int id)
{
    return dynamic_cast<T*>(library().find_object(id));
}

// Appends a new object to its table and to the all-objects table; its id.
int adopt(ObjectTable<engine::Object>& table, std::unique_ptr<engine::Object> object)
{
    // Access is taken here, after the object is set up, and callers hold none of their own when
    // they come in. The id is read before it is released, while the object can't yet be killed.
    const auto access = write_access();
    engine::Object* added = table.append(std::move(object));
    library().add_object(added);
    return added->id();
}

template <class Shape, class... Args> int create_shape(ObjectTable<engine::Object>& table, Args... args)
{
    auto shape = std::make_unique<Shape>(args...);
    // Built before adopt, so other calls never find a shape without geometry and don't wait while
    // it is generated.
    shape->build();
    return adopt(table, std::move(shape));
}

// Caps the count at 2^20 = 1048576 so that the callers' cast to int can't overflow: 5000000000
// becomes 1048576, while 32 stays 32. Zero passes through unchanged.
unsigned long long segments_of(unsigned long long n)
{
    return std::min<unsigned long long>(n, 1u << 20);
}

} // namespace

int polyline_create(unsigned long long num_vertices)
{
    auto polyline = std::make_unique<engine::Polyline>();
    // The limit is tested on the full 64-bit value, before the cast and before init can allocate.
    // On failure the unique_ptr frees the polyline and no id is used up; 0 stands for failure.
    if (num_vertices > engine::Polyline::kMaxVertices || !polyline->init(static_cast<std::size_t>(num_vertices)))
        return 0;
    return adopt(library().polylines, std::move(polyline));
}

int polyline_wideline_create(unsigned long long max_points, float width)
{
    auto line = std::make_unique<engine::WideLine>();
    if (max_points > engine::WideLine::kMaxPoints || !line->init(static_cast<std::size_t>(max_points), width))
        return 0;
    // Wide lines share the table of the polylines, so polyline_kill and polyline_killall cover
    // them too.
    return adopt(library().polylines, std::move(line));
}

bool polyline_kill(int id)
{
    const auto access = write_access();
    return kill_in_table(library().polylines, id, true);
}

bool polyline_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().polylines, true);
    return true;
}

void polyline_set_vertex_position(int id, unsigned long long i, float x, float y, float z, float w)
{
    const auto access = write_access();
    if (auto* p = find_in<engine::Polyline>(library().polylines, id))
        p->set_vertex_position(
            static_cast<std::size_t>(std::min<unsigned long long>(i, p->num_vertices())), x, y, z, w);
}

void polyline_set_vertex_color(int id, unsigned long long i, float r, float g, float b, float a)
{
    const auto access = write_access();
    if (auto* p = find_in<engine::Polyline>(library().polylines, id))
        p->set_vertex_color(static_cast<std::size_t>(std::min<unsigned long long>(i, p->num_vertices())), r, g, b, a);
}

void polyline_set_vertex_draw_range(int id, int first, int count)
{
    const auto access = write_access();
    // Negative values become 0 first, since casting -1 to size_t would give an enormous number.
    // The two are clamped separately: first = -3 with count = 10 gives 0 and 10, not a shortened
    // range.
    if (auto* p = find_in<engine::Polyline>(library().polylines, id))
        p->set_draw_range(static_cast<std::size_t>(std::max(first, 0)), static_cast<std::size_t>(std::max(count, 0)));
}

void polyline_set_vertex_offsets(int id, int first, int count)
{
    polyline_set_vertex_draw_range(id, first, count);
}

void polyline_wideline_reset_points(int id)
{
    const auto access = write_access();
    if (auto* line = find_in<engine::WideLine>(library().polylines, id))
        line->reset_points();
}

// color and index are optional, position is not. A point without a color is white.
bool polyline_wideline_add_point(int id, float* position, float* color, int* index)
{
    const auto access = write_access();
    auto* line = find_in<engine::WideLine>(library().polylines, id);
    if (!line || !position)
        return false;
    static const float kWhite[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    const long long added = line->add_point(position, color ? color : kWhite);
    // A negative result means the line did not take the point. index is then left untouched, so
    // callers must look at the return value before using it.
    if (added < 0)
        return false;
    if (index)
        *index = static_cast<int>(added);
    return true;
}

bool polyline_wideline_set_line_width(int id, float width)
{
    const auto access = write_access();
    auto* line = find_in<engine::WideLine>(library().polylines, id);
    if (!line)
        return false;
    line->set_width(width);
    return true;
}

int grid_create()
{
    return adopt(library().grids, std::make_unique<engine::Grid>());
}

bool grid_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().grids, true);
    return true;
}

namespace {

// Runs one change on a grid and rebuilds it, both under the same write access, so nobody draws a
// grid whose settings and geometry disagree. An unknown id is ignored without notice, as the grid
// setters return nothing.
template <class Setter> void set_grid(int id, Setter setter)
{
    const auto access = write_access();
    if (auto* grid = find_in<engine::Grid>(library().grids, id)) {
        setter(*grid);
        // Must follow the setter, because the geometry is made from the new settings.
        grid->build();
    }
}

} // namespace

void grid_set_lines_color(int id, float r, float g, float b, float a)
{
    // Capturing by reference is fine here: set_grid runs the lambda before it returns and doesn't
    // store it.
    set_grid(id, [&](engine::Grid& grid) { grid.set_lines_color({ r, g, b, a }); });
}

void grid_set_main_lines_color(int id, float r, float g, float b, float a)
{
    set_grid(id, [&](engine::Grid& grid) { grid.set_main_lines_color({ r, g, b, a }); });
}

void grid_set_main_x_axis_color(int id, float r, float g, float b, float a)
{
    set_grid(id, [&](engine::Grid& grid) { grid.set_x_axis_color({ r, g, b, a }); });
}

void grid_set_main_z_axis_color(int id, float r, float g, float b, float a)
{
    set_grid(id, [&](engine::Grid& grid) { grid.set_z_axis_color({ r, g, b, a }); });
}

void grid_set_render_params(int id, int size_x, int size_z, int subdiv_x, int subdiv_z, bool option1, bool option2)
{
    set_grid(id, [&](engine::Grid& grid) {
        // All six values go in with one call and so cost a single rebuild. Sizes become floats,
        // subdivisions stay whole numbers.
        grid.set_params(static_cast<float>(size_x), static_cast<float>(size_z), subdiv_x, subdiv_z, option1, option2);
    });
}

int bone_create(float p1, unsigned long long p2, float p3, float p4, float p5, float p6, float p7)
{
    // The segment count is capped before it is narrowed to int; the last four floats travel
    // together as one Vec4.
    return create_shape<engine::Bone>(
        library().bones, p1, static_cast<int>(segments_of(p2)), p3, Vec4 { p4, p5, p6, p7 });
}

bool bone_update_length(int id, float length)
{
    const auto access = write_access();
    auto* bone = find_object<engine::Bone>(id);
    if (!bone)
        return false;
    // The new length shows only once build() has remade the geometry, so the two calls belong
    // together and in this order.
    bone->set_length(length);
    bone->build();
    return true;
}

bool bone_killall()
{
    const auto access = write_access();
    // Empties the bones table only; the other kinds of shape have tables and killall calls of
    // their own.
    kill_all_in_table(library().bones, true);
    return true;
}

int circle_create(float p1, unsigned long long p2, float p3, float p4, float p5, float p6)
{
    return create_shape<engine::Circle>(
        library().circles, p1, static_cast<int>(segments_of(p2)), Vec4 { p3, p4, p5, p6 });
}

bool circle_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().circles, true);
    return true;
}

int sphere_create(float radius, unsigned long long segments, float r, float g, float b, float a)
{
    return create_shape<engine::Sphere>(
        library().spheres, radius, static_cast<int>(segments_of(segments)), Vec4 { r, g, b, a });
}

bool sphere_enable_rgb_mode(int id, bool on)
{
    const auto access = write_access();
    auto* sphere = find_object<engine::Sphere>(id);
    if (!sphere)
        return false;
    // The mode is set before the rebuild so that the new geometry is made with it.
    sphere->set_rgb_mode(on);
    sphere->build();
    return true;
}

bool sphere_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().spheres, true);
    return true;
}

int pyramid_create(float s1, float s2, float s3, float r, float g, float b, float a)
{
    return create_shape<engine::Pyramid>(library().pyramids, s1, s2, s3, Vec4 { r, g, b, a });
}

bool pyramid_update_length(int id, float length)
{
    const auto access = write_access();
    // Found among all objects, so the cast is what keeps a bone's or sphere's id from being
    // treated as a pyramid.
    auto* pyramid = find_object<engine::Pyramid>(id);
    if (!pyramid)
        return false;
    pyramid->set_length(length);
    pyramid->build();
    return true;
}

bool pyramid_killall()
{
    const auto access = write_access();
    kill_all_in_table(library().pyramids, true);
    return true;
}

} // namespace ovra
