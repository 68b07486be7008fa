#pragma once

#include "ovra/ovra.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererState.h"
#include "support/GlTestContext.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velk::test {

// A copy of the build's application folder (plug-ins, fonts, shaders, engine assets) that a test may break.
inline std::string CopyApplicationFolder(const std::string& prefix)
{
    const std::string folder = MakeTempDir(prefix);
    std::filesystem::copy(VELK_APP_DIR, folder, std::filesystem::copy_options::recursive);
    return folder;
}

// A renderer started on the core test context, as the first frame starts it, and cleaned up after the test.
class StartedRenderer : public ::testing::Test {
protected:
    explicit StartedRenderer(const QString& applicationFolder = QStringLiteral(VELK_APP_DIR))
        : m_Renderer(applicationFolder)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
        m_Renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
        ASSERT_TRUE(m_Renderer.IsOvraReady());
    }

    void TearDown() override { m_Renderer.Cleanup(); }

    renderer::OVRARenderer m_Renderer;
};

// An orthographic camera over (-1, 1) in x and y, looking down -Z from z = 1, on the whole test framebuffer.
inline int MakeUnitCamera()
{
    const int camera = ovra::camera_create_ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    float position[3] = { 0.0f, 0.0f, 1.0f };
    float lookAt[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    ovra::camera_set_view_params(camera, position, lookAt);
    ovra::camera_set_viewport(camera, 0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
    return camera;
}

} // namespace velk::test
