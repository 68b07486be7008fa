/*
 * Checks which shader programs the renderer builds for a given GL version, and draws one of them
 * to compare pixels with computed light. A subclass writes the version into the renderer, which is
 * never started itself; the tests make the context current and initialise the rendering library
 * around it. The version has to be set before the shaders are loaded, because the choice of
 * programs is made during loading. The last test leaves out the context and the library and
 * expects loading to give up.
 */
#include "RendererFixture.h"

#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"

#include <array>
#include <cmath>

namespace {

using namespace velk::renderer;
using velk::test::GlTestContext;

// The programs follow the version the renderer stored from the context; these tests store it themselves.
class VersionedRenderer : public OVRARenderer {
public:
    using OVRARenderer::OVRARenderer;
    // Changes only the stored numbers; the context that is current keeps its real version.
    void SetGLVersion(int major, int minor)
    {
        m_GLMajor = major;
        m_GLMinor = minor;
    }
};

TEST(RendererShaderFolders, ContextsBelow32BuildTheGlsl120SetAndLaterOnesEveryProgram)
{
    ASSERT_TRUE(GlTestContext::make_current(GlTestContext::Profile::Compatibility)) << GlTestContext::error();
    ASSERT_TRUE(ovra::initialize_v2(nullptr, nullptr, nullptr));
    ASSERT_TRUE(ovra::render_window_init(
        nullptr, nullptr, GlTestContext::kWidth, GlTestContext::kHeight, "Off", false, 2, 1, false));
    // The border lies between 3.1 and 3.2: 3.1 still gets the reduced set although its major
    // version is 3.
    const struct {
        int major, minor;
        bool gl2;
    } cases[] = { { 2, 0, true }, { 2, 1, true }, { 3, 1, true }, { 3, 2, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        VersionedRenderer renderer(QStringLiteral(VELK_APP_DIR));
        renderer.SetGLVersion(c.major, c.minor);
        testing::internal::CaptureStderr();
        renderer.InitShaders(VELK_APP_DIR "/Assets/shaders");
        const std::string missing = testing::internal::GetCapturedStderr();
        for (int i = 0; i < kProgramCount; ++i) {
            const ProgramRow& row = kProgramTable[static_cast<std::size_t>(i)];
            // An id above 0 is a built program, and -1 marks one that the GLSL 1.20 set does not
            // have. Both differ from the 0 that stays when loading never ran, as the last test
            // shows.
            const int id = renderer.State().programs.ids[static_cast<std::size_t>(i)];
            if (!c.gl2 || row.inGl2)
                EXPECT_GT(id, 0) << row.name;
            else
                EXPECT_EQ(id, -1) << row.name;
        }
        if (c.gl2) {
            EXPECT_NE(
                missing.find("Cannot find " VELK_APP_DIR "/Assets/shaders/gl2/CursorsShader.vert"), std::string::npos)
                << missing;
        }
        // Frees the programs and textures of this version, so that the next one builds its own
        // with nothing left over.
        ovra::gpu_program_killall();
        ovra::texture_killall();
    }
    ovra::render_window_cleanup();
    ovra::terminate();
    GlTestContext::release();
}

// The GLSL 1.20 Phong lights in camera space: a point light one unit above the middle of a quad that fills the
// framebuffer gives full red there and the cosine of the light's angle at a corner.
TEST(RendererShaderFolders, TheGlsl120PhongLightsAQuadInACompatibilityContext)
{
    ASSERT_TRUE(GlTestContext::make_current(GlTestContext::Profile::Compatibility)) << GlTestContext::error();
    ASSERT_TRUE(ovra::initialize_v2(nullptr, nullptr, nullptr));
    ASSERT_TRUE(ovra::render_window_init(
        nullptr, nullptr, GlTestContext::kWidth, GlTestContext::kHeight, "Off", false, 2, 1, false));
    VersionedRenderer renderer(QStringLiteral(VELK_APP_DIR));
    renderer.SetGLVersion(2, 1);
    testing::internal::CaptureStderr();
    renderer.InitShaders(VELK_APP_DIR "/Assets/shaders");
    // Ends the capture and drops the text, since messages about files absent from the GLSL 1.20
    // folder are expected here.
    testing::internal::GetCapturedStderr();
    const int phong = renderer.State().programs.Id(Program::Phong);
    ASSERT_GT(phong, 0);
    ASSERT_TRUE(renderer.State().programs.Bind(phong));
    // Specular and ambient are black, so the red that is read back comes from the diffuse term
    // alone.
    const std::pair<const char*, std::array<float, 4>> uniforms[] = { { "lightPosition", { 0, 0, 1, 1 } },
        { "lightDiffuse", { 1, 1, 1, 1 } }, { "materialDiffuse", { 1, 0, 0, 1 } },
        { "materialSpecular", { 0, 0, 0, 0 } }, { "sceneAmbient", { 0, 0, 0, 1 } }, { "uvTiling", { 1, 1, 1, 1 } } };
    for (const auto& [name, v] : uniforms)
        EXPECT_TRUE(ovra::gpu_program_set_uniform_4f(phong, name, v[0], v[1], v[2], v[3])) << name;
    ovra::gpu_program_set_uniform_1f(phong, "materialShininess", 8.0f);
    ovra::gpu_program_set_uniform_1i(phong, "textured", 0);
    ovra::gpu_program_set_uniform_1i(phong, "shadowed", 0);
    ovra::gpu_program_set_uniform_1i(phong, "tex0", 1);
    const int camera = velk::test::MakeUnitCamera();
    const int quad = ovra::mesh_create_quad(2.0f, 2.0f);
    ovra::render_target_bind(0);
    ovra::renderer_clear_color_depth_buffers(0, 0, 0, 0, 1);
    ovra::camera_bind(camera);
    ASSERT_TRUE(ovra::object_render(quad));
    // Pixel centre 60.5 maps to 60.5 / 32 - 1 = 0.89 in x and y. With the light one unit above the
    // middle, the cosine is 1 / sqrt(2 * 0.793 + 1) = 0.62, so red should be about 159.
    const double x = (60 + 0.5) / 32.0 - 1.0;
    EXPECT_NEAR(GlTestContext::pixel(32, 32)[0], 255, 2);
    EXPECT_NEAR(GlTestContext::pixel(60, 60)[0], std::lround(255.0 / std::sqrt(2.0 * x * x + 1.0)), 3);

    ovra::mesh_killall();
    ovra::camera_killall();
    ovra::gpu_program_killall();
    ovra::texture_killall();
    ovra::render_window_cleanup();
    ovra::terminate();
    // The context goes last, because deleting the GL objects above needs it to be current.
    GlTestContext::release();
}

TEST(RendererShaderFolders, AnUnstartedRendererBuildsNoProgram)
{
    VersionedRenderer renderer(QStringLiteral(VELK_APP_DIR));
    testing::internal::CaptureStdout();
    renderer.InitShaders(VELK_APP_DIR "/Assets/shaders");
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the output and allows more text after it.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                  "WARNING: renderer not initialized. Cannot load GLSL shaders\n", 0),
        0u);
    for (int id : renderer.State().programs.ids)
        EXPECT_EQ(id, 0);
}

} // namespace
