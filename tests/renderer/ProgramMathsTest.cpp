#include "RendererFixture.h"

#include "renderer/RenderStates.h"
#include "renderer/ShaderPrograms.h"

#include <array>
#include <cmath>

namespace {

using namespace velk::renderer;
using velk::test::GlTestContext;

// The programs' arithmetic read back from the framebuffer: a 2 × 2 quad facing +Z fills the 64 × 64 test
// framebuffer under a unit orthographic camera, so pixel (i, j) shows the point ((i + 0.5) / 32 − 1, (j + 0.5) / 32 −
// 1).
class ProgramMaths : public velk::test::StartedRenderer {
protected:
    void SetUp() override
    {
        StartedRenderer::SetUp();
        m_Camera = velk::test::MakeUnitCamera();
        m_Quad = ovra::mesh_create_quad(2.0f, 2.0f);
        m_Renderer.State().renderStates.SetCullAndWinding(false, 2305, 1029);
        ovra::render_target_bind(0);
        ovra::renderer_depth_test(false);
        Clear();
    }

    static void Clear() { ovra::renderer_clear_color_depth_buffers(0.0f, 0.0f, 0.0f, 0.0f, 1.0f); }

    void Set(int program, const char* name, float x, float y, float z, float w)
    {
        EXPECT_TRUE(ovra::gpu_program_set_uniform_4f(program, name, x, y, z, w)) << name;
    }

    // A Phong material: red diffuse, nothing else; one white light with no cone; maps on units 1 to 4.
    int PreparePhong()
    {
        const int phong = m_Renderer.State().programs.Id(Program::Phong);
        EXPECT_TRUE(m_Renderer.State().programs.Bind(phong));
        Set(phong, "LightColour", 1, 1, 1, 1);
        Set(phong, "LightAttenuation", 0, 3.14159f, 3.14159f, 0);
        Set(phong, "LightDir", 0, 0, 1, 0);
        Set(phong, "SceneAmbient", 0, 0, 0, 1);
        Set(phong, "MatAmbient", 0, 0, 0, 0);
        Set(phong, "MatAmbientFactor", 1, 1, 1, 1);
        Set(phong, "MatDiffuse", 1, 0, 0, 1);
        Set(phong, "MatSpecular", 0, 0, 0, 0);
        Set(phong, "MatEmissive", 0, 0, 0, 0);
        Set(phong, "MatEmissiveFactor", 0, 0, 0, 0);
        Set(phong, "TextureUsage", 0, 0, 0, 0);
        Set(phong, "CamWorldPos", 0, 0, 1, 1);
        Set(phong, "uvTiling", 1, 1, 1, 1);
        Set(phong, "DebugParam", 0, 0, 0, 0);
        ovra::gpu_program_set_uniform_1f(phong, "MatShininess", 8.0f);
        ovra::gpu_program_set_uniform_1i(phong, "Shadowed", 0);
        ovra::gpu_program_set_uniform_1i(phong, "shadowMap0", 0);
        for (int unit = 0; unit < 4; ++unit)
            ovra::gpu_program_set_uniform_1i(phong, ("Sampler" + std::to_string(unit)).c_str(), unit + 1);
        return phong;
    }

    void DrawQuad(float z = 0.0f)
    {
        ovra::camera_bind(m_Camera);
        ovra::object_set_position(m_Quad, 0.0f, 0.0f, z);
        ASSERT_TRUE(ovra::object_render(m_Quad));
    }

