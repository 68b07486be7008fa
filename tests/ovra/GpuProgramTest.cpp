/*
 * Checks ovra's GPU programs by drawing: a test compiles a small shader pair, feeds it a value
 * through a uniform setter, a matrix or a vertex stream, draws a quad over the view and reads the
 * colour of the centre pixel. The shaders turn the value into a colour, so a wrong or missing
 * value shows as a wrong pixel. Further tests cover creation from memory and files, the log of a
 * failed compile, raw GL handles, and the results for ids and names that do not fit.
 */
#include "ovra/ovra.h"
#include "support/GlTestContext.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using velk::test::GlTestContext;
using velk::test::OvraSession;

namespace {

using Rgba = std::array<int, 4>;

// Shared by all tests of the file that read the log, so a test clears it before the calls whose
// lines it counts.
std::vector<std::string>& logged()
{
    static std::vector<std::string> lines;
    return lines;
}

void collect(const char* line, void*)
{
    logged().push_back(line);
}

// A full-view quad drawn with a program whose colour comes from one uniform.
class OvraGpuProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Session.ok()) << GlTestContext::error();
        // The view spans -1 to 1 on both axes, so the 2 x 2 quad below fills it exactly. The depth
        // range of -10 to 10 leaves room to move the quad along z.
        m_Camera = ovra::camera_create_ortho(-1, 1, -1, 1, -10, 10);
        ovra::camera_set_viewport(m_Camera, 0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
        m_Quad = ovra::mesh_create_quad(2, 2);
    }

    // Clears to opaque black first, so a draw that puts nothing on the screen returns { 0, 0, 0,
    // 255 } and not the colour of the case before. The camera and the program are bound ahead of
    // the render call, which uses both.
    Rgba draw_with(int program)
    {
        ovra::renderer_clear_color_depth_buffers(0, 0, 0, 1, 1);
        EXPECT_TRUE(ovra::camera_bind(m_Camera));
        EXPECT_TRUE(ovra::gpu_program_bind(program));
        EXPECT_TRUE(ovra::object_render(m_Quad));
        return GlTestContext::pixel(32, 32);
    }

    OvraSession m_Session;
    int m_Camera = 0;
    int m_Quad = 0;
};

// Passes nothing on to the pixel stage, so it links with any pixel shader that takes no inputs,
// such as those made by pixel_shader.
const char* const kPositionOnly = R"(#version 150
in vec4 tvk3d_Position;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
void main() { gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position; }
)";

// The declaration lands at global scope and may be empty; the colour must be an expression of type
// vec4, as it is assigned to the output directly.
std::string pixel_shader(const std::string& declaration, const std::string& colour)
{
    return "#version 150\n" + declaration + "\nout vec4 c;\nvoid main() { c = " + colour + "; }\n";
}

} // namespace

