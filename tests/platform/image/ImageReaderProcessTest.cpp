#include "platform/image/client/ImageReaderProcess.h"
#include "platform/fbx/confinement/ReaderConfinement.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"
#include "support/VariableScope.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <jpeglib.h>

namespace velk::platform::image {
namespace {

namespace fbx = platform::fbx;
namespace images = test::images;
using Failure = ImageReaderProcess::Failure;

// A JPEG of one colour, as exporters save skins.
images::Bytes Jpeg(int width, int height, images::Rgb colour)
{
    jpeg_compress_struct compress {};
    jpeg_error_mgr errors {};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &out, &size);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<unsigned char> row;
    for (int x = 0; x < width; ++x) {
        row.insert(row.end(), { colour.r, colour.g, colour.b });
    }
    for (int y = 0; y < height; ++y) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&compress, &line, 1);
    }
    jpeg_finish_compress(&compress);
    images::Bytes bytes(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&compress);
    return bytes;
}

// What a read gave: its result, and the pixels it handed over.
struct Decoded {
    ImageReaderProcess::Result result;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;

    std::array<int, 4> At(std::uint32_t x, std::uint32_t row) const
    {
        const std::size_t at = (std::size_t(row) * width + x) * 4;
        return { pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3] };
    }
};

// The reader's private folders are made under TMPDIR: the tests give it one of their own, to see each go.
class ImageReaderProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = test::MakeTempDir("imagereader");
        m_Tmp = m_Dir + "/tmp";
        std::filesystem::create_directories(m_Tmp);
        m_TmpScope.emplace("TMPDIR", m_Tmp);
    }

    void TearDown() override
    {
        ImageReaderProcess::SetReaderProgram(std::string());
        EXPECT_EQ(0u, ReadersRunning());
        m_TmpScope.reset();
        std::error_code error;
        std::filesystem::remove_all(m_Dir, error);
    }

    std::string Write(const std::string& name, const images::Bytes& bytes) const
    {
        const std::string path = m_Dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    // A file the stand-in reader takes as a PNG, holding `word` for it.
    std::string Saying(const std::string& word, const std::string& name = "said.png") const
    {
        images::Bytes bytes = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        bytes.insert(bytes.end(), word.begin(), word.end());
        bytes.push_back('\n');
        return Write(name, bytes);
    }

    // Each reader running has a private folder of its own.
    std::size_t ReadersRunning() const
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(m_Tmp), std::filesystem::directory_iterator()));
    }

    static ImageReaderProcess::Limits Bounds(std::uint32_t maxSide = 16384, std::uint64_t maxBytes = 256ull << 20)
    {
        ImageReaderProcess::Limits limits;
        limits.maxSide = maxSide;
        limits.maxBytes = maxBytes;
        // Long enough that a loaded machine never turns a slow reader into a failure of its own.
        limits.cpuSeconds = 60;
        limits.wallMilliseconds = 600000;
        return limits;
    }

    static Decoded Read(const std::string& path, const ImageReaderProcess::Limits& limits = Bounds())
    {
        Decoded decoded;
        decoded.result = ImageReaderProcess::Read(
            path, limits, [&decoded](std::uint32_t width, std::uint32_t height, const unsigned char* pixels) {
                decoded.width = width;
                decoded.height = height;
                decoded.pixels.assign(pixels, pixels + std::size_t(width) * height * 4);
            });
        return decoded;
    }

    std::string m_Dir;
    std::string m_Tmp;
    std::optional<test::VariableScope> m_TmpScope;
};

