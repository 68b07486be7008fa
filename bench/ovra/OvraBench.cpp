// Throughput of the paths the renderer leans on: drawing many meshes with one
// program into an off-screen target, placing many objects with small calls (each
// takes the library's lock), and ray casts against a dense mesh, alone and while
// another thread creates and kills meshes.
#include "ovra/ovra.h"
#include "support/GlTestContext.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The window, the off-screen buffers and the drawing camera share this size, so the camera's
// aspect matches its target.
constexpr int kTargetWidth = 1280;
constexpr int kTargetHeight = 720;

// Starts the library on the first call and remembers the outcome in a static, so later benchmarks
// reuse the same start or skip after the same failure. The && chain fixes the order: the GL
// context is current before ovra::initialize runs, and the render window is set up last.
bool start_library()
{
    static const bool ok = velk::test::GlTestContext::make_current() && ovra::initialize(nullptr)
        && ovra::render_window_init(nullptr, nullptr, kTargetWidth, kTargetHeight, "Off", false, 3, 3, true);
    return ok;
}

// A flat grid of cols × rows quads (two triangles each) spanning 1 × 1 in XY.
int grid_mesh(int cols, int rows)
{
    // Neighbouring quads share corners: 25 x 20 quads need 26 x 21 = 546 vertices for their 1,000
    // triangles.
    const int vertexCount = (cols + 1) * (rows + 1);
    std::vector<float> positions, colors;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            positions.insert(positions.end(), { float(c) / cols - 0.5f, float(r) / rows - 0.5f, 0.0f, 1.0f });
            colors.insert(colors.end(), { float(c) / cols, float(r) / rows, 0.5f, 1.0f });
        }
    std::vector<unsigned int> faces;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Corners of the quad at column c, row r: a and b on its lower edge, d and e above
            // them. With 25 columns, r = 1 and c = 2 give a = 28, b = 29, d = 54, e = 55. Both
            // triangles share the diagonal a-e and run counter-clockwise seen from +Z.
            const unsigned a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
            faces.insert(faces.end(), { a, b, e, a, e, d });
        }
    const int mesh = ovra::mesh_create(vertexCount, cols * rows * 2);
    ovra::mesh_set_vertices_attribs(mesh, positions.data(), nullptr, colors.data(), nullptr);
    ovra::mesh_set_faces_indices(mesh, faces.data());
    return mesh;
}