TEST_F(OvraGpuProgram, EveryUniformSetterReachesTheShader)
{
    // Each row declares a uniform u, turns it into a colour and names the pixel expected once the
    // setter has run. In the first row 4 / 4.0 gives 1.0, so red reads 255.
    const struct {
        const char* what;
        std::string declaration, colour;
        std::function<bool(int)> set;
        Rgba expected;
    } cases[] = {
        { "1i", "uniform int u;", "vec4(float(u) / 4.0, 0, 0, 1)",
            [](int p) { return ovra::gpu_program_set_uniform_1i(p, "u", 4); }, { 255, 0, 0, 255 } },
        { "1f", "uniform float u;", "vec4(0, u, 0, 1)",
            [](int p) { return ovra::gpu_program_set_uniform_1f(p, "u", 1.0f); }, { 0, 255, 0, 255 } },
        { "4f", "uniform vec4 u;", "u", [](int p) { return ovra::gpu_program_set_uniform_4f(p, "u", 0, 0, 1, 1); },
            { 0, 0, 255, 255 } },
        { "1fv", "uniform float u[2];", "vec4(u[0], u[1], 0, 1)",
            [](int p) {
                // Red comes from u[0] and green from u[1], so yellow appears only if both elements
                // arrive.
                float v[2] = { 1, 1 };
                return ovra::gpu_program_set_uniform_1fv(p, "u", v, 2);
            },
            { 255, 255, 0, 255 } },
        { "2fv", "uniform vec2 u[2];", "vec4(u[1], 0, 1)",
            [](int p) {
                // The count is in vectors, not floats: four floats are two vec2. The colour reads
                // u[1], which is (0, 1), so sending just the first vector would leave the pixel
                // black.
                float v[4] = { 0, 0, 0, 1 };
                return ovra::gpu_program_set_uniform_2fv(p, "u", v, 2);
            },
            { 0, 255, 0, 255 } },
        { "3fv", "uniform vec3 u;", "vec4(u, 1)",
            [](int p) {
                float v[3] = { 1, 0, 1 };
                return ovra::gpu_program_set_uniform_3fv(p, "u", v, 1);
            },
            { 255, 0, 255, 255 } },
        { "4fv", "uniform vec4 u[3];", "u[2]",
            [](int p) {
                // Three vec4 take twelve floats. The shader reads the last, (0, 1, 1, 1), which
                // gives cyan.
                float v[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1 };
                return ovra::gpu_program_set_uniform_4fv(p, "u", v, 3);
            },
            { 0, 255, 255, 255 } },
        { "3x3f", "uniform mat3 u;", "vec4(u[2], 1)",
            [](int p) {
                // Matrices are passed column by column: floats 6 to 8 form column u[2], here (1,
                // 0, 0), which is red. Read as rows, the same floats would make that column zero
                // and the pixel black.
                float v[9] = { 0, 0, 0, 0, 0, 0, 1, 0, 0 };
                return ovra::gpu_program_set_uniform_3x3f(p, "u", v, 1);
            },
            { 255, 0, 0, 255 } },
        { "4x4f", "uniform mat4 u;", "u * vec4(0, 0, 0, 1)", // the translation column
            [](int p) {
                // Multiplying by (0, 0, 0, 1) picks out the fourth column, the last four floats
                // (0, 1, 0, 1), so the pixel is green. A transposed matrix would give opaque
                // black.
                float v[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1 };
                return ovra::gpu_program_set_uniform_4x4f(p, "u", v, 1);
            },
            { 0, 255, 0, 255 } },
    };
    for (const auto& c : cases) {
        const std::string ps = pixel_shader(c.declaration, c.colour);
        const int program = ovra::gpu_program_create_from_memory(c.what, kPositionOnly, ps.c_str());
        ASSERT_NE(program, 0) << c.what;
        // The uniform is set before draw_with binds the program, so the value has to stay with the
        // program until the draw.
        EXPECT_TRUE(c.set(program)) << c.what;
        EXPECT_EQ(draw_with(program), c.expected) << c.what;
        EXPECT_TRUE(c.set(program + 1000) == false) << c.what << " on an unknown id";
    }
}

TEST_F(OvraGpuProgram, AutomaticInputsAreFilledAtEveryDraw)
{
    // Colour from the viewport (its width and height) and from the model matrix's translation.
    const char* vs = R"(#version 150
in vec4 tvk3d_Position;
uniform mat4 tvk3d_ModelMatrix;
uniform mat4 tvk3d_ViewMatrix;
uniform mat4 tvk3d_ProjectionMatrix;
uniform vec4 tvk3d_Viewport;
out vec4 vColor;
void main()
{
    gl_Position = tvk3d_ProjectionMatrix * tvk3d_ViewMatrix * tvk3d_ModelMatrix * tvk3d_Position;
    vColor = vec4(tvk3d_Viewport.z / 64.0, tvk3d_Viewport.w / 128.0, tvk3d_ModelMatrix[3].x, 1.0);
}
)";
    const char* ps = "#version 150\nin vec4 vColor;\nout vec4 c;\nvoid main() { c = vColor; }\n";
    const int program = ovra::gpu_program_create_from_memory("Auto", vs, ps);
    ASSERT_NE(program, 0);
    // The quad is 2 wide, so it still covers the centre after moving by 0.2 or 0.6. Blue is the x
    // translation: 0.2 * 255 is 51, and 0.6 * 255 is 153. Green is 64 / 128, or 127.5 of 255,
    // hence the tolerance of 1.
    ovra::object_set_position(m_Quad, 0.2f, 0, 0);
    const Rgba first = draw_with(program);
    EXPECT_EQ(first[0], 255);
    EXPECT_NEAR(first[1], 128, 1);
    EXPECT_NEAR(first[2], 51, 1);
    // Same program, no uniform set by hand: the new colour shows that the model matrix is sent
    // again for the second draw.
    ovra::object_set_position(m_Quad, 0.6f, 0, 0);
    EXPECT_NEAR(draw_with(program)[2], 153, 1);
}