// Each kind a texture is read as comes back as its pixels, bottom row first as GL takes them in, whatever the file's
// name says it is: the reader decodes by the kind its content shows.
TEST_F(ImageReaderProcessTest, EachKindTexturesAreReadAsComesBackAsItsPixels)
{
    const images::Pixels corners = [](int x, int y) { return images::Corner(x, y, 4, 4); };
    const struct {
        const char* name;
        images::Bytes bytes;
    } cases[] = {
        { "png-named.bmp", images::Png(4, 4, corners) },
        { "bmp-named.png", images::Bmp(4, 4, corners) },
        { "tga-from-the-bottom.jpg", images::Tga(4, 4, corners) },
        { "tga-from-the-top.tga", images::Tga(4, 4, corners, true) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Read(Write(c.name, c.bytes));
        ASSERT_TRUE(decoded.result.Read()) << decoded.result.reason;
        ASSERT_EQ(4u, decoded.width);
        ASSERT_EQ(4u, decoded.height);
        EXPECT_EQ((std::array<int, 4> { 0, 0, 255, 255 }), decoded.At(0, 0)); // the bottom left: blue
        EXPECT_EQ((std::array<int, 4> { 255, 255, 255, 255 }), decoded.At(3, 0));
        EXPECT_EQ((std::array<int, 4> { 255, 0, 0, 255 }), decoded.At(0, 3)); // the top left: red
        EXPECT_EQ((std::array<int, 4> { 0, 255, 0, 255 }), decoded.At(3, 3));
    }
    const Decoded jpeg = Read(Write("skin.jpg", Jpeg(16, 8, { 40, 200, 70 })));
    ASSERT_TRUE(jpeg.result.Read()) << jpeg.result.reason;
    ASSERT_EQ(16u, jpeg.width);
    ASSERT_EQ(8u, jpeg.height);
    const std::array<int, 4> pixel = jpeg.At(5, 3);
    EXPECT_NEAR(40, pixel[0], 8);
    EXPECT_NEAR(200, pixel[1], 8);
    EXPECT_NEAR(70, pixel[2], 8);
    EXPECT_EQ(255, pixel[3]);
}

// A file of another kind, or of none, never reaches a reader (none could be started here): it is refused with its
// name and kind, whatever its name says.
TEST_F(ImageReaderProcessTest, AFileOfAnotherKindIsRefusedWithItsKindBeforeAnyReaderSeesIt)
{
    ImageReaderProcess::SetReaderProgram(m_Dir + "/no-reader-here");
    const images::Pixels green = images::Solid({ 40, 200, 70 });
    const struct {
        const char* name;
        images::Bytes bytes;
        const char* reason;
    } cases[] = {
        { "skin.jpg", images::Tiff(4, 4, green), " is a TIFF image; textures are read as PNG, JPEG, TGA or BMP" },
        { "face.jpg", images::Psd(4, 4, green),
            " is a Photoshop (PSD) image; textures are read as PNG, JPEG, TGA or BMP" },
        { "id_rsa.png", images::Bytes { '-', '-', '-', '-', '-', 'B', 'E', 'G', 'I', 'N', ' ', 'K', 'E', 'Y', '\n' },
            " is not a PNG, JPEG, TGA or BMP image" },
        { "empty.png", {}, " is not a PNG, JPEG, TGA or BMP image" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        const Decoded decoded = Read(path);
        EXPECT_EQ(Failure::NotAnImage, decoded.result.failure);
        EXPECT_EQ(path + c.reason, decoded.result.reason);
        EXPECT_TRUE(decoded.pixels.empty());
    }
    const Decoded folder = Read(m_Dir);
    EXPECT_EQ(Failure::NoFile, folder.result.failure);
    EXPECT_EQ(m_Dir + " cannot be read: the file is a folder", folder.result.reason);
}

// A decoder that crashes on an image costs that image only: the read is refused with the reader's end, the reader is
// gone, and the next image gets a fresh one.
TEST_F(ImageReaderProcessTest, ADecoderThatCrashesCostsOnlyItsImage)
{
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const Decoded before = Read(Saying("\x10\x20\x30\xff", "before.png"));
    ASSERT_TRUE(before.result.Read()) << before.result.reason;
    EXPECT_EQ(1u, ReadersRunning()); // kept for the next image
    const std::string crashing = Saying("abort", "crashing.png");
    const Decoded crashed = Read(crashing);
    EXPECT_EQ(Failure::ReaderFailed, crashed.result.failure);
    EXPECT_EQ(crashing + " could not be read: its reader stopped (signal 6)", crashed.result.reason);
    EXPECT_EQ(0u, ReadersRunning());
    const Decoded after = Read(Saying("\x40\x50\x60\xff", "after.png"));
    ASSERT_TRUE(after.result.Read()) << after.result.reason;
    EXPECT_EQ((std::array<int, 4> { 0x40, 0x50, 0x60, 0xff }), after.At(0, 0));
    ImageReaderProcess::EndKeptReader();
    EXPECT_EQ(0u, ReadersRunning());
}

// The size a reader says it decoded is held to the request's bounds, whatever it says it kept to.
TEST_F(ImageReaderProcessTest, AReaderThatAnswersMoreThanTheBoundsIsRefused)
{
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const std::string path = Saying("oversize");
    const Decoded decoded = Read(path);
    EXPECT_EQ(Failure::ReaderFailed, decoded.result.failure);
    EXPECT_EQ(path + " could not be read: its reply was not understood", decoded.result.reason);
    EXPECT_TRUE(decoded.pixels.empty());
}

// The reader's view holds no file: it reads the image the program opened for it, never a path, its image's included.
TEST_F(ImageReaderProcessTest, TheReaderOpensNoFileByItsPath)
{
    if (fbx::ReaderConfinement::LandlockVersion() <= 0) {
        GTEST_SKIP() << "no Landlock here: the filters alone confine the reader, which may open what the user may";
    }
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const Decoded decoded = Read(Saying("peek"));
    ASSERT_TRUE(decoded.result.Read()) << decoded.result.reason;
    EXPECT_EQ(0, decoded.At(0, 0)[0]);
}

// A few bytes can announce gigabytes: the size is read from the header and held to the bounds before any pixel is
// decoded, and a file that is no whole image of its kind is refused by the decoder, in the reader.
TEST_F(ImageReaderProcessTest, AnImagePastTheBoundsOrBrokenIsRefusedByTheReader)
{
    const images::Bytes scrap = { 0x78, 0x9c, 0x63, 0x60, 0x18, 0x05, 0xa3, 0x60, 0x14, 0x0c, 0x77, 0x00 };
    const std::string bomb = Write("bomb.png", images::PngFile(65535, 65535, scrap, 0));
    const Decoded wide = Read(bomb);
    EXPECT_EQ(Failure::TooLarge, wide.result.failure);
    EXPECT_EQ("image too large: " + bomb + " is 65535 x 65535 pixels; the largest side is 16384: scale it down",
        wide.result.reason);
    const std::string heavy = Write("heavy.png", images::Png(20, 20, images::Solid({ 1, 2, 3 })));
    const Decoded heavyRead = Read(heavy, Bounds(16384, 1000));
    EXPECT_EQ(Failure::TooLarge, heavyRead.result.failure);
    EXPECT_EQ("image too large: " + heavy + " (20 x 20 pixels) needs 1600 bytes; the limit is 1000: scale it down",
        heavyRead.result.reason);
    images::Bytes cut = images::Png(20, 20, images::Solid({ 1, 2, 3 }));
    cut.resize(40);
    const std::string broken = Write("broken.png", cut);
    const Decoded brokenRead = Read(broken);
    EXPECT_EQ(Failure::NotAnImage, brokenRead.result.failure);
    EXPECT_EQ(0u, brokenRead.result.reason.rfind(broken + " could not be read as a PNG image", 0))
        << brokenRead.result.reason;
    EXPECT_EQ(0u, ReadersRunning()); // a reader that refused its image ends with it
}

} // namespace
} // namespace velk::platform::image