void BM_Draw1000MeshesOf1000Triangles(benchmark::State& state)
{
    if (!start_library()) {
        state.SkipWithError("no GL context");
        return;
    }
    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kTargetWidth, kTargetHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kTargetWidth, kTargetHeight);
    // The attachments below go to whichever framebuffer is bound, so this bind has to come first.
    // It stays bound through the timed loop, which sends the draws to these buffers.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    const int program
        = ovra::gpu_program_create_from_memory("Color", velk::test::kColorVertexShader, velk::test::kColorPixelShader);
    float eye[3] = { 0, 0, 30 }, origin[3] = { 0, 0, 0 };
    const int camera = ovra::camera_create_perspective(60.0f, kTargetWidth, kTargetHeight, 0.1f, 100.0f, eye, origin);
    std::vector<int> meshes;
    for (int i = 0; i < 1000; ++i)
        meshes.push_back(grid_mesh(25, 20)); // 1,000 triangles each

    // One frame: clear, bind the camera and program once, then place and draw each mesh. Since the
    // program isn't rebound per mesh, the cost measured is that of the placements and draws.
    auto frame = [&] {
        ovra::renderer_clear_color_depth_buffers(0.2f, 0.2f, 0.2f, 1.0f, 1.0f);
        ovra::camera_bind(camera);
        ovra::gpu_program_bind(program);
        // The translation sits in elements 12 to 14. Mesh 57 has column 17 and row 1, so it lands
        // at x = -2.5, y = -11. Scaling the unit grids by 0.9 leaves a gap of 0.1 between
        // neighbours.
        for (int i = 0; i < 1000; ++i) {
            // A 40 × 25 wall of meshes filling the view, placed per draw as the renderer does.
            float transform[16]
                = { 0.9f, 0, 0, 0, 0, 0.9f, 0, 0, 0, 0, 1, 0, float(i % 40) - 19.5f, float(i / 40) - 12.0f, 0, 1 };
            ovra::object_set_transform(meshes[i], transform);
            ovra::object_render(meshes[i]);
        }
        // Waits until the GL has carried out the frame; without it the loop could time little more
        // than the queueing of commands.
        glFinish();
    };
    ovra::renderer_depth_test(true);
    frame(); // the first frame uploads every mesh; it is not what is measured
    for (auto _ : state)
        frame();
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles_per_frame"] = 1000.0 * 1000.0;

    // The library outlives this function, and the benchmark runner may call it several times while
    // it settles on an iteration count, so each call frees the objects it made.
    for (int mesh : meshes)
        ovra::mesh_kill(mesh);
    ovra::camera_kill(camera);
    ovra::gpu_program_kill(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
}
// Wall time is used because the thread may spend part of glFinish waiting, which processor time
// would not show.
BENCHMARK(BM_Draw1000MeshesOf1000Triangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RayCastAgainst10000Triangles(benchmark::State& state)
{
    if (!start_library()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int sphere = ovra::mesh_create_sphere(1.0f, 50.0f, 100.0f); // 50 × 100 × 2 = 10,000 triangles
    // Done once before the loop, since the sphere doesn't move between casts.
    ovra::object_update_bounding_volume(sphere, true, nullptr);
    float eye[3] = { 0, 0, 4 }, origin[3] = { 0, 0, 0 };
    const int camera = ovra::camera_create_perspective(45.0f, 256, 256, 0.1f, 100.0f, eye, origin);
    float hit[3];
    int x = 0, hits = 0;
    for (auto _ : state) {
        // Sweep a row through the sphere's middle: most rays hit, some miss.
        hits += ovra::raycast_check_mesh_collision(x, 128, camera, sphere, true, hit, nullptr);
        // 7 and 256 share no factor, so the sweep visits all 256 columns before it repeats; after
        // 252 it wraps to 3.
        x = (x + 7) % 256;
    }
    state.counters["casts_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Shows that the casts did real work. From a distance of 4, a unit sphere covers about 62% of
    // the middle row in a 45 degree view, so a ratio far from 0.62 points to a changed scene or
    // cast.
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
    ovra::mesh_kill(sphere);
    ovra::camera_kill(camera);
}
BENCHMARK(BM_RayCastAgainst10000Triangles)->Unit(benchmark::kMicrosecond);

// Three small calls per object on 1,000 quads, which is where the factor 3000 in calls_per_second
// comes from. An iteration is a whole pass, not one call.
void BM_Place1000Objects(benchmark::State& state)
{
    if (!start_library()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<int> quads;
    for (int i = 0; i < 1000; ++i)
        quads.push_back(ovra::mesh_create_quad(1, 1));
    float radius = 0, centre[3];
    float step = 0;
    for (auto _ : state) {
        // A frame's worth of small calls: move each object, refresh and read its bounds.
        step += 0.01f;
        for (int id : quads) {
            ovra::object_set_position(id, step, 0, 0);
            ovra::object_update_bounding_volume(id, false, nullptr);
            ovra::object_get_bounding_sphere(id, false, &radius, centre);
        }
        benchmark::DoNotOptimize(radius);
    }
    state.counters["calls_per_second"]
        = benchmark::Counter(3000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    for (int id : quads)
        ovra::mesh_kill(id);
}
BENCHMARK(BM_Place1000Objects)->Unit(benchmark::kMicrosecond);

// Picking while meshes load and go: a second thread creates and kills small
// meshes (never drawn, so it needs no GL context) as fast as it can.
void BM_RayCastWhileAnotherThreadCreatesAndKills(benchmark::State& state)
{
    if (!start_library()) {
        state.SkipWithError("no GL context");
        return;
    }
    // The sphere, camera and sweep must match those of BM_RayCastAgainst10000Triangles, so that
    // the second thread is what sets the two apart.
    const int sphere = ovra::mesh_create_sphere(1.0f, 50.0f, 100.0f);
    ovra::object_update_bounding_volume(sphere, true, nullptr);
    float eye[3] = { 0, 0, 4 }, origin[3] = { 0, 0, 0 };
    const int camera = ovra::camera_create_perspective(45.0f, 256, 256, 0.1f, 100.0f, eye, origin);
    // The thread holds references to both atomics, so they are declared before it and must outlive
    // it.
    std::atomic<bool> stop { false };
    std::atomic<long long> churned { 0 };
    std::thread loader([&] {
        while (!stop.load()) {
            // Each quad is killed as soon as it is made, so the churn adds at most one live mesh
            // at a time.
            ovra::mesh_kill(ovra::mesh_create_quad(1, 1));
            churned.fetch_add(1);
        }
    });
    float hit[3];
    int x = 0, hits = 0;
    for (auto _ : state) {
        hits += ovra::raycast_check_mesh_collision(x, 128, camera, sphere, true, hit, nullptr);
        x = (x + 7) % 256;
    }
    stop.store(true);
    // The join has to come before churned is read, so that the count is final, and before the
    // thread object is destroyed, since destroying a joinable std::thread ends the program.
    loader.join();
    state.counters["casts_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["meshes_per_second"] = benchmark::Counter(double(churned.load()), benchmark::Counter::kIsRate);
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
    ovra::mesh_kill(sphere);
    ovra::camera_kill(camera);
}
// Wall time includes any time the casting thread spends blocked on the other one; its processor
// time would leave that out.
BENCHMARK(BM_RayCastWhileAnotherThreadCreatesAndKills)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
