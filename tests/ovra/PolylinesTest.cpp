/*
 * Draws line objects, grids and wire shapes through a camera where one unit is one pixel, and
 * judges them by counting pixels of an exact colour. A test creates an object, calls draw, which
 * clears and renders it alone, then counts. Changes to width, range or colour are checked by
 * drawing again. Most counts are lower bounds, because the ends and joins of lines may gain or
 * lose a few pixels. The origin falls at pixel (32, 32), so coordinates ending in .5 run through
 * pixel centres.
 */
#include "ovra/support/FamilyFixture.h"

using ovra_test::FamilyTest;
using velk::test::GlTestContext;

namespace {

constexpr std::array<int, 3> kBlackRgb { 0, 0, 0 };

class OvraLines : public FamilyTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the program and camera are created on top of it.
        // TearDown goes the other way round.
        FamilyTest::SetUp();
        m_Program = color_program();
        // Deep enough for shapes that reach out of the z = 0 plane.
        m_Camera = ovra_test::make_pixel_camera(-100.0f, 100.0f);
        ASSERT_GT(m_Program, 0);
        ASSERT_GT(m_Camera, 0);
    }
    void TearDown() override
    {
        ovra::gpu_program_kill(m_Program);
        ovra::camera_kill(m_Camera);
        FamilyTest::TearDown();
    }

    // Draws the object on black with the colour program and the pixel camera.
    void draw(int id)
    {
        ovra::render_target_bind(0);
        ovra::camera_bind(m_Camera);
        ovra::renderer_clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        // With the depth test off, parts of one object that cross or coincide can't hide each
        // other by depth.
        ovra::renderer_depth_test(false);
        ovra::gpu_program_bind(m_Program);
        ovra::object_render(id);
    }

    // Goes through the whole view and counts exact matches of red, green and blue. Alpha is
    // ignored, and blended edge pixels don't count.
    int count(std::array<int, 3> rgb)
    {
        int n = 0;
        for (int y = 0; y < GlTestContext::kHeight; ++y)
            for (int x = 0; x < GlTestContext::kWidth; ++x) {
                const auto p = GlTestContext::pixel(x, y);
                // The comparison gives 0 or 1, which is added to the count.
                n += p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2];
            }
        return n;
    }

    int m_Program = 0;
    int m_Camera = 0;
};

} // namespace

