#pragma once

// A started library on the test GL context with the engine plug-ins built by
// this tree, for the texture, render-target, line and text families. Every
// object of those families is released at the end of each test.

#include "ovra/ovra.h"
#include "support/GlTestContext.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ovra_test {

using velk::test::GlTestContext;
using velk::test::kColorPixelShader;
using velk::test::kColorVertexShader;
using velk::test::OvraSession;

inline std::string image_codec_plugin()
{
    return std::string(OVRA_PLUGIN_DIR) + "/plugin_tvk_freeimage_x64.so";
}

inline std::string text_plugin()
{
    return std::string(OVRA_PLUGIN_DIR) + "/plugin_tvk_ftgl_x64.so";
}

// The engine fonts the build copies into the application folder's assets.
inline std::string engine_font(const char* name)
{
    return std::string(OVRA_PLUGIN_DIR) + "/Assets/Engine/" + name;
}

inline std::string test_data(const char* name)
{
    return std::string(OVRA_TEST_DATA_DIR) + "/" + name;
}

// A pixel camera over the whole test framebuffer, centred on it, as the
// renderer's overlay cameras are: world units are pixels, (0, 0) the centre.
// The camera sits at z = 1 looking down -Z.
inline int make_pixel_camera(float znear = 1.0f, float zfar = 10.0f)
{
    const float w = GlTestContext::kWidth / 2.0f, h = GlTestContext::kHeight / 2.0f;
    const int camera = ovra::camera_create_ortho(-w, w, -h, h, znear, zfar);
    float position[3] = { 0.0f, 0.0f, 1.0f };
    float lookat[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    ovra::camera_set_view_params(camera, position, lookat);
    return camera;
}

class FamilyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Session.ok()) << GlTestContext::error();
        m_Dir = velk::test::MakeTempDir("ovra-family");
    }

    void TearDown() override
    {
        ovra::ftgl_kill_all();
        ovra::texture_killall();
        ovra::render_target_killall();
        ovra::render_target_bind(0);
        ovra::polyline_killall();
        ovra::grid_killall();
        ovra::bone_killall();
        ovra::circle_killall();
        ovra::sphere_killall();
        ovra::pyramid_killall();
    }

    bool load_codec() { return ovra::load_plugin(image_codec_plugin().c_str(), false); }
    bool load_text() { return ovra::load_plugin(text_plugin().c_str(), false); }
    std::string temp_file(const std::string& name) const { return m_Dir + "/" + name; }

    // A program drawing vertex colours with the automatic matrices.
    int color_program() { return ovra::gpu_program_create_from_memory("color", kColorVertexShader, kColorPixelShader); }

    OvraSession m_Session;
    std::string m_Dir;
};

} // namespace ovra_test
