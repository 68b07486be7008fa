/*
 * Casts rays from viewport pixels through a perspective camera and checks what they hit: spheres,
 * axis-aligned boxes and meshes. The fixture gives each test its own session and camera, and the
 * casts then name a pixel, the camera's id and a shape or an object's id. Pixel (32, 32) runs
 * close to the z axis while (0, 0) passes the shapes by, so one scene gives both a hit and a miss.
 * One test casts from a second thread while the main thread draws.
 */
#include "ovra/ovra.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using velk::test::GlTestContext;
using velk::test::OvraSession;

namespace {

// A camera at (0, 0, 10) looking at the origin through a 64 × 64 viewport.
class OvraRayCast : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Session.ok()) << GlTestContext::error();
        float eye[3] = { 0, 0, 10 }, origin[3] = { 0, 0, 0 };
        m_Camera = ovra::camera_create_perspective(45.0f, 64, 64, 0.1f, 100.0f, eye, origin);
    }

    OvraSession m_Session;
    int m_Camera = 0;
};

} // namespace

TEST_F(OvraRayCast, SpheresAndBoxesAreHitOrMissed)
{
    float centre[3] = { 0, 0, 0 }, side[3] = { 3, 0, 0 };
    float lo[3] = { -1, -1, -1 }, hi[3] = { 1, 1, 1 };
    const struct {
        int x, y;
        bool sphere, sideSphere, box;
    } cases[] = {
        { 32, 32, true, false, true }, // through the middle
        { 0, 0, false, false, false }, // top-left corner
        { 63, 32, false, true, false }, // right edge: the sphere at x = 3 only
    };
    // With a 45 degree field of view, half the picture covers 10 · tan(22.5°), about 4.1 units, at
    // z = 0. Column 63 meets that plane near x = 4: well outside the box, which ends at x = 1, but
    // the slanted ray still passes just within 1 of (3, 0, 0).
    for (const auto& c : cases) {
        EXPECT_EQ(ovra::raycast_check_sphere_collision(c.x, c.y, m_Camera, 1.0f, centre), c.sphere) << c.x;
        EXPECT_EQ(ovra::raycast_check_sphere_collision(c.x, c.y, m_Camera, 1.0f, side), c.sideSphere) << c.x;
        EXPECT_EQ(ovra::raycast_check_aabb_collision(c.x, c.y, m_Camera, lo, hi), c.box) << c.x;
    }
}

TEST_F(OvraRayCast, PixelRowsCountDownFromTheTop)
{
    float above[3] = { 0, 3, 0 };
    // Row 2 reaches z = 0 just under y = 4 and hits the sphere. Row 61 arrives just above y = -4,
    // and would hit only if rows were counted from the bottom.
    EXPECT_TRUE(ovra::raycast_check_sphere_collision(32, 2, m_Camera, 1.0f, above));
    EXPECT_FALSE(ovra::raycast_check_sphere_collision(32, 61, m_Camera, 1.0f, above));
}

TEST_F(OvraRayCast, MeshHitGivesThePointAndFaceAndAMissWritesNothing)
{
    const int quad = ovra::mesh_create_quad(2, 2);
    ovra::object_set_position(quad, 0, 0, 1);
    ASSERT_TRUE(ovra::object_update_bounding_volume(quad, false, nullptr));
    float hit[3] = { 9, 9, 9 };
    unsigned long long face = 99;
    ASSERT_TRUE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, quad, true, hit, &face));
    EXPECT_NEAR(hit[2], 1.0f, 1e-4f);
    // Pixel 32 may lie half a pixel off the axis. At distance 9 a pixel covers about 0.12 units,
    // hence the wider tolerance for x than for z.
    EXPECT_NEAR(hit[0], 0.0f, 0.1f);
    EXPECT_LT(face, 2u);

    // No hit on this quad could give these values, so finding them unchanged shows that the miss
    // wrote to neither output.
    float untouched[3] = { 7, 7, 7 };
    unsigned long long untouchedFace = 42;
    EXPECT_FALSE(ovra::raycast_check_mesh_collision(0, 0, m_Camera, quad, true, untouched, &untouchedFace));
    EXPECT_EQ((std::array<float, 3> { untouched[0], untouched[1], untouched[2] }), (std::array<float, 3> { 7, 7, 7 }));
    EXPECT_EQ(untouchedFace, 42u);
    EXPECT_TRUE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, quad, true, nullptr, nullptr));

    // Moving the object moves the hit.
    ovra::object_set_position(quad, 5, 0, 1);
    ovra::object_update_bounding_volume(quad, false, nullptr);
    // The quad now spans x from 4 to 6, while the middle ray stays near x = 0.
    EXPECT_FALSE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, quad, true, hit, nullptr));
}