TEST_F(OvraLines, WideLinePointsGetConsecutiveIndicesAndWhiteByDefault)
{
    const int line = ovra::polyline_wideline_create(4, 5.0f);
    ASSERT_GT(line, 0);
    // Three sides of a square, open on the left, because the last point isn't joined to the first.
    float points[4][4] = { { -20, 0, 0, 1 }, { 20, 0, 0, 1 }, { 20, 20, 0, 1 }, { -20, 20, 0, 1 } };
    for (int i = 0; i < 4; ++i) {
        int index = -1;
        ASSERT_TRUE(ovra::polyline_wideline_add_point(line, points[i], nullptr, &index));
        EXPECT_EQ(index, i);
    }
    // Full: the capacity is never exceeded.
    int index = -7;
    EXPECT_FALSE(ovra::polyline_wideline_add_point(line, points[0], nullptr, &index));
    // The output keeps its earlier value when the point is refused.
    EXPECT_EQ(index, -7);

    draw(line);
    const int white = count({ 255, 255, 255 });
    EXPECT_GT(white, 3 * 40 * 4); // three sides, 40 pixels long, about 5 wide
    // All lit pixels are pure white, so a null colour means white with no blended edges.
    EXPECT_EQ(white, GlTestContext::count_pixels_not(kBlackRgb));
    EXPECT_EQ(GlTestContext::pixel(32, 32), (std::array<int, 4> { 255, 255, 255, 255 })); // on (0, 0)
    EXPECT_EQ(GlTestContext::pixel(32, 42)[0], 0); // inside the square

    // After a reset the indices start again, and colours are the caller's.
    ovra::polyline_wideline_reset_points(line);
    float green[4] = { 0, 1, 0, 1 };
    ASSERT_TRUE(ovra::polyline_wideline_add_point(line, points[0], green, &index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(ovra::polyline_wideline_add_point(line, points[1], green, nullptr));
    ASSERT_TRUE(ovra::polyline_wideline_set_line_width(line, 1.0f));
    draw(line);
    // The line is 40 pixels long. Two are allowed to go missing at the ends.
    EXPECT_GE(count({ 0, 255, 0 }), 38);
    EXPECT_EQ(count({ 255, 255, 255 }), 0);
}

// Draws a strip of two segments whole, then with an empty range, then with the second segment
// alone.
TEST_F(OvraLines, LineStripDrawsItsVerticesOverItsRange)
{
    const int line = ovra::polyline_create(3);
    ASSERT_GT(line, 0);
    // x from -25.5 to 25.5 covers columns 6 to 57, about 51 pixels, and the second segment adds
    // about 31. The thresholds 45 and 75 sit a little below these sums.
    ovra::polyline_set_vertex_position(line, 0, -25.5f, -10.5f, 0, 1);
    ovra::polyline_set_vertex_position(line, 1, 25.5f, -10.5f, 0, 1);
    ovra::polyline_set_vertex_position(line, 2, 25.5f, 20.5f, 0, 1);
    ovra::polyline_set_vertex_color(line, 0, 1, 0, 0, 1);
    ovra::polyline_set_vertex_color(line, 1, 1, 0, 0, 1);
    // Past the vertex count: ignored.
    ovra::polyline_set_vertex_position(line, 3, 99, 99, 0, 1);
    // An index far beyond 32 bits, which must not wrap round to a valid vertex.
    ovra::polyline_set_vertex_color(line, 1ull << 40, 0, 0, 1, 1);
    draw(line);
    EXPECT_GE(count({ 255, 0, 0 }), 45); // the red first segment
    EXPECT_GE(GlTestContext::count_pixels_not(kBlackRgb), 75); // and the red-to-white second

    ovra::polyline_set_vertex_draw_range(line, 0, 0);
    draw(line);
    EXPECT_EQ(GlTestContext::count_pixels_not(kBlackRgb), 0);
    // Only the second segment: the column at x = 25.5.
    ovra::polyline_set_vertex_offsets(line, 1, 2);
    draw(line);
    bool outside = true;
    // The rectangle is columns 56 to 58 and rows 20 to 52, round the column at 57 that runs from
    // row 21 to 52.
    EXPECT_GE(GlTestContext::count_pixels_not(kBlackRgb, 56, 20, 3, 33, &outside), 28);
    EXPECT_FALSE(outside);
}

// Sizes of zero or far too large give id 0, and a killed line is refused by the later calls made
// on it.
TEST_F(OvraLines, CreationFailuresAndKilledLines)
{
    EXPECT_EQ(ovra::polyline_create(0), 0);
    EXPECT_EQ(ovra::polyline_create(1ull << 40), 0);
    EXPECT_EQ(ovra::polyline_wideline_create(0, 1.0f), 0);
    EXPECT_EQ(ovra::polyline_wideline_create(1ull << 40, 1.0f), 0);

    const int strip = ovra::polyline_create(2);
    const int wide = ovra::polyline_wideline_create(8, 2.0f);
    const int mesh = ovra::mesh_create_quad(1, 1);
    float point[4] = { 0, 0, 0, 1 };
    // Wide-line calls on a strip or a mesh are refused.
    for (int id : { strip, mesh, 0, 424242 }) {
        EXPECT_FALSE(ovra::polyline_wideline_add_point(id, point, nullptr, nullptr)) << id;
        EXPECT_FALSE(ovra::polyline_wideline_set_line_width(id, 3.0f)) << id;
    }
    EXPECT_FALSE(ovra::polyline_wideline_add_point(wide, nullptr, nullptr, nullptr));

    EXPECT_TRUE(ovra::object_set_position(wide, 1, 2, 3));
    EXPECT_TRUE(ovra::polyline_kill(wide));
    EXPECT_FALSE(ovra::polyline_kill(wide));
    EXPECT_FALSE(ovra::object_set_position(wide, 1, 2, 3));
    EXPECT_FALSE(ovra::object_render(wide));
    EXPECT_FALSE(ovra::polyline_wideline_add_point(wide, point, nullptr, nullptr));
    EXPECT_FALSE(ovra::polyline_kill(mesh)); // not a polyline
    // The refused polyline_kill must leave the mesh alive and able to draw.
    EXPECT_TRUE(ovra::object_render(mesh));

    EXPECT_TRUE(ovra::polyline_killall());
    EXPECT_FALSE(ovra::object_render(strip));
    EXPECT_TRUE(ovra::polyline_killall());
    ovra::mesh_kill(mesh);
}

TEST_F(OvraLines, GridDrawsItsLinesInTheirColours)
{
    const int grid = ovra::grid_create();
    ASSERT_GT(grid, 0);
    ovra::grid_set_lines_color(grid, 0.5f, 0.5f, 0.5f, 1);
    ovra::grid_set_main_lines_color(grid, 1, 1, 1, 1);
    ovra::grid_set_main_x_axis_color(grid, 1, 0, 0, 1);
    ovra::grid_set_main_z_axis_color(grid, 0, 0, 1, 1);
    // Lines every 10: grey at ±10, main (white) on the border, the axes through 0.
    ovra::grid_set_render_params(grid, 40, 40, 4, 4, true, true);
    // Looking down: the grid's XZ plane faces the camera.
    ASSERT_TRUE(ovra::object_set_orientation_euler_xyz(grid, 1.5707963f, 0, 0));
    // The half unit moves the lines from pixel borders onto pixel centres.
    ASSERT_TRUE(ovra::object_set_position(grid, 0.5f, 0.5f, 0));
    draw(grid);
    EXPECT_GE(count({ 255, 0, 0 }), 30);
    EXPECT_GE(count({ 0, 0, 255 }), 30);
    EXPECT_GE(count({ 255, 255, 255 }), 30); // the border
    // 0.5 × 255 is 127.5, which is read back as 128.
    EXPECT_GE(count({ 128, 128, 128 }), 60);

    // Options off: every line in the ordinary colour.
    ovra::grid_set_render_params(grid, 40, 40, 4, 4, false, false);
    draw(grid);
    EXPECT_EQ(count({ 255, 0, 0 }) + count({ 0, 0, 255 }) + count({ 255, 255, 255 }), 0);

    // Grid calls on other objects do nothing.
    const int mesh = ovra::mesh_create_quad(10, 10);
    ovra::grid_set_render_params(mesh, 4, 4, 1, 1, true, true);
    ovra::grid_set_lines_color(mesh, 1, 0, 0, 1);
    ovra::mesh_kill(mesh);
    EXPECT_TRUE(ovra::grid_killall());
    EXPECT_FALSE(ovra::object_render(grid));
}

TEST_F(OvraLines, ShapesAreObjectsWithTheirOwnSetters)
{
    const int bone = ovra::bone_create(20.0f, 8, 4.0f, 1, 1, 0, 1);
    const int circle = ovra::circle_create(10.0f, 32, 0, 1, 1, 1);
    // The colour is chosen to read back as whole values: 0.54901 × 255 gives 140 and 0.10196 × 255
    // gives 26.
    const int sphere = ovra::sphere_create(20.0f, 20, 0.54901f, 1, 0.10196f, 1);
    const int pyramid = ovra::pyramid_create(10.0f, 10.0f, 0.0f, 1, 0, 1, 1);
    for (int id : { bone, circle, sphere, pyramid }) {
        ASSERT_GT(id, 0);
        EXPECT_TRUE(ovra::object_set_position(id, 0.5f, 0.5f, 0)); // lines through pixel centres
    }
    EXPECT_TRUE(ovra::bone_update_length(bone, 25.0f));
    EXPECT_TRUE(ovra::pyramid_update_length(pyramid, 15.0f));
    EXPECT_TRUE(ovra::sphere_enable_rgb_mode(sphere, false));
    // A live object of another kind, id 0 and an unknown id are all refused by the setters of the
    // other shapes.
    for (int id : { circle, 0, 31337 }) {
        EXPECT_FALSE(ovra::bone_update_length(id, 1.0f)) << id;
        EXPECT_FALSE(ovra::pyramid_update_length(id, 1.0f)) << id;
        EXPECT_FALSE(ovra::sphere_enable_rgb_mode(id, true)) << id;
    }

    // The sphere faces the camera with its XY circle; RGB mode colours it blue.
    draw(sphere);
    EXPECT_GE(count({ 140, 255, 26 }), 80);
    EXPECT_TRUE(ovra::sphere_enable_rgb_mode(sphere, true));
    draw(sphere);
    EXPECT_EQ(count({ 140, 255, 26 }), 0);
    EXPECT_GE(count({ 0, 0, 255 }), 80);
    EXPECT_GE(count({ 255, 0, 0 }) + count({ 0, 255, 0 }), 20); // the edge-on circles

    // The pyramid's apex now reaches 15 up the Y axis.
    draw(pyramid);
    // The object sits at 0.5, so the apex is near row 47. Row 46 is lit and row 49 is past it. The
    // earlier length of 10 would have left row 46 dark.
    EXPECT_EQ(GlTestContext::pixel(32, 32 + 14)[2], 255);
    EXPECT_EQ(GlTestContext::pixel(32, 32 + 17)[2], 0);

    // The four functions share one signature, so the loop can call them through a pointer.
    for (auto killall : { ovra::bone_killall, ovra::circle_killall, ovra::sphere_killall, ovra::pyramid_killall })
        EXPECT_TRUE(killall());
    for (int id : { bone, circle, sphere, pyramid })
        EXPECT_FALSE(ovra::object_render(id)) << id;
}
