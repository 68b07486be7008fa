#include "RendererFixture.h"

#include "renderer/ShaderPrograms.h"

namespace {

using namespace velk::renderer;
using velk::test::GlTestContext;

// The programs follow the version the renderer stored from the context; these tests store it themselves.
class VersionedRenderer : public OVRARenderer {
public:
    using OVRARenderer::OVRARenderer;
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
            const int id = gProgramIds[static_cast<std::size_t>(i)];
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
        ovra::gpu_program_killall();
        ovra::texture_killall();
        gTextureCache.clear();
    }
    ovra::render_window_cleanup();
    ovra::terminate();
    gProgramIds.fill(0);
    GlTestContext::release();
}

TEST(RendererShaderFolders, AnUnstartedRendererBuildsNoProgram)
{
    VersionedRenderer renderer(QStringLiteral(VELK_APP_DIR));
    gProgramIds.fill(0);
    testing::internal::CaptureStdout();
    renderer.InitShaders(VELK_APP_DIR "/Assets/shaders");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                  "WARNING: renderer not initialized. Cannot load GLSL shaders\n", 0),
        0u);
    for (int id : gProgramIds)
        EXPECT_EQ(id, 0);
}

} // namespace