// Each vertex stream and each matrix reaches the input of its name: the colour of
// the centre pixel shows which value arrived.
TEST_F(OvraGpuProgram, EveryAutomaticInputCarriesItsOwnValue)
{
    const float normal[4] = { 0, 1, 0, 0 }, colour[4] = { 1, 0, 1, 1 };
    float normals[16], colours[16];
    // Gives all four vertices the same normal and colour, so interpolation across the quad leaves
    // the value unchanged at the centre.
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 4; ++k)
            normals[v * 4 + k] = normal[k], colours[v * 4 + k] = colour[k];
    ASSERT_TRUE(ovra::mesh_set_vertices_attribs(m_Quad, nullptr, normals, colours, nullptr));
    for (unsigned long long v = 0; v < 4; ++v)
        ASSERT_TRUE(ovra::mesh_set_vertex_uv0(m_Quad, v, 1, 0.5f)); // (u, v, 0, 0)
    // Gives the matrices a translation to show. Model-view z is -0.5, negated to 0.5, so blue
    // reads 128. The projection scales z by -2 / 20 = -0.1, which makes 0.05; times 10 that is 0.5
    // again, so green reads 128.
    ovra::object_set_position(m_Quad, 0, 0, -0.5f);
    const struct {
        const char* input;
        const char* type;
        const char* colour;
        Rgba expected;
    } cases[] = {
        { "tvk3d_Normal", "in vec3", "vec4(v, 1)", { 0, 255, 0, 255 } },
        { "tvk3d_Color", "in vec4", "v", { 255, 0, 255, 255 } },
        { "tvk3d_TexCoord0", "in vec4", "vec4(v.xy, v.z + v.w, 1)", { 255, 128, 0, 255 } },
        // The orthographic camera sits at the origin: view is identity, projection maps z = -0.5 to depth 0.05.
        { "tvk3d_ModelViewMatrix", "uniform mat4", "vec4(0, 0, -v[3].z, 1)", { 0, 0, 128, 255 } },
        { "tvk3d_ViewProjectionMatrix", "uniform mat4", "vec4(v[0].x / 2.0, v[1].y, 0, 1)", { 128, 255, 0, 255 } },
        { "tvk3d_ModelViewProjectionMatrix", "uniform mat4", "vec4(0, v[3].z * 10.0, 0, 1)", { 0, 128, 0, 255 } },
        { "tvk3d_TextureMatrix", "uniform mat4", "vec4(v[0].x, v[1].y, v[3].z, 1)", { 255, 255, 0, 255 } },
    };
    for (const auto& c : cases) {
        // Declares the input under test, copies it to a local v and lets the case's colour
        // expression read v. The type of v comes from the declaration: "in vec3" without its first
        // three characters is "vec3". The projection and model matrices are declared in every
        // text, so a row testing one of those would declare it twice and not compile. The view
        // matrix is left out of the position because it is identity here.
        const std::string vs = std::string("#version 150\nin vec4 tvk3d_Position;\n") + c.type + " " + c.input
            + ";\nuniform mat4 tvk3d_ProjectionMatrix;\nuniform mat4 tvk3d_ModelMatrix;\nout vec4 vColor;\n"
            + (std::string(c.type) == "uniform mat4" ? "mat4" : std::string(c.type).substr(3)) + " v;\n"
            + "void main() { v = " + c.input
            + "; gl_Position = tvk3d_ProjectionMatrix * tvk3d_ModelMatrix * tvk3d_Position; vColor = " + c.colour
            + "; }\n";
        const char* ps = "#version 150\nin vec4 vColor;\nout vec4 c;\nvoid main() { c = vColor; }\n";
        const int program = ovra::gpu_program_create_from_memory(c.input, vs.c_str(), ps);
        ASSERT_NE(program, 0) << c.input;
        const Rgba got = draw_with(program);
        // Values of one half fall on 127.5, which may be rounded either way, so each channel may
        // be off by 1.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.expected[k], 1) << c.input << " channel " << k;
    }
}

