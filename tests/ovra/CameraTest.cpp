/*
 * Exercises the camera functions, which address cameras by integer id, inside a GL test context.
 * Each test creates its own cameras and reads the outcome back through the getters, the GL
 * viewport or the drawn pixels. The cases cover projection and viewport sizes, view changes,
 * orientation, frustum checks and the tripod, and the last test collects the failure answers for
 * dead ids and null pointers.
 */
#include "ovra/ovra.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

using velk::test::GlTestContext;
using velk::test::OvraSession;

namespace {

// GoogleTest builds a new fixture for each test, so no camera setup is shared between tests
// through the session member. The fatal assertion in SetUp keeps a test body from running when the
// session did not start.
class OvraCamera : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Session.ok()) << GlTestContext::error(); }
    OvraSession m_Session;
};

// Binds the camera first, because the viewport is read from GL state and not from the camera. A
// failed bind is reported but does not stop the test; the values returned are then whatever
// viewport was current.
std::array<GLint, 4> bound_viewport(int camera)
{
    std::array<GLint, 4> v {};
    EXPECT_TRUE(ovra::camera_bind(camera));
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

} // namespace

TEST_F(OvraCamera, PerspectiveAspectIsWidthOverHeightOrOneWithoutHeight)
{
    // A zero or negative height must fall back to an aspect of 1 instead of dividing by it.
    const struct {
        int width, height;
        float aspect;
    } cases[] = { { 200, 100, 2.0f }, { 100, 0, 1.0f }, { 100, -5, 1.0f }, { 64, 64, 1.0f } };
    for (const auto& c : cases) {
        const int camera = ovra::camera_create_perspective(90.0f, c.width, c.height, 1.0f, 100.0f, nullptr, nullptr);
        ASSERT_GT(camera, 0);
        float p[16];
        ASSERT_TRUE(ovra::camera_get_projection_matrix(camera, p));
        // In a perspective matrix p[5] is cot(fov / 2) and p[0] is that divided by the aspect, so
        // their ratio gives the aspect back. For 200 x 100, p[5] is 1, p[0] is 0.5 and the ratio
        // is 2.
        EXPECT_NEAR(p[5] / p[0], c.aspect, 1e-5f) << c.width << " x " << c.height;
        EXPECT_NEAR(p[5], 1.0f, 1e-5f); // 90 degrees vertically
        // The viewport is compared only for sizes with a positive height; the fallback cases check
        // the projection alone.
        if (c.height > 0) {
            EXPECT_EQ(bound_viewport(camera), (std::array<GLint, 4> { 0, 0, c.width, c.height }));
        }
    }
}

TEST_F(OvraCamera, OrthoViewportIsTheTruncatedExtent)
{
    // The viewport starts at 0, 0 whatever the left and bottom edges are, and its size is the
    // extent with the fraction dropped: 0 to 3.9 gives 3, and -0.5 to 0.5 gives 1.
    const struct {
        float left, right, bottom, top;
        std::array<GLint, 4> viewport;
    } cases[] = {
        { -1.0f, 1.0f, -1.0f, 1.0f, { 0, 0, 2, 2 } },
        { -0.5f, 0.5f, 0.0f, 3.9f, { 0, 0, 1, 3 } },
        { 0.0f, 640.0f, 0.0f, 480.0f, { 0, 0, 640, 480 } },
    };
    for (const auto& c : cases) {
        const int camera = ovra::camera_create_ortho(c.left, c.right, c.bottom, c.top, -1.0f, 1.0f);
        EXPECT_EQ(bound_viewport(camera), c.viewport);
    }
}

