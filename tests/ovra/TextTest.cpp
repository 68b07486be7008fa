#include "ovra/support/FamilyFixture.h"

#include <fstream>
#include <iterator>

using ovra_test::FamilyTest;
using velk::test::GlTestContext;

namespace {

constexpr std::array<int, 3> kBackground { 0, 0, 51 };

class OvraText : public FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        m_Camera = ovra_test::make_pixel_camera();
        ASSERT_GT(m_Camera, 0);
    }
    void TearDown() override
    {
        ovra::camera_kill(m_Camera);
        FamilyTest::TearDown();
    }

    void clear()
    {
        ovra::render_target_bind(0);
        ovra::camera_bind(m_Camera);
        ovra::renderer_clear_color_depth_buffers(0.0f, 0.0f, 0.2f, 1.0f, 1.0f);
    }

    // Prints text at (x, y) in the colour as one batch.
    bool print(int font, int x, int y, const char* text, std::array<float, 4> rgba = { 1, 1, 1, 1 })
    {
        return ovra::ftgl_begin(font) && ovra::ftgl_print(font, x, y, rgba[0], rgba[1], rgba[2], rgba[3], text)
            && ovra::ftgl_end(font, m_Camera);
    }

    int m_Camera = 0;
};

} // namespace

TEST_F(OvraText, BatchDrawsTextWhereItWasPrinted)
{
    ASSERT_TRUE(load_text());
    const int regular = ovra::ftgl_load_font(ovra_test::engine_font("arial.ttf").c_str(), 16);
    const int bold = ovra::ftgl_load_font(ovra_test::engine_font("arialbd.ttf").c_str(), 16);
    ASSERT_GT(regular, 0);
    ASSERT_GT(bold, 0);
    EXPECT_NE(regular, bold);

    // Baseline 20 pixels below the top edge: rows 44 to about 56 from the bottom.
    clear();
    ASSERT_TRUE(print(regular, 4, 20, "Hi", { 1, 1, 0, 1 }));
    bool outside = true;
    const int inked = GlTestContext::count_pixels_not(kBackground, 4, 64 - 20, 24, 14, &outside);
    EXPECT_GT(inked, 30);
    EXPECT_FALSE(outside);
    // Coverage blends the colour over the background; full coverage is the colour.
    int yellow = 0;
    for (int y = 44; y < 58; ++y)
        for (int x = 4; x < 28; ++x) {
            const auto p = GlTestContext::pixel(x, y);
            EXPECT_EQ(p[0], p[1]) << x << "," << y;
            yellow += p[0] == 255 && p[2] == 0;
        }
    EXPECT_GT(yellow, 10);

    // The bold face inks more of the same text.
    clear();
    ASSERT_TRUE(print(bold, 4, 20, "Hi"));
    EXPECT_GT(GlTestContext::count_pixels_not(kBackground), inked);

    // A second line goes under the first; depth testing is back on afterwards.
    clear();
    ASSERT_TRUE(print(regular, 4, 20, "Hi\nHi"));
    EXPECT_GT(GlTestContext::count_pixels_not(kBackground, 4, 0, 24, 64 - 20), 30);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);

    // An empty batch, and text the font has no glyphs for, draw nothing.
    clear();
    ASSERT_TRUE(print(regular, 4, 20, ""));
    ASSERT_TRUE(ovra::ftgl_begin(regular));
    ASSERT_TRUE(ovra::ftgl_end(regular, m_Camera));
    EXPECT_EQ(GlTestContext::count_pixels_not(kBackground), 0);
    EXPECT_TRUE(print(regular, 4, 20, "\xff\xfe \xe2\x82"));
}

