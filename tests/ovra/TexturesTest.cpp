/*
 * Saves raw pixels to image files, loads files as textures and reads the texels back through GL,
 * so that saving, format choice and upload are checked against known bytes. A plug-in codec does
 * the image work; the fixture loads it and names it as the current loader before each test, and
 * without it loading answers 0 and saving answers false. Textures go by id until they are killed.
 * Loading itself needs no GL context, but reading texels back needs the texture bound first.
 */
#include "ovra/support/FamilyFixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

using ovra_test::FamilyTest;
using velk::test::GlTestContext;

namespace {

// True for anything stat can reach, a folder included; false for every error, not just for a
// missing file.
bool file_exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

// RGBA pixels of the texture bound on unit 0, bottom row first.
std::vector<unsigned char> bound_texture_rgba(int& width, int& height)
{
    // Switches the active unit to 0, so the caller must have bound the texture there.
    glActiveTexture(GL_TEXTURE0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width * height * 4));
    // Alignment 1 leaves no padding between rows, so pixel i starts at byte 4 · i. GL converts the
    // stored format on the way out: a texture without alpha reads as 255 there.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

GLint bound_internal_format()
{
    GLint format = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

class OvraTextures : public FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        ASSERT_TRUE(load_codec());
        // Loading works only under a loader name that reaches the codec. One test changes the
        // name, so it is set again before each.
        ovra::texture_set_current_loader("FreeImage");
    }
};

} // namespace

