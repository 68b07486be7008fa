/*
 * Runs the public ovra calls for textures, text, lines, shapes and shadow mapping, then checks
 * what they left in the library's internal state. The create and load calls hand back integer ids,
 * which the tests look up in the tables of ovra::library(). FamilyTest empties these families
 * after each test, so exact table sizes can be expected.
 */
#include "ovra/Library.h"
#include "ovra/engine/Texture.h"
#include "ovra/support/FamilyFixture.h"

using ovra_test::FamilyTest;

namespace {

using OvraFamilyState = FamilyTest;

// The cast is unchecked, so pass only ids whose entry really is a Texture. A null from find()
// stays null, which the ASSERT_NE checks rely on.
const ovra::engine::Texture* texture(int id)
{
    return static_cast<const ovra::engine::Texture*>(ovra::library().textures.find(id));
}

} // namespace

TEST_F(OvraFamilyState, LoadedTextureUploadsOnceOnFirstBind)
{
    ASSERT_TRUE(load_codec());
    unsigned char pixels[16] = {};
    const std::string path = temp_file("2x2.png");
    ASSERT_TRUE(ovra::texture_save_image_to_file(pixels, 16, 2, 2, "PF_U8_RGBA", path.c_str()));

    const int loaded = ovra::texture_load_from_file(path.c_str(), "PF_U8_RGBA");
    ASSERT_NE(texture(loaded), nullptr);
    // Loading fills only the CPU image, so the count stays 0 until the first bind; the second bind
    // must not raise it past 1.
    EXPECT_EQ(texture(loaded)->upload_count(), 0);
    EXPECT_EQ(texture(loaded)->image().format, ovra::engine::PF_U8_RGBA);
    ASSERT_TRUE(ovra::texture_bind(loaded, 0));
    ASSERT_TRUE(ovra::texture_bind(loaded, 1));
    EXPECT_EQ(texture(loaded)->upload_count(), 1);
    EXPECT_FALSE(texture(loaded)->image().empty()); // binding keeps the CPU image

    // Creating uploads at once, without a bind, and drops the CPU image. The lower-case format
    // name must be accepted too.
    const int created = ovra::texture_create_from_file(path.c_str(), "pf_u8_rgba");
    ASSERT_NE(texture(created), nullptr);
    EXPECT_EQ(texture(created)->upload_count(), 1);
    EXPECT_TRUE(texture(created)->image().empty());

    // With true, the texture is uploaded again although it is already on the GPU, and its CPU
    // image is then dropped.
    ASSERT_TRUE(ovra::texture_upload_to_gpu(loaded, true));
    EXPECT_EQ(texture(loaded)->upload_count(), 2);
    EXPECT_TRUE(texture(loaded)->image().empty());
    // Nothing left to upload: the GPU copy stays.
    ASSERT_TRUE(ovra::texture_upload_to_gpu(loaded, false));
    EXPECT_TRUE(texture(loaded)->in_gpu());
}

TEST_F(OvraFamilyState, TextProgramIsBuiltOnceAndFontsStayOutOfTheObjectTable)
{
    ASSERT_TRUE(load_text());
    ovra::Library& L = ovra::library();
    const int font = ovra::ftgl_load_font(ovra_test::engine_font("arial.ttf").c_str(), 12);
    ASSERT_GT(font, 0);
    EXPECT_EQ(L.find_object(font), nullptr);
    EXPECT_EQ(L.fonts.size(), 1u);

    ASSERT_TRUE(ovra::ftgl_begin(font));
    ASSERT_TRUE(ovra::ftgl_end(font, 0));
    ASSERT_TRUE(L.textProgramReady);
    // Kept to show by address that the second begin and end reuse this program.
    const ovra::engine::GpuProgram* program = L.textProgram.get();
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(ovra::ftgl_begin(font));
    ASSERT_TRUE(ovra::ftgl_end(font, 0));
    EXPECT_EQ(L.textProgram.get(), program);

    EXPECT_TRUE(ovra::ftgl_kill_all());
    EXPECT_TRUE(L.fonts.empty());
}