    int m_Camera = 0;
    int m_Quad = 0;
};

// The red channel expected of a lambert term.
int Red(double lambert)
{
    return static_cast<int>(std::lround(255.0 * lambert));
}

TEST_F(ProgramMaths, ADirectionalLightIsEvenWhereAPointLightFallsOffWithItsAngle)
{
    const int phong = PreparePhong();
    Set(phong, "LightPos", 0, 0, 1, 0); // w = 0: the direction towards the light
    DrawQuad();
    EXPECT_NEAR(GlTestContext::pixel(32, 32)[0], 255, 2);
    EXPECT_NEAR(GlTestContext::pixel(60, 60)[0], 255, 2);

    Clear();
    Set(phong, "LightPos", 0, 0, 1, 1); // a point one unit above the centre
    DrawQuad();
    const double x = (60 + 0.5) / 32.0 - 1.0;
    EXPECT_NEAR(GlTestContext::pixel(32, 32)[0], 255, 2);
    EXPECT_NEAR(GlTestContext::pixel(60, 60)[0], Red(1.0 / std::sqrt(2.0 * x * x + 1.0)), 3);

    Clear();
    Set(phong, "LightPos", 0, 1, 0, 0); // grazing: no light on the quad
    DrawQuad();
    EXPECT_NEAR(GlTestContext::pixel(32, 32)[0], 0, 1);
}

TEST_F(ProgramMaths, APixelInTheShadowKeepsATenthOfItsLightAndOneOutsideAllOfIt)
{
    // The light looks down -Z from z = 5; an occluder over the left half of the view stands between.
    const int light = ovra::camera_create_ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    float lightPosition[3] = { 0.0f, 0.0f, 5.0f };
    float lightLookAt[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    ovra::camera_set_view_params(light, lightPosition, lightLookAt);
    ovra::camera_set_viewport(light, 0, 0, 512, 512);
    const int shadowMap = ovra::render_target_create_depth(512, 512);
    ASSERT_GT(shadowMap, 0);
    const int occluder = ovra::mesh_create_quad(1.0f, 2.0f);

    ovra::render_target_bind(shadowMap);
    ovra::camera_bind(light);
    ovra::renderer_clear_depth_buffer(1.0f);
    ovra::renderer_shadow_mapping_enable_zpass_states();
    ASSERT_TRUE(m_Renderer.State().programs.Bind(m_Renderer.State().programs.Id(Program::ZPass)));
    ovra::object_set_position(occluder, -0.5f, 0.0f, 0.5f);
    ovra::object_render(occluder);
    ovra::renderer_shadow_mapping_disable_zpass_states();

    ovra::render_target_bind(0);
    Clear();
    const int phong = PreparePhong();
    Set(phong, "LightPos", 0, 0, 1, 0);
    ovra::gpu_program_set_uniform_1i(phong, "Shadowed", 1);
    ovra::camera_bind(m_Camera);
    ovra::renderer_shadow_mapping_prepare_light_pass(shadowMap, 0, light, phong);
    DrawQuad();
    ovra::renderer_shadow_mapping_finish_light_pass(shadowMap, 0);

    EXPECT_NEAR(GlTestContext::pixel(16, 32)[0], Red(0.1), 2); // shadowed: clamped to 10 %
    EXPECT_NEAR(GlTestContext::pixel(48, 32)[0], 255, 2); // lit
    EXPECT_NEAR(GlTestContext::pixel(0, 32)[0], 255, 2); // outside 0.01..0.99 of the map: lit
}

TEST_F(ProgramMaths, TwoBoneSkinningBlendsThePaletteByTheWeights)
{
    // A thin quad around x = -0.5 whose vertices follow joint 0 (in place) and joint 1 (moved by +0.5 in x).
    const int skin = m_Renderer.State().programs.Id(Program::SkinWireframe);
    ASSERT_TRUE(m_Renderer.State().programs.Bind(skin));
    Set(skin, "WireframeColor", 1, 1, 1, 1);
    std::array<float, 32> palette {};
    for (int j = 0; j < 2; ++j)
        for (int d = 0; d < 4; ++d)
            palette[static_cast<std::size_t>(j * 16 + d * 5)] = 1.0f;
    palette[16 + 12] = 0.5f; // joint 1's translation, in the row-vector layout the passes upload
    ASSERT_TRUE(ovra::gpu_program_set_uniform_4x4f(skin, "VertParam00", palette.data(), 2));

    const struct {
        float w0, w1;
        float centre;
    } cases[] = { { 1.0f, 0.0f, -0.5f }, { 0.5f, 0.5f, -0.25f }, { 0.25f, 0.75f, -0.125f }, { 0.0f, 1.0f, 0.0f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << " / " << c.w1);
        const int mesh = ovra::mesh_create_v3(4, 2, false, 5);
        const float x0 = -0.55f, x1 = -0.45f;
        float positions[16] = { x0, -0.5f, 0, 1, x1, -0.5f, 0, 1, x1, 0.5f, 0, 1, x0, 0.5f, 0, 1 };
        float weights[16] = {}, bones[16] = {}, normals[16] = {}, uvs[16] = {};
        for (int v = 0; v < 4; ++v) {
            weights[v * 4] = c.w0;
            weights[v * 4 + 1] = c.w1;
            bones[v * 4 + 1] = 1.0f;
        }
        unsigned int faces[6] = { 0, 1, 2, 0, 2, 3 };
        ASSERT_TRUE(ovra::mesh_set_faces_indices(mesh, faces));
        float* buffers[5] = { positions, weights, bones, normals, uvs };
        for (unsigned long long i = 0; i < 5; ++i) {
            ASSERT_TRUE(ovra::mesh_update_user_vertex_attrib_buffer(mesh, i, buffers[i]));
            ASSERT_TRUE(
                ovra::mesh_set_vertex_attrib_name_and_location(mesh, i, kSkinnedAttributes[i], static_cast<int>(i)));
        }
        Clear();
        ovra::camera_bind(m_Camera);
        ovra::object_render(mesh);
        const int column = static_cast<int>((c.centre + 1.0f) * 32.0f);
        EXPECT_EQ(GlTestContext::pixel(column, 32)[0], 255);
        EXPECT_EQ(GlTestContext::pixel(column - 6, 32)[0], 0);
        EXPECT_EQ(GlTestContext::pixel(column + 6, 32)[0], 0);
        ovra::mesh_kill(mesh);
    }
}

TEST_F(ProgramMaths, TheCursorIsAWhiteRingAroundAWhiteDot)
{
    const int cursor = m_Renderer.State().programs.Id(Program::CursorsShader);
    ASSERT_TRUE(m_Renderer.State().programs.Bind(cursor));
    Set(cursor, "FragParam00", 0.1f, 0.05f, 0.45f, 0.0f);
    DrawQuad();
    // d: distance in texture space from the quad's centre along a row through it.
    const auto at
        = [](double d) { return GlTestContext::pixel(static_cast<int>(std::lround((0.5 + d) * 64 - 0.5)), 32)[0]; };
    EXPECT_GE(at(0.0), 245); // the dot
    EXPECT_EQ(at(0.2), 0); // between dot and ring
    EXPECT_GE(at(0.45), 240); // the ring's middle
    EXPECT_EQ(at(0.3), 0);
    EXPECT_LT(at(0.42), at(0.45)); // rising towards the middle of the ring
}

} // namespace
