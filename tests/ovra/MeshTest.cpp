/*
 * Draws meshes through the ovra functions into a small off-screen view and judges them by the
 * pixels read back, by the bounds they report, or by the success value of a call. The fixture
 * supplies a session, a camera and a colour program. A drawing test builds a mesh, calls
 * begin_frame to clear and bind, renders, then reads pixels. begin_frame binds the fixture's
 * program, so a test with its own shader has to bind that afterwards. Tests of refusals run tables
 * of calls, whose labels show up in the failure message.
 */
#include "ovra/ovra.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

using velk::test::GlTestContext;
using velk::test::OvraSession;

namespace {

using Rgba = std::array<int, 4>;

// A camera looking down -Z at the origin with a 2 × 2 orthographic view, so that
// the whole 64 × 64 framebuffer spans x and y from -1 to 1.
class OvraMesh : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp, and googletest then skips the test body, so no test runs
    // with a missing context or program.
    void SetUp() override
    {
        ASSERT_TRUE(m_Session.ok()) << GlTestContext::error();
        // Near and far are -10 and 10, so geometry in the z = 0 plane lies well inside the depth
        // range.
        m_Camera = ovra::camera_create_ortho(-1, 1, -1, 1, -10, 10);
        ovra::camera_set_viewport(m_Camera, 0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
        // The program multiplies the vertex colour by the uniform "tint". Tests that leave the
        // tint alone expect the vertex colours unchanged.
        m_Program = ovra::gpu_program_create_from_memory(
            "Color", velk::test::kColorVertexShader, velk::test::kColorPixelShader);
        ASSERT_NE(m_Program, 0);
    }

    // Clears to opaque black and depth 1, then binds the fixture's camera and program. A failing
    // ASSERT returns from this helper only, so the calling test still runs on, though it is marked
    // as failed.
    void begin_frame()
    {
        ovra::renderer_clear_color_depth_buffers(0, 0, 0, 1, 1);
        ASSERT_TRUE(ovra::camera_bind(m_Camera));
        ASSERT_TRUE(ovra::gpu_program_bind(m_Program));
    }

    // A red quad of 1 × 1 in the middle of the view.
    int red_quad()
    {
        // One unit is 32 pixels (64 pixels over 2 units), so the quad runs from -0.5 to 0.5 and
        // covers pixels 16 to 47 on both axes.
        const int quad = ovra::mesh_create_quad(1.0f, 1.0f);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        for (unsigned long long i = 0; i < 4; ++i)
            EXPECT_TRUE(ovra::mesh_set_vertex_color(quad, i, 1, 0, 0, 1));
        // The id is handed to the test. Nothing in the fixture kills the mesh.
        return quad;
    }

    // Being a member, the session is built with the fixture before SetUp runs, and it outlives the
    // test body. The camera and program below are plain ids, which this class doesn't release
    // itself.
    OvraSession m_Session;
    int m_Camera = 0;
    int m_Program = 0;
};

// Pixels are compared as whole channel values from 0 to 255, so a shader output of 1.0 reads back
// as 255.
const Rgba kRed { 255, 0, 0, 255 };
const Rgba kBlack { 0, 0, 0, 255 };

} // namespace