TEST_F(OvraCamera, ViewParamsMoveTheCameraAndItsMatrices)
{
    float eye[3] = { 0, 0, 5 }, origin[3] = { 0, 0, 0 };
    const int camera = ovra::camera_create_perspective(60.0f, 64, 64, 0.1f, 100.0f, eye, origin);
    float view[16], position[4], direction[4];
    ASSERT_TRUE(ovra::camera_get_view_matrix(camera, view));
    // Looking from z = 5 straight down -Z needs no rotation, so the view's translation is simply
    // the negated eye position.
    EXPECT_NEAR(view[14], -5.0f, 1e-5f); // translation in elements 12 to 14
    ASSERT_TRUE(ovra::camera_get_position(camera, position));
    // Positions come back with a fourth component of 1 and directions with 0, as homogeneous
    // points and vectors.
    EXPECT_EQ((std::array<float, 4> { position[0], position[1], position[2], position[3] }),
        (std::array<float, 4> { 0, 0, 5, 1 }));
    ASSERT_TRUE(ovra::camera_get_view(camera, direction));
    EXPECT_NEAR(direction[2], -1.0f, 1e-6f);
    EXPECT_EQ(direction[3], 0.0f);

    // A null position changes only the look-at point.
    float lookRight[4] = { 5, 0, 5, 1 };
    // The eye stays at (0, 0, 5), so a look-at point of (5, 0, 5) turns the view to +X.
    ASSERT_TRUE(ovra::camera_set_view_params(camera, nullptr, lookRight));
    ASSERT_TRUE(ovra::camera_get_position(camera, position));
    EXPECT_EQ(position[2], 5.0f);
    ASSERT_TRUE(ovra::camera_get_view(camera, direction));
    EXPECT_NEAR(direction[0], 1.0f, 1e-6f);

    // Both null: true, nothing changes.
    float before[16], after[16];
    ASSERT_TRUE(ovra::camera_get_view_matrix(camera, before));
    EXPECT_TRUE(ovra::camera_set_view_params(camera, nullptr, nullptr));
    ASSERT_TRUE(ovra::camera_get_view_matrix(camera, after));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]);
}

TEST_F(OvraCamera, OrientationTurnsTheViewAndReadsBack)
{
    float eye[3] = { 0, 0, 0 }, ahead[3] = { 0, 0, -1 };
    const int camera = ovra::camera_create_perspective(60.0f, 64, 64, 0.1f, 100.0f, eye, ahead);
    // A quarter turn about +Y: the camera that looked along -Z now looks along -X.
    const float s = std::sqrt(0.5f);
    // Stored as x, y, z, w. A 90 degree turn uses the half angle, and the sine and cosine of 45
    // degrees are both sqrt(0.5).
    float quarter[4] = { 0, s, 0, s };
    ASSERT_TRUE(ovra::camera_set_orientation(camera, quarter));
    float direction[4], q[4];
    ASSERT_TRUE(ovra::camera_get_view(camera, direction));
    EXPECT_NEAR(direction[0], -1.0f, 1e-5f);
    EXPECT_NEAR(direction[2], 0.0f, 1e-5f);
    ASSERT_TRUE(ovra::camera_get_orientation(camera, q));
    // q and -q are the same rotation, so the sign is settled by w before comparing. The expected w
    // is about 0.707, far enough from zero for rounding not to flip the choice.
    const float sign = q[3] < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(sign * q[i], quarter[i], 1e-5f);
}

TEST_F(OvraCamera, FrustumKeepsSpheresInViewAndRejectsOthers)
{
    float eye[3] = { 0, 0, 5 }, origin[3] = { 0, 0, 0 };
    const int camera = ovra::camera_create_perspective(60.0f, 64, 64, 1.0f, 20.0f, eye, origin);
    float view[16], projection[16];
    ASSERT_TRUE(ovra::camera_get_view_matrix(camera, view));
    ASSERT_TRUE(ovra::camera_get_projection_matrix(camera, projection));
    // The sphere checks below depend on this call, which hands the camera the matrices its frustum
    // is taken from.
    ovra::camera_update_frustum(camera, view, projection);
    // From z = 5 looking down -Z, near 1 and far 20 cover z = 4 to z = -15. At the origin, 5 units
    // deep, the half width is 5 * tan(30) = 2.89. The sphere at x = 4.5 has its centre outside,
    // but only (4.5 - 2.89) * cos(30) = 1.4 from the side plane, less than its radius of 2, so it
    // counts as in view.
    const struct {
        float centre[3];
        float radius;
        bool inside;
    } cases[] = {
        { { 0, 0, 0 }, 0.5f, true }, { { 30, 0, 0 }, 1.0f, false }, // far to the side
        { { 0, 0, 10 }, 1.0f, false }, // behind the camera
        { { 0, 0, -30 }, 1.0f, false }, // beyond the far plane
        { { 4.5f, 0, 0 }, 2.0f, true }, // straddles the side plane
    };
    for (const auto& c : cases) {
        float centre[3] = { c.centre[0], c.centre[1], c.centre[2] };
        EXPECT_EQ(ovra::camera_frustum_check_sphere(camera, c.radius, centre), c.inside)
            << c.centre[0] << ", " << c.centre[1] << ", " << c.centre[2];
    }
}