TEST_F(OvraRayCast, FlagChoosesTheNearestHitOrTheFirstFace)
{
    // Two parallel triangles on the ray: face 0 far (z = -2), face 1 near (z = 2).
    float positions[] = { -1, -1, -2, 1, 1, -1, -2, 1, 0, 1, -2, 1, -1, -1, 2, 1, 1, -1, 2, 1, 0, 1, 2, 1 };
    unsigned int faces[] = { 0, 1, 2, 3, 4, 5 };
    const int mesh = ovra::mesh_create(6, 2);
    ovra::mesh_set_vertices_attribs(mesh, positions, nullptr, nullptr, nullptr);
    ovra::mesh_set_faces_indices(mesh, faces);
    ovra::object_update_bounding_volume(mesh, false, nullptr);
    float hit[3];
    unsigned long long face = 9;
    // From the eye at z = 10 the faces are 8 and 12 units away. With true the closer face 1 wins
    // although it comes later in the index list; with false face 0 is reported although it is
    // farther.
    ASSERT_TRUE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, mesh, true, hit, &face));
    EXPECT_EQ(face, 1u);
    EXPECT_NEAR(hit[2], 2.0f, 1e-4f);
    ASSERT_TRUE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, mesh, false, hit, &face));
    EXPECT_EQ(face, 0u);
    EXPECT_NEAR(hit[2], -2.0f, 1e-4f);
}

// Picking runs on the GUI thread, which has no GL context, while the render thread draws.
TEST_F(OvraRayCast, CastsWorkOnAThreadWithoutAContextWhileTheMeshIsDrawn)
{
    const int quad = ovra::mesh_create_quad(2, 2);
    ovra::object_update_bounding_volume(quad, false, nullptr);
    const int program
        = ovra::gpu_program_create_from_memory("Color", velk::test::kColorVertexShader, velk::test::kColorPixelShader);
    int hits = 0, misses = 0;
    // No ASSERT stands between here and join(): leaving the test with the thread still joinable
    // would end the process through std::terminate.
    std::thread picker([&] {
        float hit[3];
        for (int i = 0; i < 200; ++i) {
            hits += ovra::raycast_check_mesh_collision(32, 32, m_Camera, quad, true, hit, nullptr);
            misses += !ovra::raycast_check_mesh_collision(0, 0, m_Camera, quad, true, hit, nullptr);
        }
    });
    for (int i = 0; i < 20; ++i) {
        ovra::renderer_clear_color_depth_buffers(0, 0, 0, 1, 1);
        ovra::camera_bind(m_Camera);
        ovra::gpu_program_bind(program);
        ovra::object_render(quad);
    }
    picker.join();
    EXPECT_EQ(hits, 200);
    EXPECT_EQ(misses, 200);
    // A colour other than the clear colour shows that the loop really drew the quad.
    EXPECT_NE(GlTestContext::pixel(32, 32), (std::array<int, 4> { 0, 0, 0, 255 }));
}

// Every ray cast with an unknown camera or object, or a null point, answers false.
TEST_F(OvraRayCast, FailureValuesForUnknownIdsAndNullPointers)
{
    const int quad = ovra::mesh_create_quad(2, 2);
    const int killedCamera = ovra::camera_create_ortho(-1, 1, -1, 1, -1, 1);
    ASSERT_TRUE(ovra::camera_kill(killedCamera));
    float p[3] = { 0, 0, 0 }, q[3] = { 1, 1, 1 };
    // The radius is large enough for a ray from the live camera to hit, so false comes from the
    // killed id.
    EXPECT_FALSE(ovra::raycast_check_sphere_collision(32, 32, killedCamera, 10.0f, p));
    EXPECT_FALSE(ovra::raycast_check_sphere_collision(32, 32, m_Camera, 10.0f, nullptr));
    EXPECT_FALSE(ovra::raycast_check_aabb_collision(32, 32, killedCamera, p, q));
    EXPECT_FALSE(ovra::raycast_check_aabb_collision(32, 32, m_Camera, nullptr, q));
    EXPECT_FALSE(ovra::raycast_check_aabb_collision(32, 32, m_Camera, p, nullptr));
    EXPECT_FALSE(ovra::raycast_check_mesh_collision(32, 32, killedCamera, quad, true, p, nullptr));
    // A live id of the wrong kind: the camera's id names no mesh.
    EXPECT_FALSE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, m_Camera, true, p, nullptr));
    EXPECT_FALSE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, 0, true, p, nullptr));
    ASSERT_TRUE(ovra::mesh_kill(quad));
    EXPECT_FALSE(ovra::raycast_check_mesh_collision(32, 32, m_Camera, quad, true, p, nullptr));
}