// Renders the same quad under two tints. The first result, black, could also come from nothing
// being drawn. The second frame rules that out.
TEST_F(OvraMesh, QuadWithAConstantColourProgramReadsBackItsColour)
{
    const int quad = red_quad();
    begin_frame();
    // The tint is set after begin_frame, while the program is bound. Its zero red channel cancels
    // the quad's only colour.
    ASSERT_TRUE(ovra::gpu_program_set_uniform_4f(m_Program, "tint", 0.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(ovra::object_render(quad));
    // Pixel 32 has its centre at 32.5 / 32 - 1, about 0.016, just beside the origin and well
    // inside the quad.
    EXPECT_EQ(GlTestContext::pixel(32, 32), kBlack); // red × (0, 1, 1)

    begin_frame();
    ASSERT_TRUE(ovra::gpu_program_set_uniform_4f(m_Program, "tint", 1.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(ovra::object_render(quad));
    EXPECT_EQ(GlTestContext::pixel(32, 32), kRed);
    // Pixel 2 has its centre at about -0.92, beyond the quad's edge at -0.5.
    EXPECT_EQ(GlTestContext::pixel(2, 2), kBlack); // outside the quad
    // The 1 × 1 quad covers the middle half of the 64-pixel view.
    EXPECT_EQ(GlTestContext::count_pixels_not({ 0, 0, 0 }), 32 * 32);
}

// A killed id has to fail in both rendering and a second kill, and the frame has to stay as it was
// cleared.
TEST_F(OvraMesh, KilledObjectNoLongerDraws)
{
    const int quad = red_quad();
    ASSERT_TRUE(ovra::mesh_kill(quad));
    begin_frame();
    EXPECT_FALSE(ovra::object_render(quad));
    EXPECT_EQ(GlTestContext::pixel(32, 32), kBlack);
    EXPECT_FALSE(ovra::mesh_kill(quad));
}

// Places one quad in four ways and samples three points along the diagonal, which tells a shift
// from a growth and from a turn in place.
TEST_F(OvraMesh, TransformsMoveTheDrawnObject)
{
    const int quad = red_quad();
    // The matrix is column by column, so the translation sits in elements 12 to 14. A shift of 0.6
    // puts the quad between 0.1 and 1.1, leaving the centre black and covering pixel 56, whose
    // centre is at about 0.77.
    const float translate[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.6f, 0.6f, 0, 1 };
    // Scaling by 4 stretches the quad to ±2, past the whole view, so all three samples are red.
    // The half turn keeps it within ±0.5, so both corner samples stay black.
    const struct {
        const char* what;
        std::function<void()> place;
        Rgba centre, upperRight, lowerLeft;
    } cases[] = {
        { "position", [&] { ovra::object_set_position(quad, 0.6f, 0.6f, 0); }, kBlack, kRed, kBlack },
        { "scale", [&] { ovra::object_set_scale(quad, 4, 4, 1); }, kRed, kRed, kRed },
        { "matrix", [&] { ovra::object_set_transform(quad, const_cast<float*>(translate)); }, kBlack, kRed, kBlack },
        // A half turn about Y shows the back of the quad; with culling off it still covers the centre.
        { "euler", [&] { ovra::object_set_orientation_euler_xyz(quad, 0, 3.14159265f, 0); }, kRed, kBlack, kBlack },
    };
    for (const auto& c : cases) {
        const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        // Starts from the identity so that no case builds on the one before. Without it the euler
        // case would begin from the 0.6 shift of the matrix case, and its centre sample would be
        // black.
        ovra::object_set_transform(quad, const_cast<float*>(identity));
        c.place();
        begin_frame();
        ASSERT_TRUE(ovra::object_render(quad));
        EXPECT_EQ(GlTestContext::pixel(32, 32), c.centre) << c.what;
        EXPECT_EQ(GlTestContext::pixel(56, 56), c.upperRight) << c.what;
        EXPECT_EQ(GlTestContext::pixel(4, 4), c.lowerLeft) << c.what;
    }
}

// Fills a mesh wholly from the caller's arrays, then checks that the triangles cover exactly one
// quarter of the view.
TEST_F(OvraMesh, CallerFilledMeshDrawsItsTrianglesAndColours)
{
    // Two triangles covering the lower-left quarter of the view, green.
    float positions[] = { -1, -1, 0, 1, 0, -1, 0, 1, 0, 0, 0, 1, -1, 0, 0, 1 };
    // Four floats per vertex, as with the positions: 16 values for 4 vertices.
    float colors[] = { 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1 };
    // Three indices per triangle. Both triangles use vertices 0 and 2, so they meet along the
    // diagonal and leave no gap in the square.
    unsigned int faces[] = { 0, 1, 2, 0, 2, 3 };
    // Four vertices and two faces, the sizes that the arrays above have to match.
    const int mesh = ovra::mesh_create(4, 2);
    // The null arguments stand for attributes that this mesh doesn't supply, and the call still
    // succeeds.
    ASSERT_TRUE(ovra::mesh_set_vertices_attribs(mesh, positions, nullptr, colors, nullptr));
    ASSERT_TRUE(ovra::mesh_set_faces_indices(mesh, faces));
    begin_frame();
    ASSERT_TRUE(ovra::object_render(mesh));
    EXPECT_EQ(GlTestContext::pixel(8, 8), (Rgba { 0, 255, 0, 255 }));
    EXPECT_EQ(GlTestContext::pixel(48, 48), kBlack);
    // Starts as true, so that the false expected below shows the count really wrote it.
    bool outside = true;
    // The range -1 to 0 maps to pixels 0 to 31, so the 32 × 32 rectangle at the corner is full and
    // nothing is lit beyond it.
    EXPECT_EQ(GlTestContext::count_pixels_not({ 0, 0, 0 }, 0, 0, 32, 32, &outside), 32 * 32);
    EXPECT_FALSE(outside);

    // All-null arrays change nothing.
    EXPECT_TRUE(ovra::mesh_update_vertex_attrib_buffers(mesh, nullptr, nullptr, nullptr, nullptr));
    begin_frame();
    ovra::object_render(mesh);
    EXPECT_EQ(GlTestContext::pixel(8, 8), (Rgba { 0, 255, 0, 255 }));
}

// Sends a colour through an attribute of the caller's own naming. The shader writes nothing but
// that attribute, so a blue pixel can only come from the user buffer.
TEST_F(OvraMesh, UserAttributeFeedsItsShaderLocation)
{
    const char* vs = R"(#version 150
in vec4 tvk3d_Position;
in vec4 Weights;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
out vec4 vColor;
void main() { gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position; vColor = Weights; }
)";
    const char* ps = "#version 150\nin vec4 vColor;\nout vec4 c;\nvoid main() { c = vColor; }\n";
    const int program = ovra::gpu_program_create_from_memory("Weights", vs, ps);
    ASSERT_NE(program, 0);
    // The program and the mesh are both told location 6. If the two differed, the shader would
    // read Weights from a location that the mesh's buffer doesn't feed.
    ASSERT_TRUE(ovra::gpu_program_set_vertex_attrib(program, "Weights", 6));
    // The third argument asks for one user attribute, which is then addressed as index 0.
    const int quad = ovra::mesh_create_v2(4, 2, 1);
    // The corners reach ±1, so the quad fills the view.
    float positions[] = { -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1 };
    float blue[16] = { 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1 };
    unsigned int faces[] = { 0, 1, 2, 0, 2, 3 };
    ASSERT_TRUE(ovra::mesh_set_vertices_attribs(quad, positions, nullptr, nullptr, nullptr));
    ASSERT_TRUE(ovra::mesh_set_faces_indices(quad, faces));
    // Ties user attribute 0 to the name and location given to the program above. Its data follows
    // in a separate call.
    ASSERT_TRUE(ovra::mesh_set_vertex_attrib_name_and_location(quad, 0, "Weights", 6));
    ASSERT_TRUE(ovra::mesh_update_user_vertex_attrib_buffer(quad, 0, blue));
    begin_frame();
    // Has to follow begin_frame, which has just bound the fixture's colour program.
    ASSERT_TRUE(ovra::gpu_program_bind(program));
    ASSERT_TRUE(ovra::object_render(quad));
    EXPECT_EQ(GlTestContext::pixel(32, 32), (Rgba { 0, 0, 255, 255 }));
}

// Draws two copies in one call, then checks what state the mesh is left in, and last the calls
// that have to be refused.
TEST_F(OvraMesh, InstancesDrawEachCopyAtItsTransformWithItsOwnValues)
{
    // The copy's matrix takes the place of the model-view matrix, so only the projection comes
    // from a uniform. A mat4 attribute takes up four consecutive locations, one per column.
    const char* vs = R"(#version 150
in vec4 tvk3d_Position;
in mat4 tvk3d_InstanceModelView;
in vec4 tvk3d_Instance0;
uniform mat4 tvk3d_ProjectionMatrix;
out vec4 vColor;
void main() { gl_Position = tvk3d_ProjectionMatrix * tvk3d_InstanceModelView * tvk3d_Position; vColor = tvk3d_Instance0; }
)";
    const char* ps = "#version 150\nin vec4 vColor;\nout vec4 c;\nvoid main() { c = vColor; }\n";
    const int program = ovra::gpu_program_create_from_memory("Instances", vs, ps);
    ASSERT_NE(program, 0);
    const int quad = red_quad();
    // Two copies of the 1 × 1 quad, scaled by half: lower left in blue, upper right in green.
    const float transforms[32] = { 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -0.5f, -0.5f, 0, 1, //
        0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1 };
    // One group of four floats per copy, in the same order as the matrices.
    const float values[8] = { 0, 0, 1, 1, 0, 1, 0, 1 };
    begin_frame();
    ASSERT_TRUE(ovra::gpu_program_bind(program));
    // The last two arguments are the 2 copies and the 1 group of four values that belongs to each.
    ASSERT_TRUE(ovra::mesh_render_instances(quad, transforms, values, 2, 1));
    // The first copy spans -0.75 to -0.25, which is pixels 8 to 23. The second spans 0.25 to 0.75,
    // pixels 40 to 55.
    EXPECT_EQ(GlTestContext::pixel(16, 16), (Rgba { 0, 0, 255, 255 }));
    EXPECT_EQ(GlTestContext::pixel(48, 48), (Rgba { 0, 255, 0, 255 }));
    // Upper left, where a copy would land if the x and y shifts of the two matrices were mixed.
    EXPECT_EQ(GlTestContext::pixel(16, 48), kBlack);
    // Half of a 32-pixel quad is 16 pixels a side, so two copies that don't overlap light 512
    // pixels.
    EXPECT_EQ(GlTestContext::count_pixels_not({ 0, 0, 0 }), 2 * 16 * 16);

    // The mesh keeps the last copy's transform, and draws on its own again through a program of its own.
    begin_frame();
    ASSERT_TRUE(ovra::object_render(quad));
    // Red again: the values given to the copies didn't replace the quad's own vertex colours.
    EXPECT_EQ(GlTestContext::pixel(48, 48), kRed);
    EXPECT_EQ(GlTestContext::count_pixels_not({ 0, 0, 0 }), 16 * 16);

    // Refused, drawing nothing: a program without the copies' matrix, a missing argument, an unknown mesh.
    const struct {
        const char* what;
        int program, mesh;
        const float* transforms;
        const float* values;
    } refused[] = {
        { "program without the matrix", m_Program, quad, transforms, values },
        { "no transforms", program, quad, nullptr, values },
        { "no values", program, quad, transforms, nullptr },
        { "unknown mesh", program, quad + 1000, transforms, values },
    };
    for (const auto& r : refused) {
        // Clears before each refused call, so a count of 0 means that this call drew nothing.
        begin_frame();
        ASSERT_TRUE(ovra::gpu_program_bind(r.program));
        EXPECT_FALSE(ovra::mesh_render_instances(r.mesh, r.transforms, r.values, 2, 1)) << r.what;
        EXPECT_EQ(GlTestContext::count_pixels_not({ 0, 0, 0 }), 0) << r.what;
    }
}

// Both calls name the program by id, so the test needs no frame. The four values are exact in
// binary, which makes comparing them for equality sound.
TEST_F(OvraMesh, AUniformReadsBackTheValueLastSet)
{
    // Filled with zeros, which differ from all four expected values, so a read that wrote nothing
    // would fail.
    float value[4] = { 0, 0, 0, 0 };
    ASSERT_TRUE(ovra::gpu_program_set_uniform_4f(m_Program, "tint", 0.25f, 0.5f, 0.75f, 1.0f));
    ASSERT_TRUE(ovra::gpu_program_get_uniform_4f(m_Program, "tint", value));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array<float, 4> { value[0], value[1], value[2], value[3] }),
        (std::array<float, 4> { 0.25f, 0.5f, 0.75f, 1.0f }));
    // An unknown uniform, an unknown program and a null destination each have to give false.
    EXPECT_FALSE(ovra::gpu_program_get_uniform_4f(m_Program, "NoSuchUniform", value));
    EXPECT_FALSE(ovra::gpu_program_get_uniform_4f(m_Program + 1000, "tint", value));
    EXPECT_FALSE(ovra::gpu_program_get_uniform_4f(m_Program, "tint", nullptr));
}