TEST_F(OvraGpuProgram, CreationRulesForNullAndBrokenTexts)
{
    logged().clear();
    // Null texts are allowed, both or either one, and still give an id; a text that does not
    // compile gives 0.
    EXPECT_NE(ovra::gpu_program_create_from_memory("empty", nullptr, nullptr), 0);
    const std::string ps = pixel_shader("", "vec4(1)");
    EXPECT_NE(ovra::gpu_program_create_from_memory("vertex only", kPositionOnly, nullptr), 0);
    EXPECT_NE(ovra::gpu_program_create_from_memory("pixel only", nullptr, ps.c_str()), 0);
    const int a = ovra::gpu_program_create_from_memory("same", kPositionOnly, ps.c_str());
    const int b = ovra::gpu_program_create_from_memory("same", kPositionOnly, ps.c_str());
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    // Killing one of two programs with the same name must leave the other usable.
    EXPECT_TRUE(ovra::gpu_program_kill(a));
    EXPECT_TRUE(ovra::gpu_program_bind(b)); // lookups are by id only
    EXPECT_EQ(ovra::gpu_program_create_from_memory("bad vertex", "#version 150\nnot glsl", ps.c_str()), 0);
    EXPECT_EQ(ovra::gpu_program_create_from_memory("bad pixel", kPositionOnly, "#version 150\nnot glsl"), 0);
}

// Starts the library itself and not through the fixture, because it needs its own log callback.
TEST(OvraGpuProgramLog, BrokenVertexTextStopsBeforeThePixelText)
{
    ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
    const std::string path = velk::test::MakeTempDir("ovra-program-log") + "/log.txt";
    logged().clear();
    ASSERT_TRUE(ovra::initialize_v2(path.c_str(), &collect, nullptr));
    ASSERT_TRUE(ovra::render_window_init(nullptr, nullptr, 64, 64, "Off", false, 3, 3, true));
    // Drops the lines logged while starting, so that the count below covers the failed creation
    // alone.
    logged().clear();
    EXPECT_EQ(ovra::gpu_program_create_from_memory("broken", "#version 150\nnot glsl", "#version 150\nnor this"), 0);
    // Both texts are broken, so a single line shows that the pixel text was not tried after the
    // vertex text, shader 0, had failed.
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_NE(logged()[0].find("shader 0 of program \"broken\""), std::string::npos) << logged()[0];
    ovra::terminate();
}

TEST_F(OvraGpuProgram, ProgramsFromFiles)
{
    const std::string dir = velk::test::MakeTempDir("ovra-shaders");
    const std::string vsPath = dir + "/c.vert", psPath = dir + "/c.frag";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the library reads it.
    std::ofstream(vsPath) << kPositionOnly;
    std::ofstream(psPath) << pixel_shader("", "vec4(1, 0, 0, 1)");
    const int program = ovra::gpu_program_create_from_file("file", vsPath.c_str(), psPath.c_str());
    ASSERT_NE(program, 0);
    EXPECT_EQ(draw_with(program), (Rgba { 255, 0, 0, 255 }));
    // The vertex file exists, so the missing pixel file alone causes the failure. A null path
    // fails too, unlike a null text in creation from memory.
    EXPECT_EQ(ovra::gpu_program_create_from_file("missing", vsPath.c_str(), (dir + "/none.frag").c_str()), 0);
    EXPECT_EQ(ovra::gpu_program_create_from_file("null", nullptr, psPath.c_str()), 0);
}