TEST_F(OvraCamera, TripodDrawsInItsRectangle)
{
    float eye[3] = { 3, 2, 5 }, origin[3] = { 0, 0, 0 };
    const int camera = ovra::camera_create_perspective(60.0f, 64, 64, 0.1f, 100.0f, eye, origin);
    ovra::renderer_clear_color_depth_buffers(0, 0, 0, 1, 1);
    ovra::camera_render_tripod(camera, 0, 0, 32, 32);
    // Starts as true so that the check below passes only if the pixel count clears it, meaning
    // nothing was drawn beyond the 32 x 32 corner.
    bool outside = true;
    EXPECT_GT(GlTestContext::count_pixels_not({ 0, 0, 0 }, 0, 0, 32, 32, &outside), 10);
    EXPECT_FALSE(outside);
}

// Every camera operation on an unknown id, or with a null output, gives its failure value.
TEST_F(OvraCamera, FailureValuesForUnknownIdsAndNullPointers)
{
    float eye[3] = { 0, 0, 5 };
    // This id was valid once, so the cases cover a stale id as well as 0, which was never handed
    // out.
    const int killed = ovra::camera_create_perspective(60.0f, 64, 64, 0.1f, 100.0f, eye, nullptr);
    const int live = ovra::camera_create_ortho(-1, 1, -1, 1, -1, 1);
    ASSERT_TRUE(ovra::camera_kill(killed));
    // The identity matrix also serves as the point, the look-at position and the quaternion, since
    // those calls take float pointers too.
    float out[16], in[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    // Wrapping each call as a function of the id lets one loop try them all, and the name tells
    // which one failed.
    const struct {
        const char* what;
        std::function<bool(int)> call;
    } cases[] = {
        { "kill", [](int id) { return ovra::camera_kill(id); } },
        { "set_view_params", [&](int id) { return ovra::camera_set_view_params(id, in, in); } },
        { "bind", [](int id) { return ovra::camera_bind(id); } },
        { "update_perspective",
            [](int id) { return ovra::camera_update_perspective_projection(id, 60, 64, 64, 1, 10); } },
        { "update_ortho", [](int id) { return ovra::camera_update_ortho_projection(id, -1, 1, -1, 1, -1, 1); } },
        { "set_viewport", [](int id) { return ovra::camera_set_viewport(id, 0, 0, 8, 8); } },
        { "get_view_matrix", [&](int id) { return ovra::camera_get_view_matrix(id, out); } },
        { "get_projection_matrix", [&](int id) { return ovra::camera_get_projection_matrix(id, out); } },
        { "get_position", [&](int id) { return ovra::camera_get_position(id, out); } },
        { "get_view", [&](int id) { return ovra::camera_get_view(id, out); } },
        { "set_orientation", [&](int id) { return ovra::camera_set_orientation(id, in); } },
        { "get_orientation", [&](int id) { return ovra::camera_get_orientation(id, out); } },
        { "frustum_check_sphere", [&](int id) { return ovra::camera_frustum_check_sphere(id, 1.0f, in); } },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call(killed)) << c.what << " with a killed id";
        EXPECT_FALSE(c.call(0)) << c.what << " with id 0";
    }
    // The camera is alive here, so the null pointer alone must cause the failure.
    EXPECT_FALSE(ovra::camera_get_view_matrix(live, nullptr));
    EXPECT_FALSE(ovra::camera_get_projection_matrix(live, nullptr));
    EXPECT_FALSE(ovra::camera_get_position(live, nullptr));
    EXPECT_FALSE(ovra::camera_get_view(live, nullptr));
    EXPECT_FALSE(ovra::camera_set_orientation(live, nullptr));
    EXPECT_FALSE(ovra::camera_get_orientation(live, nullptr));
    EXPECT_FALSE(ovra::camera_frustum_check_sphere(live, 1.0f, nullptr));
    ovra::camera_update_frustum(killed, in, in); // nothing, no crash
    ovra::camera_render_tripod(killed, 0, 0, 8, 8);
    EXPECT_FALSE(ovra::camera_killall()); // kill-all of cameras answers false
    // The false answer does not mean that nothing was killed: the camera that was alive until then
    // can no longer be bound.
    EXPECT_FALSE(ovra::camera_bind(live));
}