// Checks the generated shapes by their local bounding boxes, without drawing them.
TEST_F(OvraMesh, BuiltShapesCoverTheirExtent)
{
    // The expected sizes follow from the arguments. The torus has radii 1 and 0.25, so it is 2 ×
    // (1 + 0.25) = 2.5 wide and 2 × 0.25 = 0.5 high, lying in the XZ plane. The plane is flat in
    // y.
    const struct {
        const char* what;
        std::function<int()> create;
        std::array<float, 3> size;
    } cases[] = {
        { "box", [] { return ovra::mesh_create_box(1, 2, 3, 2, 2, 2); }, { 1, 2, 3 } },
        { "sphere", [] { return ovra::mesh_create_sphere(0.5f, 32.9f, 32.1f); }, { 1, 1, 1 } },
        { "plane", [] { return ovra::mesh_create_plane(4, 2, 3, 3, 0, 0, 0); }, { 4, 0, 2 } },
        { "torus", [] { return ovra::mesh_create_torus(1.0f, 0.25f, 24.0f); }, { 2.5f, 0.5f, 2.5f } },
        { "quad", [] { return ovra::mesh_create_quad(3, 1); }, { 3, 1, 0 } },
    };
    for (const auto& c : cases) {
        const int mesh = c.create();
        ASSERT_GT(mesh, 0) << c.what;
        // The bounds are computed on request, so this comes before they are read.
        ASSERT_TRUE(ovra::object_update_bounding_volume(mesh, true, nullptr));
        // Filled with -1, which no case expects, so an output left unwritten fails.
        float size[3] = { -1, -1, -1 }, centre[3] = { -1, -1, -1 };
        ASSERT_TRUE(ovra::object_get_bounding_box(mesh, true, centre, size));
        for (int i = 0; i < 3; ++i) {
            // The tolerance leaves room for round shapes made of flat segments, whose vertices may
            // fall a little short of the true extent.
            EXPECT_NEAR(size[i], c.size[i], 0.02f) << c.what << " axis " << i;
            EXPECT_NEAR(centre[i], 0.0f, 0.02f) << c.what << " axis " << i;
        }
    }
    const int knot = ovra::mesh_create_pqtorus(2, 3, 1.0f, 0.2f, 1.0f, 64, 8, 0, 0, 0, 0);
    ASSERT_TRUE(ovra::object_update_bounding_volume(knot, true, nullptr));
    float radius = 0;
    ASSERT_TRUE(ovra::object_get_bounding_sphere(knot, true, &radius, nullptr));
    // Only a lower bound: the knot has to reach beyond its first radius of 1.
    EXPECT_GT(radius, 1.0f);

    const int quad = ovra::mesh_create_quad(1, 1);
    ASSERT_TRUE(ovra::mesh_quad_update_size(quad, 2, 6));
    // The update passes false, yet the local box is read below, so it has to refresh the local
    // bounds too.
    ASSERT_TRUE(ovra::object_update_bounding_volume(quad, false, nullptr));
    float size[3];
    ASSERT_TRUE(ovra::object_get_bounding_box(quad, true, nullptr, size));
    EXPECT_FLOAT_EQ(size[0], 2.0f);
    EXPECT_FLOAT_EQ(size[1], 6.0f);
    const int box = ovra::mesh_create_box(1, 1, 1, 1, 1, 1);
    EXPECT_FALSE(ovra::mesh_quad_update_size(box, 2, 2)); // not a quad
}