TEST_F(OvraGpuProgram, RawProgramHandlesAndKillAll)
{
    const std::string ps = pixel_shader("", "vec4(1)");
    const int program = ovra::gpu_program_create_from_memory("p", kPositionOnly, ps.c_str());
    ASSERT_TRUE(ovra::gpu_program_bind(program));
    // This is GL's own name for the program, not the id the library gave out; the two are not
    // interchangeable.
    const unsigned handle = ovra::gpu_program_gl_get_current_program();
    EXPECT_NE(handle, 0u);
    ovra::gpu_program_gl_set_current_program(0);
    EXPECT_EQ(ovra::gpu_program_gl_get_current_program(), 0u);
    ovra::gpu_program_gl_set_current_program(handle);
    EXPECT_EQ(ovra::gpu_program_gl_get_current_program(), handle);

    EXPECT_FALSE(ovra::gpu_program_killall()); // always answers false
    EXPECT_FALSE(ovra::gpu_program_bind(program));
    EXPECT_FALSE(ovra::gpu_program_killall()); // on an empty table too
    // A draw after the bound program was killed draws nothing.
    ovra::renderer_clear_color_depth_buffers(0, 0, 0, 1, 1);
    ovra::camera_bind(m_Camera);
    // Rendering still reports success although no program is left, so the pixel below, not the
    // return value, shows that nothing was drawn.
    EXPECT_TRUE(ovra::object_render(m_Quad));
    EXPECT_EQ(GlTestContext::pixel(32, 32), (Rgba { 0, 0, 0, 255 }));
}

// Every program operation on an unknown id, or with a null name, gives its failure value.
TEST_F(OvraGpuProgram, FailureValuesForUnknownIdsAndNullPointers)
{
    // An id that was valid once, to show that killing a program retires its id.
    const int killed = ovra::gpu_program_create_from_memory("k", nullptr, nullptr);
    ASSERT_TRUE(ovra::gpu_program_kill(killed));
    const int live = ovra::gpu_program_create_from_memory("l", kPositionOnly, nullptr);
    // Sixteen floats are enough for the largest setter below, one 4x4 matrix.
    float v[16] = {};
    // The calls share one signature so that one loop can run them. Since kill takes no name, its
    // row answers false for a null name itself; otherwise the loop would kill the live program,
    // and the checks after the loop would fail.
    const struct {
        const char* what;
        std::function<bool(int, const char*)> call;
    } cases[] = {
        { "bind", [](int id, const char*) { return ovra::gpu_program_bind(id); } },
        { "kill", [](int id, const char* n) { return n && ovra::gpu_program_kill(id); } },
        { "vertex_attrib", [](int id, const char* n) { return ovra::gpu_program_set_vertex_attrib(id, n, 1); } },
        { "1i", [](int id, const char* n) { return ovra::gpu_program_set_uniform_1i(id, n, 1); } },
        { "1f", [](int id, const char* n) { return ovra::gpu_program_set_uniform_1f(id, n, 1); } },
        { "4f", [](int id, const char* n) { return ovra::gpu_program_set_uniform_4f(id, n, 1, 1, 1, 1); } },
        { "1fv", [&](int id, const char* n) { return ovra::gpu_program_set_uniform_1fv(id, n, v, 1); } },
        { "2fv", [&](int id, const char* n) { return ovra::gpu_program_set_uniform_2fv(id, n, v, 1); } },
        { "3fv", [&](int id, const char* n) { return ovra::gpu_program_set_uniform_3fv(id, n, v, 1); } },
        { "4fv", [&](int id, const char* n) { return ovra::gpu_program_set_uniform_4fv(id, n, v, 1); } },
        { "3x3f", [&](int id, const char* n) { return ovra::gpu_program_set_uniform_3x3f(id, n, v, 1); } },
        { "4x4f", [&](int id, const char* n) { return ovra::gpu_program_set_uniform_4x4f(id, n, v, 1); } },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call(killed, "u")) << c.what << " with a killed id";
        EXPECT_FALSE(c.call(0, "u")) << c.what << " with id 0";
        // The id belongs to an existing object of another kind, so the program calls must refuse
        // it and not just look for any known id.
        EXPECT_FALSE(c.call(m_Quad, "u")) << c.what << " with a mesh's id";
        // Binding takes no name, so on the live program it would succeed.
        if (std::string(c.what) != "bind") {
            EXPECT_FALSE(c.call(live, nullptr)) << c.what << " with a null name";
        }
    }
    // A uniform the program lacks is ignored, and the setter still succeeds.
    EXPECT_TRUE(ovra::gpu_program_set_uniform_4f(live, "noSuchUniform", 1, 1, 1, 1));
    // The values pointer is null here, and the call still succeeds because the program has no such
    // uniform.
    EXPECT_TRUE(ovra::gpu_program_set_uniform_4fv(live, "noSuchUniform", nullptr, 1));
}
