#pragma once

// The flat API of the ovra rendering library. Every engine object is named by a
// positive int id; 0 means failure. Only plain values cross this API: ids, bools,
// numbers, and arrays and strings that the caller owns. Matrices are 16 floats,
// the memory layout of a row-major, row-vector matrix with the translation in
// elements 12 to 14 (the same bytes as a column-major OpenGL matrix).
//
// Every call but the version functions, initialize and initialize_v2 needs an
// initialised library, and every drawing call a current OpenGL context. Calls that
// touch GL (drawing, binding, render states, and creating or releasing what has
// GPU storage) come from the one thread where that context is current. The
// others (ray casts, lookups, getters, transforms and bounds) may come from any
// thread: one reader-writer lock guards the object tables and their objects, so
// they may overlap the creation, changes, kills and drawing of objects on the
// render thread. The log's trace callback may run inside a call, under that lock:
// it must not call the library.
//
// This header holds the core, cameras, GPU programs, meshes and objects, and ray
// casts. The families of textures, render targets, lines and shapes, and text
// declare their functions in their own headers of this folder, included below.

#include "ovra/ovra_export.h"

namespace ovra {

// Trace callback of the library log: receives each line written to the log.
using trace_callback = void (*)(const char* line, void* user);

// ---- Version ----------------------------------------------------------------
OVRA_API int version_get_major();
OVRA_API int version_get_minor();
OVRA_API int version_get_patch();
OVRA_API int version_get_build();
// "0.8.1.1", written into a static buffer of the library on each call.
OVRA_API const char* version_get_str();

// ---- Start and stop ---------------------------------------------------------
OVRA_API bool initialize(const char* log_path);
// Starts the library; a second call returns true and does nothing. log_path null
// or empty: no log. Needs no GL context.
OVRA_API bool initialize_v2(const char* log_path, trace_callback callback, void* user);
// Always true. The objects of the tables are released only when the library made
// the render window itself, which it never does on this platform: the host owns
// the GL context and releases its objects with the kill functions.
OVRA_API bool terminate();

// ---- Engine plug-ins ---------------------------------------------------------
// Loads a plug-in shared object (see engine/PluginAbi.h). True when it is the
// first image codec ("FreeImage") or the first text plug-in ("FreeTypeGL"), which
// the library then holds; false otherwise (a loaded plug-in of another kind stays
// loaded without a handle). A path ending in ".dll" that cannot be opened is
// retried with ".so" in its place.
OVRA_API bool load_plugin(const char* path, bool flag);
OVRA_API bool unload_all_plugins();
// Folders searched for a relative plug-in path, after the current folder.
OVRA_API bool plugin_add_search_path(const char* dir);
OVRA_API bool plugin_clear_search_path();

namespace utils {
OVRA_API int get_platform();
OVRA_API bool is_x64();
OVRA_API const char* get_platform_name();
// Folder of the running program, with no trailing slash.
OVRA_API const char* get_app_directory();
// Writes the current framebuffer to an image file through the image codec; false
// for a null path or without the codec.
OVRA_API bool do_screenshot(const char* path, bool flag);
OVRA_API bool qt_push_render_states();
// Binds texture 0 on unit 0 and makes program 0 current.
OVRA_API bool qt_pop_render_states();
} // namespace utils

// ---- Render window ------------------------------------------------------------
// No native window is made on this platform: with a native window the call fails;
// without one it starts the renderer on the GL context current on the calling
// thread. False when not initialised or when no context is current.
OVRA_API bool render_window_init(void* reserved, void* native_window, int width, int height, const char* mode,
    bool flag, int gl_major, int gl_minor, bool core_profile);
OVRA_API bool render_window_init_v2(void* reserved, void* native_window, int width, int height, const char* mode,
    bool flag, int gl_major, int gl_minor, bool core_profile, bool debug_context);
OVRA_API bool render_window_cleanup();
OVRA_API void render_window_display_framebuffer();
OVRA_API void render_window_vsync(bool on);
OVRA_API bool render_window_bind(bool bind);
OVRA_API bool render_window_push_gl_context();
OVRA_API bool render_window_pop_gl_context();

// ---- Renderer state and capabilities ----------------------------------------------
// "GL_RENDERER", "GL_VENDOR", "GL_VERSION" or "GL_EXTENSIONS"; null otherwise.
OVRA_API const char* renderer_get_info(const char* name);
OVRA_API bool renderer_get_num_capabilities(unsigned long long* count);
// Copies at most 127 characters and zero-pads the rest of a 128-byte buffer.
OVRA_API bool renderer_get_capability_name(unsigned long long index, char* name);
OVRA_API bool renderer_check_capability(char* name);
OVRA_API bool renderer_get_capability(const char* name, int* x, int* y, int* z, int* w);
OVRA_API void renderer_clear_color_depth_buffers(float r, float g, float b, float a, float depth);
OVRA_API void renderer_clear_depth_buffer(float depth);
OVRA_API void renderer_depth_test(bool on);
OVRA_API void renderer_depth_buffer_enable_writing(bool on);
OVRA_API void renderer_wireframe(bool on);
// face "back" culls front faces and any other non-empty text culls back faces;
// null or empty keeps the culled face.
OVRA_API void renderer_set_cull_state(bool on, const char* face);
OVRA_API void renderer_set_ccw(bool ccw);
OVRA_API void renderer_msaa(bool on);
// Factor codes: 0 zero, 1 one, 2 source alpha, 3 destination alpha, 4 source
// colour, 5 one minus source alpha, 6 one minus destination alpha, 7 one minus
// source colour, 8 destination colour, 9 one minus destination colour.
OVRA_API void renderer_set_color_blending(bool on, int src_factor, int dst_factor);
OVRA_API void renderer_enable_additive_blending();
OVRA_API void renderer_disable_blending();
OVRA_API void renderer_push_all_gl_attribs();
OVRA_API void renderer_pop_all_gl_attribs();

// ---- Timer --------------------------------------------------------------------
OVRA_API void timer_reset();
OVRA_API void timer_update();
OVRA_API float timer_get_elapsed_time();
OVRA_API float timer_get_time_step();

// ---- Cameras --------------------------------------------------------------------
// Points go in as 3 floats (w = 1 is added) and come out as 4 floats. Quaternions
// are (x, y, z, w). Angles of view are in degrees.
OVRA_API int camera_create_perspective(
    float fov, int width, int height, float znear, float zfar, float* position, float* lookat);
OVRA_API int camera_create_ortho(float left, float right, float bottom, float top, float znear, float zfar);
OVRA_API bool camera_kill(int id);
// Releases every camera; returns false.
OVRA_API bool camera_killall();
// position: 3 floats; lookat: 4 floats (x, y, z, w).
OVRA_API bool camera_set_view_params(int id, float* position, float* lookat);
OVRA_API bool camera_bind(int id);
OVRA_API bool camera_update_perspective_projection(int id, float fov, int width, int height, float znear, float zfar);
OVRA_API bool camera_update_ortho_projection(
    int id, float left, float right, float bottom, float top, float znear, float zfar);
OVRA_API bool camera_set_viewport(int id, int x, int y, int width, int height);
OVRA_API bool camera_get_view_matrix(int id, float* out);
OVRA_API bool camera_get_projection_matrix(int id, float* out);
OVRA_API bool camera_get_position(int id, float* out);
OVRA_API bool camera_get_view(int id, float* out);
OVRA_API bool camera_set_orientation(int id, float* quat);
OVRA_API bool camera_get_orientation(int id, float* out);
// Axis tripod of the camera's orientation in the pixel rectangle of the framebuffer.
OVRA_API void camera_render_tripod(int camera, int x, int y, int width, int height);
// Frustum planes of the clip matrix m1 × m2 (each 16 floats, in the API's layout:
// typically the view matrix, then the projection matrix).
OVRA_API void camera_update_frustum(int id, float* m1, float* m2);
OVRA_API bool camera_frustum_check_sphere(int id, float radius, float* centre);

// ---- Meshes -----------------------------------------------------------------------
// Vertex data are 4 floats per vertex and attribute; faces are 3 unsigned indices.
// The vertex and face counts are fixed at creation: a setter that would write past
// them is refused with its failure value.
OVRA_API int mesh_create(unsigned long long num_vertices, unsigned long long num_faces);
OVRA_API int mesh_create_v2(
    unsigned long long num_vertices, unsigned long long num_faces, unsigned long long num_user_attribs);
OVRA_API int mesh_create_v3(
    unsigned long long num_vertices, unsigned long long num_faces, bool flag, unsigned long long num_user_attribs);
// Built shapes, centred on the origin; a box of segments per axis.
OVRA_API int mesh_create_box(float width, float height, float depth, int segments_x, int segments_y, int segments_z);
// Rings (subdiv_a) and segments (subdiv_b), both truncated to ints.
OVRA_API int mesh_create_sphere(float radius, float subdiv_a, float subdiv_b);
// Plane in XZ facing +Y. p1, p2: texture repeat in u and v (0 means 1); p3 unused.
OVRA_API int mesh_create_plane(float width, float depth, int subdiv_x, int subdiv_z, float p1, float p2, float p3);
// Torus in XZ: p1 ring radius, p2 tube radius, p3 segment count (truncated).
OVRA_API int mesh_create_torus(float p1, float p2, float p3);
// Torus knot winding p times around the axis and q times through the hole.
// Settings: radius, tube radius, height scale, segments along the knot, segments
// around the tube, and four settings kept for the caller (unused).
OVRA_API int mesh_create_pqtorus(int p, int q, float radius, float tube_radius, float height_scale, float segments,
    float tube_segments, float s6, float s7, float s8, float s9);
// Quad in XY facing +Z, centred on the origin.
OVRA_API int mesh_create_quad(float width, float height);
OVRA_API bool mesh_quad_update_size(int id, float width, float height);
OVRA_API bool mesh_set_vertex_attrib_name_and_location(
    int id, unsigned long long index, const char* name, int location);
OVRA_API bool mesh_update_vertex_attrib_buffers(int id, float* positions, float* normals, float* colors, float* uvs);
OVRA_API bool mesh_set_vertices_attribs(int id, float* positions, float* normals, float* colors, float* uvs);
OVRA_API bool mesh_update_user_vertex_attrib_buffer(int id, unsigned long long index, float* values);
OVRA_API bool mesh_set_faces_indices(int id, unsigned int* indices);
OVRA_API bool mesh_set_vertex_position(int id, unsigned long long i, float x, float y, float z);
OVRA_API bool mesh_set_vertices_position(int id, float* positions, unsigned long long count);
OVRA_API bool mesh_set_vertex_normal(int id, unsigned long long i, float x, float y, float z);
OVRA_API bool mesh_set_vertex_color(int id, unsigned long long i, float r, float g, float b, float a);
OVRA_API bool mesh_set_vertex_uv0(int id, unsigned long long i, float u, float v);
// Draws `count` copies of the mesh in one call with the bound program and camera: copy i is placed by the 16
// floats at transforms + 16 i, as object_set_transform takes them, and carries values_per_instance vec4s of its
// own from values (4 × values_per_instance floats per copy). The program reads a copy's model-view matrix from the
// mat4 attribute "tvk3d_InstanceModelView" and its vec4s from "tvk3d_Instance0", "tvk3d_Instance1", ...
// Afterwards the mesh keeps the last copy's transform, as after drawing the copies one by one. False, drawing
// nothing, without instanced drawing (OpenGL before 3.3), when the bound program lacks that matrix, for a mesh
// with children or a draw range, or for a null argument.
OVRA_API bool mesh_render_instances(
    int id, const float* transforms, const float* values, unsigned long long count, int values_per_instance);
OVRA_API bool mesh_kill(int id);
OVRA_API bool mesh_killall();

// ---- Objects (meshes, lines, grids, shapes and fetched children) --------------------
OVRA_API bool object_render(int id);
OVRA_API bool object_set_position(int id, float x, float y, float z);
// Radians, rotating about X first, then Y, then Z.
OVRA_API bool object_set_orientation_euler_xyz(int id, float x, float y, float z);
OVRA_API bool object_set_scale(int id, float x, float y, float z);
OVRA_API bool object_set_transform(int id, float* matrix);
OVRA_API bool object_set_transform_order_srt(int id);
OVRA_API bool object_set_transform_order_str(int id);
OVRA_API unsigned long long object_get_num_children(int id);
OVRA_API int object_get_child(int id, unsigned long long i);
// flag true also recomputes the local bounds from the vertex data; matrix (16
// floats, may be null) is a parent transform applied before the object's own.
OVRA_API bool object_update_bounding_volume(int id, bool flag, float* matrix);
OVRA_API bool object_get_bounding_box(int id, bool local, float* centre, float* size);
OVRA_API bool object_get_bounding_sphere(int id, bool local, float* radius, float* centre);
OVRA_API void tripod_render_object(int id);
OVRA_API void tripod_set_axis_length(float length);

// ---- GPU programs -------------------------------------------------------------------
// Shader type 0 is the vertex stage, 1 the pixel stage. The automatic inputs
// tvk3d_Position, tvk3d_Normal, tvk3d_Color, tvk3d_TexCoord0 (attributes) and
// tvk3d_ModelMatrix, tvk3d_ViewMatrix, tvk3d_ProjectionMatrix,
// tvk3d_ModelViewMatrix, tvk3d_ViewProjectionMatrix,
// tvk3d_ModelViewProjectionMatrix, tvk3d_TextureMatrix (mat4) and tvk3d_Viewport
// (vec4: x, y, width, height) are filled at every draw.
OVRA_API int gpu_program_create_from_file(const char* name, const char* vs_path, const char* ps_path);
OVRA_API int gpu_program_create_from_memory(const char* name, const char* vs_source, const char* ps_source);
OVRA_API bool gpu_program_kill(int id);
// Releases every program; returns false.
OVRA_API bool gpu_program_killall();
OVRA_API bool gpu_program_bind(int id);
OVRA_API bool gpu_program_set_vertex_attrib(int id, const char* name, int location);
OVRA_API unsigned int gpu_program_gl_get_current_program();
OVRA_API void gpu_program_gl_set_current_program(unsigned int handle);
OVRA_API bool gpu_program_set_uniform_1i(int id, const char* name, int value);
OVRA_API bool gpu_program_set_uniform_1f(int id, const char* name, float value);
OVRA_API bool gpu_program_set_uniform_4f(int id, const char* name, float x, float y, float z, float w);
// The uniform's current value (4 floats); false for an unknown program or uniform.
OVRA_API bool gpu_program_get_uniform_4f(int id, const char* name, float* values);
OVRA_API bool gpu_program_set_uniform_1fv(int id, const char* name, float* values, int count);
OVRA_API bool gpu_program_set_uniform_2fv(int id, const char* name, float* values, int count);
OVRA_API bool gpu_program_set_uniform_3fv(int id, const char* name, float* values, int count);
OVRA_API bool gpu_program_set_uniform_4fv(int id, const char* name, float* values, int count);
OVRA_API bool gpu_program_set_uniform_3x3f(int id, const char* name, float* values, int count);
OVRA_API bool gpu_program_set_uniform_4x4f(int id, const char* name, float* values, int count);

// ---- Ray casts ------------------------------------------------------------------------
// The ray of a camera through pixel (x, y) of its viewport, x to the right and y
// down from the viewport's top-left corner. The casts read CPU copies of the mesh
// data and make no GL call: they may run on a thread without a GL context, while
// the render thread creates, kills and draws objects.
OVRA_API bool raycast_check_sphere_collision(int x, int y, int camera, float radius, float* centre);
OVRA_API bool raycast_check_aabb_collision(int x, int y, int camera, float* corner_a, float* corner_b);
// flag true: the nearest hit along the ray; false: the first triangle hit in face
// order. Hit point (3 floats, world space) and face index are written on a hit only.
OVRA_API bool raycast_check_mesh_collision(
    int x, int y, int camera, int object, bool flag, float* hit, unsigned long long* face);

} // namespace ovra

// Further families, each in its own header of this folder.
#include "ovra/ovra_polyline.h"
#include "ovra/ovra_render_target.h"
#include "ovra/ovra_text.h"
#include "ovra/ovra_texture.h"