TEST_F(OvraFamilyState, LinesAndShapesJoinBothTablesAndLeaveThemOnKill)
{
    ovra::Library& L = ovra::library();
    const std::size_t before = L.allObjects.size();
    const int strip = ovra::polyline_create(2);
    const int wide = ovra::polyline_wideline_create(2, 1.0f);
    const int grid = ovra::grid_create();
    const int sphere = ovra::sphere_create(1, 8, 1, 1, 1, 1);
    EXPECT_EQ(L.allObjects.size(), before + 4);
    EXPECT_EQ(L.polylines.size(), 2u);
    // A count of 0 gives id 0 and must add nothing to either table.
    EXPECT_EQ(ovra::polyline_create(0), 0);
    EXPECT_EQ(L.polylines.size(), 2u);
    EXPECT_EQ(L.allObjects.size(), before + 4);

    EXPECT_TRUE(ovra::polyline_kill(strip));
    EXPECT_EQ(L.find_object(strip), nullptr);
    EXPECT_NE(L.find_object(wide), nullptr);
    EXPECT_TRUE(ovra::grid_killall());
    EXPECT_TRUE(ovra::sphere_killall());
    EXPECT_EQ(L.find_object(grid), nullptr);
    EXPECT_EQ(L.find_object(sphere), nullptr);
    // Strip, grid and sphere are gone, so 4 - 3 = 1 new entry remains: wide, which TearDown kills.
    EXPECT_EQ(L.allObjects.size(), before + 1);
}

TEST_F(OvraFamilyState, LightPassMapsViewSpaceToShadowMapCoordinates)
{
    using ovra::engine::Mat4;
    using ovra::engine::Vec4;
    const int shadow = ovra::render_target_create_depth(64, 64);
    float lightPosition[3] = { 3.0f, 6.0f, 4.0f }, lightTarget[3] = { 0.0f, 0.0f, 0.0f };
    const int light = ovra::camera_create_perspective(60.0f, 64, 64, 0.5f, 30.0f, lightPosition, lightTarget);
    float eyePosition[3] = { -5.0f, 2.0f, 7.0f }, eyeTarget[3] = { 1.0f, 0.0f, 0.0f };
    const int eye = ovra::camera_create_perspective(45.0f, 64, 64, 0.1f, 100.0f, eyePosition, eyeTarget);
    const int program = color_program();
    ASSERT_TRUE(ovra::camera_bind(eye));
    // The eye camera is bound first because the texture matrix starts from its view space: it must
    // undo that view, apply the light's view and projection, then map -1..1 to 0..1. The origin is
    // the light's target, so its clip x is 0 and s.x / s.w comes to 0.5 * 0 + 0.5 = 0.5.
    ovra::renderer_shadow_mapping_prepare_light_pass(shadow, 2, light, program);

    ovra::engine::Renderer& renderer = *ovra::library().started_renderer();
    const Mat4& view = renderer.view_matrix();
    const Mat4 textureMatrix = renderer.texture_matrix();
    Mat4 lightView, lightProjection;
    ASSERT_TRUE(ovra::camera_get_view_matrix(light, lightView.m));
    ASSERT_TRUE(ovra::camera_get_projection_matrix(light, lightProjection.m));
    // The origin is in the light's view: its shadow-map coordinates lie in [0, 1].
    for (Vec4 world : { Vec4 { 0, 0, 0, 1 }, Vec4 { 0.5f, -0.25f, 1.0f, 1 } }) {
        const Vec4 s = textureMatrix * (view * world);
        const Vec4 clip = lightProjection * (lightView * world);
        EXPECT_NEAR(s.x / s.w, 0.5f * clip.x / clip.w + 0.5f, 1e-4f);
        EXPECT_NEAR(s.y / s.w, 0.5f * clip.y / clip.w + 0.5f, 1e-4f);
        EXPECT_NEAR(s.z / s.w, 0.5f * clip.z / clip.w + 0.5f, 1e-4f);
        EXPECT_GT(s.x / s.w, 0.0f);
        EXPECT_LT(s.x / s.w, 1.0f);
    }
    ovra::renderer_shadow_mapping_finish_light_pass(shadow, 2);
    const Mat4 identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(renderer.texture_matrix().m[i], identity.m[i]);
    // TearDown covers render targets but makes no call for cameras or programs, so they are killed
    // here.
    ovra::camera_kill(light);
    ovra::camera_kill(eye);
    ovra::gpu_program_kill(program);
}
