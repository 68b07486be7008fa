#include "ovra/ovra.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using velk::test::GlTestContext;
using velk::test::OvraSession;

namespace {

// What a picking thread saw while the render thread changed the tables.
struct PickerCounts {
    int anchorCasts = 0;
    int anchorMisses = 0; // the anchor never moves: every cast through it hits
    int wrongHits = 0; // a hit point off the surface that was cast against
    int churnCasts = 0;
};

// A picking thread without a GL context, as the GUI thread is: it casts against
// an anchor quad that stays put and against the meshes and camera that the render
// thread keeps creating and killing, and refreshes their bounds first, as the
// renderer does before a mesh test.
void pick(int camera, int anchor, const std::atomic<int>& churnMesh, const std::atomic<int>& churnCamera,
    const std::atomic<bool>& stop, std::atomic<int>& started, PickerCounts& counts)
{
    started.fetch_add(1);
    float centre[3] = { 0, 0, 0 }, lo[3] = { -1, -1, -1 }, hi[3] = { 1, 1, 1 };
    while (!stop.load()) {
        float hit[3] = { 0, 0, 0 };
        unsigned long long face = 0;
        ++counts.anchorCasts;
        if (!ovra::raycast_check_mesh_collision(32, 32, camera, anchor, true, hit, &face))
            ++counts.anchorMisses;
        else if (std::fabs(hit[2]) > 1e-3f || face > 1)
            ++counts.wrongHits;
        counts.anchorMisses += !ovra::raycast_check_sphere_collision(32, 32, camera, 1.0f, centre);
        counts.anchorMisses += !ovra::raycast_check_aabb_collision(32, 32, camera, lo, hi);

        // The churned meshes are centred on z = 2, none deeper than 0.5.
        const int mesh = churnMesh.load();
        ++counts.churnCasts;
        ovra::object_update_bounding_volume(mesh, false, nullptr);
        if (ovra::raycast_check_mesh_collision(32, 32, camera, mesh, true, hit, nullptr)
            && (hit[2] < 1.499f || hit[2] > 2.501f))
            ++counts.wrongHits;
        float radius = 0, bounds[3];
        ovra::object_get_bounding_sphere(mesh, false, &radius, bounds);
        float view[16];
        ovra::camera_get_view_matrix(churnCamera.load(), view);
        ovra::raycast_check_sphere_collision(10, 10, churnCamera.load(), 5.0f, centre);
    }
}

} // namespace

// Picking on other threads while the render thread loads, kills and draws: the
// tables and objects are guarded, so no cast sees a half-changed table or a
// released object (run under ThreadSanitizer to see the races themselves).
TEST(OvraConcurrency, CastsOverlapCreationKillsAndDrawing)
{
    OvraSession session;
    ASSERT_TRUE(session.ok()) << GlTestContext::error();
    float eye[3] = { 0, 0, 10 }, origin[3] = { 0, 0, 0 };
    const int camera = ovra::camera_create_perspective(45.0f, 64, 64, 0.1f, 100.0f, eye, origin);
    const int program
        = ovra::gpu_program_create_from_memory("color", velk::test::kColorVertexShader, velk::test::kColorPixelShader);
    const int anchor = ovra::mesh_create_quad(2, 2);
    ASSERT_TRUE(ovra::object_update_bounding_volume(anchor, false, nullptr));

    std::atomic<int> churnMesh { 0 }, churnCamera { 0 }, started { 0 };
    std::atomic<bool> stop { false };
    constexpr int kPickers = 2;
    std::vector<PickerCounts> counts(kPickers);
    std::vector<std::thread> pickers;
    for (int i = 0; i < kPickers; ++i)
        pickers.emplace_back(pick, camera, anchor, std::cref(churnMesh), std::cref(churnCamera), std::cref(stop),
            std::ref(started), std::ref(counts[i]));
    while (started.load() < kPickers)
        std::this_thread::yield();

    std::vector<int> live;
    for (int frame = 0; frame < 100; ++frame) {
        // Creation: a new mesh of another kind each frame, and objects of the
        // other tables that hold objects; a camera replaced now and then.
        const int kind = frame % 3;
        const int mesh = kind == 0 ? ovra::mesh_create_quad(1, 1)
            : kind == 1            ? ovra::mesh_create_sphere(0.5f, 8, 8)
                                   : ovra::mesh_create_box(1, 1, 1, 1, 1, 1);
        ovra::object_set_position(mesh, 0, 0, 2);
        churnMesh.store(mesh);
        live.push_back(mesh);
        const int line = ovra::polyline_create(4);
        ovra::polyline_set_vertex_position(line, 1, 1, 1, 0, 1);
        const int grid = ovra::grid_create();
        if (frame % 10 == 0) {
            ovra::camera_kill(churnCamera.load());
            churnCamera.store(ovra::camera_create_ortho(-5, 5, -5, 5, 0.1f, 50.0f));
        }

        // Drawing.
        ovra::renderer_clear_color_depth_buffers(0, 0, 0, 1, 1);
        ovra::camera_bind(camera);
        ovra::gpu_program_bind(program);
        ovra::object_render(anchor);
        for (int id : live)
            ovra::object_render(id);
        ovra::object_render(line);
        ovra::object_render(grid);

        // Kills: the oldest meshes go, and the line and grid of this frame.
        if (live.size() > 3) {
            EXPECT_TRUE(ovra::mesh_kill(live.front()));
            live.erase(live.begin());
        }
        EXPECT_TRUE(ovra::polyline_kill(line));
        ovra::grid_killall();
    }
    stop.store(true);
    for (auto& picker : pickers)
        picker.join();

    for (const PickerCounts& c : counts) {
        EXPECT_GT(c.anchorCasts, 0);
        EXPECT_GT(c.churnCasts, 0);
        EXPECT_EQ(c.anchorMisses, 0);
        EXPECT_EQ(c.wrongHits, 0);
    }
    EXPECT_NE(GlTestContext::pixel(32, 32), (std::array<int, 4> { 0, 0, 0, 255 }));
    for (int id : live)
        EXPECT_TRUE(ovra::mesh_kill(id));
    EXPECT_TRUE(ovra::camera_kill(churnCamera.load()));
}