TEST_F(OvraText, NothingWithoutTheTextPlugin)
{
    const std::string font = ovra_test::engine_font("arial.ttf");
    const std::string fakeText = std::string(OVRA_TEST_PLUGIN_DIR) + "/fake_text.so";
    // No plug-in; then a plug-in named "FreeTypeGL" that brings no text functions.
    for (bool fake : { false, true }) {
        if (fake) {
            ASSERT_TRUE(ovra::load_plugin(fakeText.c_str(), false));
        }
        clear();
        EXPECT_EQ(ovra::ftgl_load_font(font.c_str(), 16), 0);
        EXPECT_FALSE(ovra::ftgl_begin(1));
        EXPECT_FALSE(ovra::ftgl_print(1, 4, 20, 1, 1, 1, 1, "Hi"));
        EXPECT_FALSE(ovra::ftgl_end(1, m_Camera));
        EXPECT_FALSE(ovra::ftgl_kill_all());
        EXPECT_EQ(GlTestContext::count_pixels_not(kBackground), 0);
    }

    // Fonts loaded before the plug-in went away are unusable, not a crash.
    ovra::unload_all_plugins();
    ASSERT_TRUE(load_text());
    const int id = ovra::ftgl_load_font(font.c_str(), 16);
    ASSERT_GT(id, 0);
    ovra::unload_all_plugins();
    EXPECT_FALSE(ovra::ftgl_begin(id));
    EXPECT_FALSE(ovra::ftgl_end(id, m_Camera));
}

TEST_F(OvraText, MissingOrBrokenFontFilesGiveNoFont)
{
    ASSERT_TRUE(load_text());
    // The first kilobyte of a real font: a header that promises tables it lacks.
    const std::string truncated = temp_file("truncated.ttf");
    {
        std::ifstream in(ovra_test::engine_font("arial.ttf"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1024u);
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), 1024);
    }
    const struct {
        std::string path;
        int size;
    } cases[] = {
        { ovra_test::test_data("no-such-font.ttf"), 16 },
        { ovra_test::test_data("not-a-font.ttf"), 16 },
        { ovra_test::test_data("not-an-image.png"), 16 },
        { truncated, 16 },
        { m_Dir, 16 },
        { ovra_test::engine_font("arial.ttf"), 0 },
        { ovra_test::engine_font("arial.ttf"), -12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ovra::ftgl_load_font(c.path.c_str(), c.size), 0) << c.path << " at " << c.size;
    EXPECT_EQ(ovra::ftgl_load_font(nullptr, 16), 0);
}

TEST_F(OvraText, UnknownFontsAndCameras)
{
    ASSERT_TRUE(load_text());
    const int font = ovra::ftgl_load_font(ovra_test::engine_font("arial.ttf").c_str(), 14);
    ASSERT_GT(font, 0);
    for (int id : { 0, -1, font + 1000, m_Camera }) {
        EXPECT_FALSE(ovra::ftgl_begin(id)) << id;
        EXPECT_FALSE(ovra::ftgl_print(id, 0, 0, 1, 1, 1, 1, "x")) << id;
        EXPECT_FALSE(ovra::ftgl_end(id, m_Camera)) << id;
    }
    EXPECT_FALSE(ovra::ftgl_print(font, 0, 0, 1, 1, 1, 1, nullptr));

    // A camera that is not in the table: the batch draws with the bound camera.
    clear();
    ASSERT_TRUE(ovra::ftgl_begin(font));
    ASSERT_TRUE(ovra::ftgl_print(font, 4, 30, 1, 1, 1, 1, "Text"));
    ASSERT_TRUE(ovra::ftgl_end(font, 987654));
    EXPECT_GT(GlTestContext::count_pixels_not(kBackground), 30);

    // Killing all fonts forgets their ids.
    EXPECT_TRUE(ovra::ftgl_kill_all());
    EXPECT_FALSE(ovra::ftgl_begin(font));
    EXPECT_TRUE(ovra::ftgl_kill_all());
}

TEST_F(OvraText, DemoDrawsItsQuadAndCleansUp)
{
    ovra::render_target_bind(0);
    glViewport(0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
    ASSERT_TRUE(ovra::demo_init());
    ovra::demo_render_frame(0.1f);
    const std::array<int, 3> clearColour { 76, 76, 102 }; // (0.3, 0.3, 0.4)
    const auto corner = GlTestContext::pixel(0, GlTestContext::kHeight - 1);
    EXPECT_EQ((std::array<int, 3> { corner[0], corner[1], corner[2] }), clearColour);
    const auto centre = GlTestContext::pixel(GlTestContext::kWidth / 2, GlTestContext::kHeight / 2);
    EXPECT_NE((std::array<int, 3> { centre[0], centre[1], centre[2] }), clearColour);
    EXPECT_TRUE(ovra::demo_cleanup());
    ovra::demo_render_frame(0.1f); // nothing left to draw with
}
