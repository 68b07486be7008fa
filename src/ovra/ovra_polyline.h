#pragma once

// Polylines, wide lines, the grid and the line shapes. Each is an object of the
// all-objects table, placed and drawn with the object functions of ovra.h.

#include "ovra/ovra_export.h"

namespace ovra {

// A line strip of num_vertices white vertices; 0 for no vertices or more than
// 2^24.
OVRA_API int polyline_create(unsigned long long num_vertices);
// A line of width pixels that grows point by point up to max_points (at most
// 2^24); 0 otherwise. It is drawn as screen-facing quads whose corners reach the
// bound program already projected: while it draws, the automatic view and
// projection matrices are identities, so a program for it should only use
// tvk3d_ModelViewProjectionMatrix and tvk3d_Color.
OVRA_API int polyline_wideline_create(unsigned long long max_points, float width);
OVRA_API bool polyline_kill(int id);
OVRA_API bool polyline_killall();
// Vertex setters of line strips; an index past the vertex count is ignored.
OVRA_API void polyline_set_vertex_position(int id, unsigned long long i, float x, float y, float z, float w);
OVRA_API void polyline_set_vertex_color(int id, unsigned long long i, float r, float g, float b, float a);
// Vertices drawn: count from first (negative values count as 0).
OVRA_API void polyline_set_vertex_draw_range(int id, int first, int count);
OVRA_API void polyline_set_vertex_offsets(int id, int first, int count);
OVRA_API void polyline_wideline_reset_points(int id);
// position: 4 floats; color: 4 floats, or null for white. The new point's index
// (0 for the first point after a reset) goes to index when non-null. False for
// an id that is not a wide line, a null position, or a full line.
OVRA_API bool polyline_wideline_add_point(int id, float* position, float* color, int* index);
OVRA_API bool polyline_wideline_set_line_width(int id, float width);

// Grid in the XZ plane: 10 × 10 with 10 × 10 subdivisions until set.
OVRA_API int grid_create();
OVRA_API bool grid_killall();
OVRA_API void grid_set_lines_color(int id, float r, float g, float b, float a);
OVRA_API void grid_set_main_lines_color(int id, float r, float g, float b, float a);
OVRA_API void grid_set_main_x_axis_color(int id, float r, float g, float b, float a);
OVRA_API void grid_set_main_z_axis_color(int id, float r, float g, float b, float a);
// option1: main lines every tenth line and on the border; option2: the lines
// through the origin in the axis colours.
OVRA_API void grid_set_render_params(
    int id, int size_x, int size_z, int subdiv_x, int subdiv_z, bool option1, bool option2);

// Bone along +Y: p1 length, p2 segments of its ring, p3 ring radius, p4 to p7
// colour.
OVRA_API int bone_create(float p1, unsigned long long p2, float p3, float p4, float p5, float p6, float p7);
// False for an id that is not a bone.
OVRA_API bool bone_update_length(int id, float length);
OVRA_API bool bone_killall();
// Circle in the XZ plane: p1 radius, p2 segments, p3 to p6 colour.
OVRA_API int circle_create(float p1, unsigned long long p2, float p3, float p4, float p5, float p6);
OVRA_API bool circle_killall();
// Wire sphere of three great circles.
OVRA_API int sphere_create(float radius, unsigned long long segments, float r, float g, float b, float a);
// RGB mode: each circle in the colour of its axis. False for an id that is not a sphere.
OVRA_API bool sphere_enable_rgb_mode(int id, bool on);
OVRA_API bool sphere_killall();
// Pyramid: an s1 × s2 base in the XZ plane, apex at s3 along +Y.
OVRA_API int pyramid_create(float s1, float s2, float s3, float r, float g, float b, float a);
// False for an id that is not a pyramid.
OVRA_API bool pyramid_update_length(int id, float length);
OVRA_API bool pyramid_killall();

} // namespace ovra
