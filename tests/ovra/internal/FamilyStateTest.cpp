#include "ovra/Library.h"
#include "ovra/engine/Texture.h"
#include "ovra/support/FamilyFixture.h"

using ovra_test::FamilyTest;

namespace {

using OvraFamilyState = FamilyTest;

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
    EXPECT_EQ(texture(loaded)->upload_count(), 0);
    EXPECT_EQ(texture(loaded)->image().format, ovra::engine::PF_U8_RGBA);
    ASSERT_TRUE(ovra::texture_bind(loaded, 0));
    ASSERT_TRUE(ovra::texture_bind(loaded, 1));
    EXPECT_EQ(texture(loaded)->upload_count(), 1);
    EXPECT_FALSE(texture(loaded)->image().empty()); // binding keeps the CPU image

    const int created = ovra::texture_create_from_file(path.c_str(), "pf_u8_rgba");
    ASSERT_NE(texture(created), nullptr);
    EXPECT_EQ(texture(created)->upload_count(), 1);
    EXPECT_TRUE(texture(created)->image().empty());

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
    EXPECT_EQ(L.allObjects.size(), before + 1);
}