TEST_F(OvraTextures, SavedImagesReloadWithTheSamePixels)
{
    // 4 × 2 pixels, all different, given in each saving format.
    const int w = 4, h = 2;
    std::vector<std::array<unsigned char, 4>> rgba;
    // Every value fits a byte: the last pixel, i = 7, is (210, 115, 52, 128). Alpha switches
    // between 255 and 128, so losing it shows.
    for (int i = 0; i < w * h; ++i)
        rgba.push_back({ static_cast<unsigned char>(30 * i), static_cast<unsigned char>(255 - 20 * i),
            static_cast<unsigned char>(7 * i + 3), static_cast<unsigned char>(i % 2 ? 128 : 255) });
    // A null format is taken as 3-byte BGR. Files saved from three channels have no alpha to give
    // back, so theirs is expected as 255.
    const struct {
        const char* file;
        const char* format;
        int channels;
        bool bgr;
        bool keepsAlpha;
    } cases[] = {
        { "rgba.png", "PF_U8_RGBA", 4, false, true },
        { "bgra.png", "PF_U8_BGRA", 4, true, true },
        { "rgb.png", "PF_U8_RGB", 3, false, false },
        { "bgr.bmp", "PF_U8_BGR", 3, true, false },
        { "rgba.tga", "PF_U8_RGBA", 4, false, true },
        { "default.png", nullptr, 3, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> pixels;
        for (const auto& p : rgba) {
            // Puts the bytes in the order the format names. Pixel 1, (30, 235, 10, 128), becomes
            // 10, 235, 30, 128 for BGRA; for BGR the insert below stops after the first three.
            const unsigned char ordered[4] = { c.bgr ? p[2] : p[0], p[1], c.bgr ? p[0] : p[2], p[3] };
            pixels.insert(pixels.end(), ordered, ordered + c.channels);
        }
        const std::string path = temp_file(c.file);
        ASSERT_TRUE(ovra::texture_save_image_to_file(pixels.data(), pixels.size(), w, h, c.format, path.c_str()));

        const int id = ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA");
        ASSERT_GT(id, 0);
        ASSERT_TRUE(ovra::texture_bind(id, 0));
        int tw = 0, th = 0;
        const std::vector<unsigned char> back = bound_texture_rgba(tw, th);
        // Fatal on a wrong size, because the loop below would index past the end of a smaller
        // picture.
        ASSERT_EQ(tw, w);
        ASSERT_EQ(th, h);
        for (int i = 0; i < w * h; ++i) {
            const unsigned char alpha = c.keepsAlpha ? rgba[i][3] : 255;
            EXPECT_EQ(back[i * 4 + 0], rgba[i][0]) << "pixel " << i;
            EXPECT_EQ(back[i * 4 + 1], rgba[i][1]) << "pixel " << i;
            EXPECT_EQ(back[i * 4 + 2], rgba[i][2]) << "pixel " << i;
            EXPECT_EQ(back[i * 4 + 3], alpha) << "pixel " << i;
        }
    }
}

TEST_F(OvraTextures, SavingRefusesBadArgumentsAndWritesNothing)
{
    std::vector<unsigned char> pixels(64, 200);
    // The size has to equal width · height · channels: 4 · 2 · 4 = 32, so 31 and 33 both fail,
    // while one channel needs 8. The zero width and the negative sides do satisfy the product (0,
    // and -4 · -2 · 4 = 32), so they must be refused for the dimensions themselves.
    const struct {
        const char* name;
        unsigned char* pixels;
        unsigned long long size;
        int width, height;
        const char* format;
        bool ok;
    } cases[] = {
        { "exact.png", pixels.data(), 32, 4, 2, "PF_U8_RGBA", true },
        { "short.png", pixels.data(), 31, 4, 2, "PF_U8_RGBA", false },
        { "long.png", pixels.data(), 33, 4, 2, "PF_U8_RGBA", false },
        { "rgba-size-as-bgr.png", pixels.data(), 32, 4, 2, "PF_F32_RGBA", false }, // saved as 3-byte BGR
        { "grey.png", pixels.data(), 8, 4, 2, "PF_U8_R", true },
        { "null-pixels.png", nullptr, 32, 4, 2, "PF_U8_RGBA", false },
        { "zero-width.png", pixels.data(), 0, 0, 2, "PF_U8_RGBA", false },
        { "negative.png", pixels.data(), 32, -4, -2, "PF_U8_RGBA", false },
        { "unknown-extension.qqq", pixels.data(), 32, 4, 2, "PF_U8_RGBA", false },
    };
    for (const auto& c : cases) {
        const std::string path = temp_file(c.name);
        EXPECT_EQ(ovra::texture_save_image_to_file(c.pixels, c.size, c.width, c.height, c.format, path.c_str()), c.ok)
            << c.name;
        // A refused save must not leave an empty or partial file behind either.
        EXPECT_EQ(file_exists(path), c.ok) << c.name;
    }
    EXPECT_FALSE(ovra::texture_save_image_to_file(pixels.data(), 32, 4, 2, "PF_U8_RGBA", nullptr));
    EXPECT_FALSE(ovra::texture_save_image_to_file(
        pixels.data(), 32, 4, 2, "PF_U8_RGBA", (m_Dir + "/no-such-folder/x.png").c_str()));
}

TEST_F(OvraTextures, WithoutAWorkingCodecNothingLoadsOrSaves)
{
    unsigned char pixels[32] = {};
    const std::string saved = temp_file("saved.png");
    // Saved while the codec still works, so the file is good and later failures to load it come
    // from the loader name or the codec.
    ASSERT_TRUE(ovra::texture_save_image_to_file(pixels, 32, 4, 2, "PF_U8_RGBA", saved.c_str()));

    // Another loader name reaches no codec of this engine.
    ovra::texture_set_current_loader("stb");
    EXPECT_EQ(ovra::texture_create_from_file(saved.c_str(), "PF_U8_RGBA"), 0);
    ovra::texture_set_current_loader("FreeImage");
    EXPECT_GT(ovra::texture_load_from_file(saved.c_str(), "PF_U8_RGBA"), 0);

    // No plug-in; then a plug-in named "FreeImage" that brings no codec.
    const std::string fakeCodec = std::string(OVRA_TEST_PLUGIN_DIR) + "/fake_image_codec.so";
    // The first pass has no plug-in at all. In the second the plug-in loads successfully, so the
    // functions must notice that it brings no codec and cannot go by its name alone.
    for (bool fake : { false, true }) {
        ovra::unload_all_plugins();
        if (fake) {
            ASSERT_TRUE(ovra::load_plugin(fakeCodec.c_str(), false));
        }
        const std::string path = temp_file(fake ? "fake.png" : "none.png");
        EXPECT_FALSE(ovra::texture_save_image_to_file(pixels, 32, 4, 2, "PF_U8_RGBA", path.c_str()));
        EXPECT_FALSE(file_exists(path));
        EXPECT_EQ(ovra::texture_create_from_file(saved.c_str(), "PF_U8_RGBA"), 0);
        EXPECT_EQ(ovra::texture_load_from_file(saved.c_str(), "PF_U8_RGBA"), 0);
        // A screenshot is written through the same codec, so it fails along with the rest.
        EXPECT_FALSE(ovra::utils::do_screenshot(temp_file("shot.png").c_str(), false));
    }
}

TEST_F(OvraTextures, BrokenOrMissingFilesGiveNoTexture)
{
    const std::string files[] = {
        ovra_test::test_data("not-an-image.png"),
        ovra_test::test_data("empty.jpg"),
        ovra_test::test_data("truncated.png"),
        ovra_test::test_data("truncated.bmp"),
        ovra_test::test_data("truncated.jpg"),
        ovra_test::test_data("corrupt-data.png"),
        ovra_test::test_data("no-such-file.png"),
        ovra_test::test_data(""),
        m_Dir,
    };
    // Each path goes through both loading functions, since either could be the one that mishandles
    // wrong content, cut-off data, a missing file or a folder.
    for (const std::string& path : files) {
        EXPECT_EQ(ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA"), 0) << path;
        EXPECT_EQ(ovra::texture_load_from_file(path.c_str(), "PF_U8_RGB"), 0) << path;
    }
    EXPECT_EQ(ovra::texture_create_from_file(nullptr, "PF_U8_RGBA"), 0);
}

TEST_F(OvraTextures, LoadingFormatNamesMatchWholeAndCaseSensitively)
{
    unsigned char pixels[16] = { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160 };
    const std::string path = temp_file("2x2.png");
    ASSERT_TRUE(ovra::texture_save_image_to_file(pixels, 16, 2, 2, "PF_U8_RGBA", path.c_str()));
    const struct {
        const char* name;
        GLint internal;
    } cases[] = {
        { "PF_U8_RGBA", GL_RGBA8 },
        { "pf_u8_rgba", GL_RGB8 },
        { "PF_U8_RGBA ", GL_RGB8 },
        { "PF_U8_BGRA", GL_RGB8 },
        { "PF_U8_RGB", GL_RGB8 },
        { nullptr, GL_RGB8 },
        { "", GL_RGB8 },
        { "PF_U8_R", GL_R8 },
        { "PF_F32_RGBA", GL_RGBA32F },
        { "PF_F32_RGB", GL_RGB32F },
        { "PF_F32_R", GL_R32F },
    };
    // The name passed decides the internal format, not the file, which holds alpha. Anything but
    // an exact match falls back to RGB8: a trailing space or lower case is enough, and PF_U8_BGRA,
    // which works for saving, is no loading name.
    for (const auto& c : cases) {
        const int id = ovra::texture_create_from_file(path.c_str(), c.name);
        ASSERT_GT(id, 0) << (c.name ? c.name : "null");
        ASSERT_TRUE(ovra::texture_bind(id, 0));
        EXPECT_EQ(bound_internal_format(), c.internal) << (c.name ? c.name : "null");
    }
}

TEST_F(OvraTextures, UnknownIdsFailAndKillsForgetTextures)
{
    unsigned char pixels[12] = {};
    const std::string path = temp_file("1x1.png");
    ASSERT_TRUE(ovra::texture_save_image_to_file(pixels, 4, 1, 1, "PF_U8_RGBA", path.c_str()));
    const int a = ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA");
    const int b = ovra::texture_load_from_file(path.c_str(), "PF_U8_RGBA");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Loading one file twice makes two textures, so killing the first leaves the second usable, as
    // the upload of b shows.
    EXPECT_NE(a, b);

    EXPECT_TRUE(ovra::texture_kill(a));
    for (int id : { a, 0, -1, 999999 }) {
        EXPECT_FALSE(ovra::texture_kill(id)) << id;
        EXPECT_FALSE(ovra::texture_bind(id, 0)) << id;
        EXPECT_FALSE(ovra::texture_upload_to_gpu(id, true)) << id;
    }
    EXPECT_TRUE(ovra::texture_upload_to_gpu(b, true));
    EXPECT_TRUE(ovra::texture_killall());
    EXPECT_FALSE(ovra::texture_bind(b, 0));
    // Killing all textures succeeds even with none left, unlike killing a single unknown id.
    EXPECT_TRUE(ovra::texture_killall());
}

// Mip-maps made by the caller are the texture's, level for level, and a buffer that does not hold the levels it
// names gives no texture.
TEST_F(OvraTextures, MipmapsMadeByTheCallerAreUploadedAsGiven)
{
    // 4 x 2, 2 x 1 and 1 x 1, every pixel its own colour.
    std::vector<unsigned char> levels;
    // 11 pixels, or 44 bytes, with the levels one after another and no gap. The last pixel, i =
    // 10, is (200, 55, 70, 255), so nothing wraps around.
    for (int i = 0; i < 8 + 2 + 1; ++i)
        levels.insert(levels.end(),
            { static_cast<unsigned char>(20 * i), static_cast<unsigned char>(255 - 20 * i),
                static_cast<unsigned char>(7 * i), 255 });
    const int id = ovra::texture_create_from_mipmaps("levels", 4, 2, "PF_U8_RGBA", levels.data(), levels.size(), 3);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(ovra::texture_bind(id, 0));
    // The offsets count pixels: 8 in level 0 and 2 in level 1, so level 2 starts at pixel 10.
    const struct {
        int width, height;
        std::size_t from;
    } expected[] = { { 4, 2, 0 }, { 2, 1, 8 }, { 1, 1, 10 } };
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        ASSERT_EQ(width, expected[level].width);
        ASSERT_EQ(height, expected[level].height);
        std::vector<unsigned char> read(static_cast<std::size_t>(width * height * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        // At four bytes per pixel, level 1 starts at byte 32 and level 2 at byte 40.
        const auto first = levels.begin() + static_cast<std::ptrdiff_t>(expected[level].from * 4);
        EXPECT_EQ(read, std::vector<unsigned char>(first, first + static_cast<std::ptrdiff_t>(read.size())));
    }
    // Three levels need all 44 bytes, so 43 are too few. The chain from 4 × 2 already ends at 1 ×
    // 1 with the third level, and the buffer holds nothing for a fourth.
    const struct {
        const char* what;
        std::size_t size;
        int levels;
    } refused[] = { { "a byte short", levels.size() - 1, 3 }, { "a level more than it holds", levels.size(), 4 },
        { "no level", levels.size(), 0 } };
    for (const auto& r : refused)
        EXPECT_EQ(ovra::texture_create_from_mipmaps("levels", 4, 2, "PF_U8_RGBA", levels.data(), r.size, r.levels), 0)
            << r.what;
}

TEST_F(OvraTextures, RawTextureUnitsBindAndReport)
{
    unsigned char pixels[4] = { 1, 2, 3, 4 };
    const std::string path = temp_file("unit.png");
    ASSERT_TRUE(ovra::texture_save_image_to_file(pixels, 4, 1, 1, "PF_U8_RGBA", path.c_str()));
    const int id = ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA");
    ASSERT_TRUE(ovra::texture_bind(id, 3));
    // The answer is GL's own name for the texture, not the id that texture_bind takes. The raw
    // bind below works with that name, and 0 empties the unit.
    const int handle = ovra::texture_gl_get_active_tex(3);
    EXPECT_GT(handle, 0);
    ovra::texture_gl_bind_tex2d(0, 3);
    EXPECT_EQ(ovra::texture_gl_get_active_tex(3), 0);
    ovra::texture_gl_bind_tex2d(handle, 5);
    EXPECT_EQ(ovra::texture_gl_get_active_tex(5), handle);
    ovra::texture_gl_bind_tex2d(0, 5);
}

TEST_F(OvraTextures, ScreenshotWritesTheFramebuffer)
{
    ovra::render_target_bind(0);
    // The viewport must be set before the screenshot, which takes its size from it.
    glViewport(0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
    ovra::renderer_clear_color_depth_buffers(1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    const std::string path = temp_file("shot.png");
    ASSERT_TRUE(ovra::utils::do_screenshot(path.c_str(), false));
    EXPECT_FALSE(ovra::utils::do_screenshot(nullptr, false));

    const int id = ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(ovra::texture_bind(id, 0));
    int w = 0, h = 0;
    const std::vector<unsigned char> back = bound_texture_rgba(w, h);
    EXPECT_EQ(w, GlTestContext::kWidth);
    EXPECT_EQ(h, GlTestContext::kHeight);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0], 255);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 0);

    // A JPEG cannot hold alpha: the codec writes colour only.
    EXPECT_TRUE(ovra::utils::do_screenshot(temp_file("shot.jpg").c_str(), false));
    EXPECT_TRUE(file_exists(temp_file("shot.jpg")));

    // The read-back buffer is kept between pictures: each one still takes the size of its viewport.
    for (const int divisor : { 2, 1 }) {
        glViewport(0, 0, GlTestContext::kWidth / divisor, GlTestContext::kHeight / divisor);
        const std::string part = temp_file("part" + std::to_string(divisor) + ".png");
        ASSERT_TRUE(ovra::utils::do_screenshot(part.c_str(), false));
        const int partId = ovra::texture_create_from_file(part.c_str(), "PF_U8_RGBA");
        ASSERT_TRUE(ovra::texture_bind(partId, 0));
        const std::vector<unsigned char> pixels = bound_texture_rgba(w, h);
        EXPECT_EQ(w, GlTestContext::kWidth / divisor);
        EXPECT_EQ(h, GlTestContext::kHeight / divisor);
        ASSERT_FALSE(pixels.empty());
        // size() - 4 is the red byte of the last pixel, and the framebuffer is still red all over
        // from the clear above.
        EXPECT_EQ(pixels[pixels.size() - 4], 255) << "the last pixel read back, not left from a smaller picture";
    }
    // The viewport belongs to the GL context and outlives this test, so it is set back to full
    // size.
    glViewport(0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
}

TEST(OvraTexturesWithoutContext, LoadingNeedsNoGlContextUntilTheFirstBind)
{
    // Made current once and then released, so a working context exists but this thread has none.
    // The test runs without the fixture and therefore does its own start and clean-up.
    ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
    GlTestContext::release();
    ASSERT_TRUE(ovra::initialize(nullptr));
    ASSERT_TRUE(ovra::load_plugin(ovra_test::image_codec_plugin().c_str(), false));
    unsigned char pixels[4] = { 9, 8, 7, 255 };
    const std::string path = velk::test::MakeTempDir("ovra-no-context") + "/1x1.png";
    ASSERT_TRUE(ovra::texture_save_image_to_file(pixels, 4, 1, 1, "PF_U8_RGBA", path.c_str()));
    const int id = ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA");
    EXPECT_GT(id, 0);
    // Loading and this call both succeed without a context, because GL is not needed until the
    // texture is first bound.
    EXPECT_TRUE(ovra::texture_upload_to_gpu(id, true));
    // A screenshot has to read the framebuffer, which cannot be done without a current context.
    EXPECT_FALSE(ovra::utils::do_screenshot((path + ".png").c_str(), false));
    EXPECT_TRUE(ovra::texture_kill(id));
    ovra::unload_all_plugins();
    ovra::terminate();
    // Leaves the context current again for tests that run later on this thread.
    ASSERT_TRUE(GlTestContext::make_current());
}