// Works from a box whose bounds can be worked out by hand, first with its own position and then
// under a parent matrix.
TEST_F(OvraMesh, GlobalBoundsFollowTheTransformAndTheParentMatrix)
{
    const int box = ovra::mesh_create_box(2, 4, 6, 1, 1, 1);
    ovra::object_set_position(box, 1, 2, 3);
    ASSERT_TRUE(ovra::object_update_bounding_volume(box, false, nullptr));
    float centre[3], size[3], radius = 0;
    ASSERT_TRUE(ovra::object_get_bounding_box(box, false, centre, size));
    // Small whole numbers are exact in a float, so these compare for equality. Moving the box
    // shifts its centre and leaves its size alone.
    EXPECT_EQ((std::array<float, 3> { centre[0], centre[1], centre[2] }), (std::array<float, 3> { 1, 2, 3 }));
    EXPECT_EQ((std::array<float, 3> { size[0], size[1], size[2] }), (std::array<float, 3> { 2, 4, 6 }));
    ASSERT_TRUE(ovra::object_get_bounding_box(box, true, centre, nullptr));
    EXPECT_EQ((std::array<float, 3> { centre[0], centre[1], centre[2] }), (std::array<float, 3> { 0, 0, 0 }));

    // Scales by 2 and shifts x by 10, so the centre (1, 2, 3) becomes (2 + 10, 4, 6) = (12, 4, 6).
    float parent[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1 };
    ASSERT_TRUE(ovra::object_update_bounding_volume(box, false, parent));
    ASSERT_TRUE(ovra::object_get_bounding_sphere(box, false, &radius, centre));
    EXPECT_EQ((std::array<float, 3> { centre[0], centre[1], centre[2] }), (std::array<float, 3> { 12, 4, 6 }));
    // The half sizes 1, 2 and 3 double to 2, 4 and 6, and the square root of 4 + 16 + 36 = 56 is
    // about 7.48.
    EXPECT_NEAR(radius, std::sqrt(4.0f + 16.0f + 36.0f), 1e-4f); // twice the local half-diagonal
}

