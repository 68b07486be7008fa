#include "ovra/ovra.h"
#include "ovra/support/FamilyFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using velk::test::GlTestContext;

namespace {

namespace images = velk::test::images;
using Bytes = images::Bytes;

// A PNG of 8-bit grey pixels with the given header size and compressed data.
Bytes png_file(std::uint32_t width, std::uint32_t height, const Bytes& idat)
{
    return images::PngFile(width, height, idat, 0);
}

// A whole, decodable grey image of one row.
Bytes one_row_png(std::uint32_t width)
{
    Bytes raw(width + 1, 128);
    raw[0] = 0; // filter type of the row
    return png_file(width, 1, images::ZlibStored(raw));
}

// Twelve bytes of compressed data: far too few for the size the header claims.
const Bytes kScrap = { 0x78, 0x9c, 0x63, 0x60, 0x18, 0x05, 0xa3, 0x60, 0x14, 0x0c, 0x77, 0x00 };

std::vector<std::string>& logged()
{
    static std::vector<std::string> lines;
    return lines;
}

void collect(const char* line, void*)
{
    logged().push_back(line);
}

// The library started with a log, so that refusals can be read.
class OvraImageLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = velk::test::MakeTempDir("ovra-image-limits");
        logged().clear();
        ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
        ASSERT_TRUE(ovra::initialize_v2((m_Dir + "/ovra.log").c_str(), &collect, nullptr));
        ASSERT_TRUE(ovra::render_window_init(
            nullptr, nullptr, GlTestContext::kWidth, GlTestContext::kHeight, "Off", false, 3, 3, true));
        ASSERT_TRUE(ovra::load_plugin(ovra_test::image_codec_plugin().c_str(), false));
        ovra::texture_set_current_loader("FreeImage");
        int values[4] = { 0, 0, 0, 0 };
        ASSERT_TRUE(ovra::renderer_get_capability("GL_MAX_TEXTURE_SIZE", &values[0], nullptr, nullptr, nullptr));
        m_MaxSide = values[0];
        ASSERT_GT(m_MaxSide, 0);
    }

    void TearDown() override
    {
        ovra::texture_killall();
        ovra::unload_all_plugins();
        ovra::render_window_cleanup();
        ovra::terminate();
    }

    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = m_Dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    static bool logged_line(const std::string& text)
    {
        for (const std::string& line : logged())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    static bool logged_refusal(const std::string& path) { return logged_line("image too large: " + path); }

    std::string m_Dir;
    int m_MaxSide = 0;
};

} // namespace

// A 69-byte file announcing 65535 x 65535 pixels used to make FreeImage reserve
// gigabytes before finding out that the data are missing.
TEST_F(OvraImageLimits, TinyFileAnnouncingAHugeImageIsRefusedFromItsHeader)
{
    const Bytes bomb = png_file(65535, 65535, kScrap);
    ASSERT_EQ(bomb.size(), 69u);
    const std::string path = write("bomb.png", bomb);
    EXPECT_EQ(ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA"), 0);
    EXPECT_EQ(ovra::texture_load_from_file(path.c_str(), "PF_U8_RGB"), 0);
    EXPECT_TRUE(logged_refusal(path));
}

// Whole files at and past each limit: the side against GL's largest texture, the
// pixels against the byte cap (256 MiB, in the widest form they take on the way).
TEST_F(OvraImageLimits, SidesPastTheLargestTextureAndPixelsPastTheByteCapAreRefused)
{
    const auto side = static_cast<std::uint32_t>(m_MaxSide);
    // 8192 x 8192 grey pixels take 256 MiB as 32-bit copies: at the cap. One row
    // more is past it (and past the largest side too on a GL of 8192).
    const struct {
        const char* name;
        Bytes file;
        bool loads;
    } cases[] = {
        { "widest.png", one_row_png(side), true },
        { "too-wide.png", one_row_png(side + 1), false },
        { "too-high.png", png_file(1, side + 1, kScrap), false },
        { "too-heavy.png", png_file(8192, 8193, kScrap), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.file);
        const int id = ovra::texture_load_from_file(path.c_str(), "PF_U8_RGBA");
        if (c.loads) {
            EXPECT_GT(id, 0);
            continue;
        }
        EXPECT_EQ(id, 0);
        EXPECT_TRUE(logged_refusal(path));
    }
}

// A file type whose size FreeImage cannot read without decoding the pixels could
// hide the same bomb: even a 1 x 1 GIF is refused, with a way out in the log.
TEST_F(OvraImageLimits, FileTypesThatCannotBeMeasuredFirstAreRefused)
{
    const Bytes gif = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0x21, 0xf9, 4,
        1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b };
    const std::string path = write("pixel.gif", gif);
    EXPECT_EQ(ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA"), 0);
    EXPECT_TRUE(logged_line("the size of " + path + " (GIF file) cannot be read"));
}

// A refusal names its file, whose name is outside text: one holding line breaks stays on its line of the log,
// escaped, and adds no line of its own.
TEST_F(OvraImageLimits, AFileNameWithLineBreaksStaysOnItsLineOfTheLog)
{
    const Bytes gif = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0x21, 0xf9, 4,
        1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b };
    const std::string path = write("x\nFORGED\rLINE\xe2\x80\xa8"
                                   "END.gif",
        gif);
    EXPECT_EQ(ovra::texture_create_from_file(path.c_str(), "PF_U8_RGBA"), 0);
    std::ifstream file(m_Dir + "/ovra.log");
    std::string line;
    bool named = false;
    while (std::getline(file, line)) {
        EXPECT_NE(line.rfind("FORGED", 0), 0U) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        named = named || line.find("x\\nFORGED\\rLINE\\u2028END.gif") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

// Without a started renderer GL's largest side is unknown: loading without a
// context measures against the stated fallback.
TEST(OvraImageLimitsWithoutContext, TheFallbackSideAppliesBeforeTheRendererStarts)
{
    ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
    GlTestContext::release();
    ASSERT_TRUE(ovra::initialize(nullptr));
    ASSERT_TRUE(ovra::load_plugin(ovra_test::image_codec_plugin().c_str(), false));
    const std::string dir = velk::test::MakeTempDir("ovra-image-limits-no-context");
    const struct {
        std::uint32_t width;
        bool loads;
    } cases[] = { { 16384, true }, { 16385, false } };
    for (const auto& c : cases) {
        const std::string path = dir + "/row-" + std::to_string(c.width) + ".png";
        const Bytes file = one_row_png(c.width);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        const int id = ovra::texture_load_from_file(path.c_str(), "PF_U8_R");
        EXPECT_EQ(id > 0, c.loads) << c.width;
        if (id)
            ovra::texture_kill(id);
    }
    ovra::unload_all_plugins();
    ovra::terminate();
    ASSERT_TRUE(GlTestContext::make_current());
}