// The counts given at creation bound every setter: nothing is written past them.
TEST_F(OvraMesh, SettersRefuseToWritePastTheCreatedCounts)
{
    // Three vertices, one face and one user attribute, so the last valid indices are 2, 0 and 0.
    const int mesh = ovra::mesh_create_v2(3, 1, 1);
    const int noFaces = ovra::mesh_create(3, 0);
    // Holds four vertices of four floats, so even the call that asks for one vertex too many is
    // given a large enough source.
    float four[16] = {};
    unsigned int faces[3] = { 0, 1, 2 };
    // Index 3 is the first that a mesh of three vertices doesn't have.
    unsigned int outOfRange[3] = { 0, 1, 3 };
    const struct {
        const char* what;
        std::function<bool()> call;
        bool result;
    } cases[] = {
        { "position of the last vertex", [&] { return ovra::mesh_set_vertex_position(mesh, 2, 1, 2, 3); }, true },
        { "position past the end", [&] { return ovra::mesh_set_vertex_position(mesh, 3, 1, 2, 3); }, false },
        { "normal past the end", [&] { return ovra::mesh_set_vertex_normal(mesh, 3, 0, 1, 0); }, false },
        { "colour past the end", [&] { return ovra::mesh_set_vertex_color(mesh, 3, 1, 1, 1, 1); }, false },
        { "uv past the end", [&] { return ovra::mesh_set_vertex_uv0(mesh, 99, 1, 1); }, false },
        { "positions up to the count", [&] { return ovra::mesh_set_vertices_position(mesh, four, 3); }, true },
        { "positions past the count", [&] { return ovra::mesh_set_vertices_position(mesh, four, 4); }, false },
        { "user attribute 0", [&] { return ovra::mesh_update_user_vertex_attrib_buffer(mesh, 0, four); }, true },
        { "user attribute 1 of 1", [&] { return ovra::mesh_update_user_vertex_attrib_buffer(mesh, 1, four); }, false },
        { "name of user attribute 1 of 1",
            [&] { return ovra::mesh_set_vertex_attrib_name_and_location(mesh, 1, "x", 5); }, false },
        { "faces", [&] { return ovra::mesh_set_faces_indices(mesh, faces); }, true },
        { "faces naming a missing vertex", [&] { return ovra::mesh_set_faces_indices(mesh, outOfRange); }, false },
        { "faces of a mesh without faces", [&] { return ovra::mesh_set_faces_indices(noFaces, faces); }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.result) << c.what;
}

// Draws the axes at an object that is itself not rendered, so the lit pixels belong to the tripod
// alone.
TEST_F(OvraMesh, TripodDrawsAxesAtTheObject)
{
    // Placed on the centre of pixel (16, 16) so that the axis lines fall on whole pixels.
    const float centre = 16.5f / 32.0f - 1.0f;
    const int quad = ovra::mesh_create_quad(0.1f, 0.1f);
    ovra::object_set_position(quad, centre, centre, 0);
    // 0.4 units are 12.8 pixels, so the axes run from 16.5 to about 29.3, and the samples at 24
    // lie on them.
    ovra::tripod_set_axis_length(0.4f);
    begin_frame();
    // Noted after begin_frame, to compare once the tripod has drawn with whatever program it uses.
    const unsigned program = ovra::gpu_program_gl_get_current_program();
    ovra::tripod_render_object(quad);
    EXPECT_EQ(GlTestContext::pixel(24, 16), kRed); // X axis
    EXPECT_EQ(GlTestContext::pixel(16, 24), (Rgba { 0, 255, 0, 255 })); // Y axis
    EXPECT_EQ(GlTestContext::pixel(40, 40), kBlack);
    EXPECT_EQ(ovra::gpu_program_gl_get_current_program(), program); // the caller's program stays bound
    ovra::tripod_render_object(0); // unknown id: nothing drawn, no crash
}

// A new mesh has no children, and asking for one gives id 0. After killing everything the old id
// is refused.
TEST_F(OvraMesh, ChildrenAndKillAll)
{
    const int box = ovra::mesh_create_box(1, 1, 1, 1, 1, 1);
    EXPECT_EQ(ovra::object_get_num_children(box), 0u);
    EXPECT_EQ(ovra::object_get_child(box, 0), 0);
    EXPECT_TRUE(ovra::object_set_transform_order_srt(box));
    EXPECT_TRUE(ovra::object_set_transform_order_str(box));
    EXPECT_TRUE(ovra::mesh_killall());
    EXPECT_FALSE(ovra::object_set_position(box, 0, 0, 0));
    EXPECT_TRUE(ovra::mesh_killall()); // on an empty table as well
}

// Every object operation on an unknown id, or with a null pointer, gives its failure value.
TEST_F(OvraMesh, FailureValuesForUnknownIdsAndNullPointers)
{
    // A killed id was once valid, which tests more than a number that was never handed out.
    const int killed = ovra::mesh_create(3, 1);
    ASSERT_TRUE(ovra::mesh_kill(killed));
    // Serves as matrix, vertex data and output in turn. The bounds calls may write to it, so it
    // isn't const.
    float buffer[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    unsigned int faces[3] = { 0, 1, 2 };
    // Results that aren't bool are compared with 0, so false means failure throughout the table.
    const struct {
        const char* what;
        std::function<bool(int)> call;
    } cases[] = {
        { "quad_update_size", [](int id) { return ovra::mesh_quad_update_size(id, 1, 1); } },
        { "attrib_name", [](int id) { return ovra::mesh_set_vertex_attrib_name_and_location(id, 0, "a", 1); } },
        { "update_buffers", [&](int id) { return ovra::mesh_update_vertex_attrib_buffers(id, buffer, 0, 0, 0); } },
        { "set_attribs", [&](int id) { return ovra::mesh_set_vertices_attribs(id, buffer, 0, 0, 0); } },
        { "user_buffer", [&](int id) { return ovra::mesh_update_user_vertex_attrib_buffer(id, 0, buffer); } },
        { "faces", [&](int id) { return ovra::mesh_set_faces_indices(id, faces); } },
        { "vertex_position", [](int id) { return ovra::mesh_set_vertex_position(id, 0, 0, 0, 0); } },
        { "vertices_position", [&](int id) { return ovra::mesh_set_vertices_position(id, buffer, 1); } },
        { "vertex_normal", [](int id) { return ovra::mesh_set_vertex_normal(id, 0, 0, 0, 0); } },
        { "vertex_color", [](int id) { return ovra::mesh_set_vertex_color(id, 0, 0, 0, 0, 0); } },
        { "vertex_uv0", [](int id) { return ovra::mesh_set_vertex_uv0(id, 0, 0, 0); } },
        { "kill", [](int id) { return ovra::mesh_kill(id); } },
        { "render", [](int id) { return ovra::object_render(id); } },
        { "position", [](int id) { return ovra::object_set_position(id, 0, 0, 0); } },
        { "euler", [](int id) { return ovra::object_set_orientation_euler_xyz(id, 0, 0, 0); } },
        { "scale", [](int id) { return ovra::object_set_scale(id, 1, 1, 1); } },
        { "transform", [&](int id) { return ovra::object_set_transform(id, buffer); } },
        { "order_srt", [](int id) { return ovra::object_set_transform_order_srt(id); } },
        { "order_str", [](int id) { return ovra::object_set_transform_order_str(id); } },
        { "num_children", [](int id) { return ovra::object_get_num_children(id) != 0; } },
        { "child", [](int id) { return ovra::object_get_child(id, 0) != 0; } },
        { "update_bounds", [](int id) { return ovra::object_update_bounding_volume(id, false, nullptr); } },
        { "bounding_box", [&](int id) { return ovra::object_get_bounding_box(id, false, buffer, buffer); } },
        { "bounding_sphere", [&](int id) { return ovra::object_get_bounding_sphere(id, false, buffer, buffer); } },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call(killed)) << c.what << " with a killed id";
        EXPECT_FALSE(c.call(0)) << c.what << " with id 0";
        // The camera's id is live but belongs to another kind of object, so the id merely existing
        // must not be enough.
        EXPECT_FALSE(c.call(m_Camera)) << c.what << " with a camera's id";
    }
    // A live mesh, so the null pointer is the only reason left for the refusals below.
    const int live = ovra::mesh_create(3, 1);
    EXPECT_FALSE(ovra::mesh_update_user_vertex_attrib_buffer(live, 0, nullptr));
    EXPECT_FALSE(ovra::mesh_set_faces_indices(live, nullptr));
    EXPECT_FALSE(ovra::mesh_set_vertices_position(live, nullptr, 1));
    EXPECT_FALSE(ovra::object_set_transform(live, nullptr));
    // Null outputs are allowed: the caller may ask for only part of the bounds, or for none.
    EXPECT_TRUE(ovra::object_get_bounding_box(live, true, nullptr, nullptr));
    EXPECT_TRUE(ovra::object_get_bounding_sphere(live, true, nullptr, nullptr));
}
