#include "platform/image/client/ImageReaderProcess.h"
#include "platform/reader/ReaderBudget.h"
#include "platform/reader/ReaderChild.h"
#include "platform/reader/confinement/ReaderConfinement.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"
#include "support/VariableScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::platform::image {
namespace {

namespace images = test::images;
using Failure = ImageReaderProcess::Failure;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's shadow memory cannot be reserved under a limit on the address space: such a build's readers run
// without one.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// How long a test waits for a reader to show a sign it should give soon, before it gives up on it and fails.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr std::uint64_t kMiB = 1024 * 1024;

// Processor seconds of the children this process has reaped: an ended reader's whole share.
double ChildrenProcessorSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The memory this process shares with readers for their replies: what it maps of it, and the pages it holds.
struct ReplyMemory {
    std::uint64_t mapped = 0;
    std::uint64_t held = 0;
};
ReplyMemory ReplyMemoryOfThisProcess()
{
    ReplyMemory memory;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:quenvar-reader-reply") != std::string::npos) {
            const std::size_t dash = line.find('-');
            memory.mapped
                += std::stoull(line.substr(dash + 1), nullptr, 16) - std::stoull(line.substr(0, dash), nullptr, 16);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        struct stat info { };
        if (!error && target.find("memfd:quenvar-reader-reply") != std::string::npos
            && ::stat(entry.path().c_str(), &info) == 0) {
            memory.held += static_cast<std::uint64_t>(info.st_blocks) * 512;
        }
    }
    return memory;
}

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

    // Whether no reader runs, once the patience is out at the latest.
    bool NoReaderLeft() const
    {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (ReadersRunning() != 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ReadersRunning() == 0;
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

// BMP files as the common writers make them: ImageMagick writes a V5 header by default and ends each run-length
// encoded row before it ends the picture; paint programs write colour tables, bit fields, an unused fourth byte.
// Each comes back as its pixels, whatever its width pads its rows to.
TEST_F(ImageReaderProcessTest, EveryKindOfBmpTheCommonWritersMakeComesBackAsItsPixels)
{
    using Form = images::BmpForm;
    const images::Pixels corners = [](int x, int y) { return images::Corner(x, y, 5, 4); };
    const struct {
        const char* name;
        Form form;
    } cases[] = {
        { "V3 header, 24 bits", Form {} },
        { "V4 header, 24 bits", Form { 108 } },
        { "V5 header, 24 bits, as ImageMagick writes it", Form { 124 } },
        { "V5 header, 24 bits, the top row first", Form { 124, 24, Form::None, {}, true } },
        { "V5 header, 32 bits with alpha in bit fields",
            Form { 124, 32, Form::BitFields, { 0xff0000, 0xff00, 0xff, 0xff000000u } } },
        { "V3 header, 32 bits, the fourth byte left at zero", Form { 40, 32 } },
        { "V3 header, 16 bits of 5-6-5 in bit fields", Form { 40, 16, Form::BitFields, { 0xf800, 0x07e0, 0x1f, 0 } } },
        { "V5 header, 16 bits of 5-5-5", Form { 124, 16 } },
        { "V3 header, a colour table of 8 bits", Form { 40, 8 } },
        { "V3 header, a colour table of 4 bits", Form { 40, 4 } },
        { "V3 header, RLE8", Form { 40, 8, Form::Rle8 } },
        { "V5 header, RLE8, as ImageMagick writes it", Form { 124, 8, Form::Rle8 } },
        { "V3 header, RLE4", Form { 40, 4, Form::Rle4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Read(Write("corners.bmp", images::Bmp(5, 4, corners, c.form)));
        ASSERT_TRUE(decoded.result.Read()) << decoded.result.reason;
        ASSERT_EQ(5u, decoded.width);
        ASSERT_EQ(4u, decoded.height);
        EXPECT_EQ((std::array<int, 4> { 0, 0, 255, 255 }), decoded.At(0, 0)); // the bottom left: blue
        EXPECT_EQ((std::array<int, 4> { 255, 255, 255, 255 }), decoded.At(4, 0));
        EXPECT_EQ((std::array<int, 4> { 255, 0, 0, 255 }), decoded.At(0, 3)); // the top left: red
        EXPECT_EQ((std::array<int, 4> { 0, 255, 0, 255 }), decoded.At(4, 3));
    }
    // One bit a pixel holds two colours: red above, blue below.
    const images::Pixels halves = [](int, int y) {
        return y < 2 ? images::Rgb { 255, 0, 0 } : images::Rgb { 0, 0, 255 };
    };
    const Decoded bits = Read(Write("halves.bmp", images::Bmp(9, 4, halves, Form { 40, 1 })));
    ASSERT_TRUE(bits.result.Read()) << bits.result.reason;
    EXPECT_EQ((std::array<int, 4> { 0, 0, 255, 255 }), bits.At(8, 0));
    EXPECT_EQ((std::array<int, 4> { 255, 0, 0, 255 }), bits.At(8, 3));
}

// Broken BMP files, as a careless writer or a hostile one makes them: each is read as far as it holds, or refused by
// the reader with its reason; none makes the decoder fail in any other way.
TEST_F(ImageReaderProcessTest, ABrokenBmpIsReadAsFarAsItHoldsOrRefusedWithItsReason)
{
    using Form = images::BmpForm;
    const images::Pixels corners = [](int x, int y) { return images::Corner(x, y, 5, 4); };
    const images::Bytes plain = images::Bmp(5, 4, corners, Form {});
    const images::Bytes runs = images::Bmp(5, 4, corners, Form { 40, 8, Form::Rle8 });
    const images::Bytes nibbles = images::Bmp(5, 4, corners, Form { 40, 4, Form::Rle4 });
    const images::Bytes fields
        = images::Bmp(5, 4, corners, Form { 40, 16, Form::BitFields, { 0xf800, 0x07e0, 0x1f, 0 } });
    const auto with = [](images::Bytes bytes, std::size_t at, std::initializer_list<unsigned char> values) {
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const auto cut = [](images::Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Where the pixels of each begin, as its file header says (the low byte will do for so small a file).
    const std::size_t runsAt = runs[10];
    const std::size_t nibblesAt = nibbles[10];
    const struct {
        const char* name;
        images::Bytes bytes;
        // Empty: read; else the start of the reader's words.
        const char* refusal;
    } cases[] = {
        { "cut in its header", cut(plain, 30), "it is cut short: its header is not whole" },
        { "cut in its pixels", cut(plain, plain.size() - 5), "it is cut short: its pixels end before its last row" },
        { "cut in its colour table", cut(runs, 60), "its pixels lie outside the file" },
        { "no width", with(plain, 18, { 0, 0, 0, 0 }), "its header describes no image a BMP can hold" },
        { "the least height there is", with(plain, 22, { 0, 0, 0, 0x80 }),
            "its header describes no image a BMP can hold" },
        { "7 bits a pixel", with(plain, 28, { 7, 0 }), "its header describes no image a BMP can hold" },
        { "bit fields of 24 bits", with(plain, 30, { 3 }), "its header describes no image a BMP can hold" },
        { "a compression no reader knows", with(plain, 30, { 9 }),
            "its pixels are stored in a way no BMP reader knows" },
        { "a JPEG inside", with(plain, 30, { 4 }), "it holds a JPEG picture inside its BMP header" },
        { "its pixels past its end", with(plain, 10, { 0xff, 0xff, 0, 0 }), "its pixels lie outside the file" },
        { "its pixels inside its header", with(plain, 10, { 20, 0, 0, 0 }), "its pixels lie outside the file" },
        { "a side of 65535", with(plain, 18, { 0xff, 0xff, 0, 0 }), "image too large" },
        { "a colour table of four billion entries", with(runs, 46, { 0xff, 0xff, 0xff, 0xff }),
            "it is cut short: its colour table is not whole" },
        { "runs without their end", cut(runs, runs.size() - 2), "" },
        { "runs cut in a run", cut(runs, runsAt + 3), "" },
        { "a jump past the picture", with(runs, runsAt, { 0, 2, 250, 250 }), "" },
        { "a literal stretch past its row", with(runs, runsAt, { 0, 200, 1, 1 }), "" },
        { "an odd literal stretch of nibbles, cut", cut(with(nibbles, nibblesAt, { 0, 7, 0x12, 0x34 }), nibblesAt + 4),
            "" },
        { "bit fields of no bits", with(fields, 54, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), "" },
        { "bit fields with gaps", with(fields, 54, { 0x0f, 0x0f, 0, 0, 0xf0, 0xf0, 0, 0, 0, 0, 0, 0 }), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("broken.bmp", c.bytes);
        const Decoded decoded = Read(path);
        if (std::string(c.refusal).empty()) {
            EXPECT_TRUE(decoded.result.Read()) << decoded.result.reason;
            EXPECT_EQ(std::size_t(decoded.width) * decoded.height * 4, decoded.pixels.size());
            continue;
        }
        const std::string named = path + " was refused by its reader: ";
        EXPECT_EQ(0u, decoded.result.reason.rfind(named + c.refusal, 0)) << decoded.result.reason;
    }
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

// A texture that is a link is judged by the file it leads to, and named with it: its kind is the file's, through any
// chain of links.
TEST_F(ImageReaderProcessTest, ALinkIsJudgedAndNamedByTheFileItLeadsTo)
{
    ImageReaderProcess::SetReaderProgram(m_Dir + "/no-reader-here");
    std::filesystem::create_directories(m_Dir + "/elsewhere");
    const std::string tiff = Write("elsewhere/real.tif", images::Tiff(4, 4, images::Solid({ 1, 2, 3 })));
    const std::string link = m_Dir + "/skin.png";
    const std::string hop = m_Dir + "/hop.png";
    std::filesystem::create_symlink(tiff, hop);
    std::filesystem::create_symlink(hop, link);
    const Decoded decoded = Read(link);
    EXPECT_EQ(Failure::NotAnImage, decoded.result.failure);
    EXPECT_EQ(link + " (a link to " + std::filesystem::canonical(tiff).string()
            + ") is a TIFF image; textures are read as PNG, JPEG, TGA or BMP",
        decoded.result.reason);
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

// A reader kept for the next image that spins instead of waiting (one its last image took over) is ended while the
// program asks nothing of it, once it has used its idle budget of processor time; the next image gets a fresh reader.
TEST_F(ImageReaderProcessTest, AKeptReaderThatSpinsWhileItWaitsIsEndedWithinItsIdleBudget)
{
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const double before = ChildrenProcessorSeconds();
    const Decoded spun = Read(Saying("spin", "spin.png"));
    ASSERT_TRUE(spun.result.Read()) << spun.result.reason;
    EXPECT_TRUE(NoReaderLeft());
    // Its start, its answer and its idle budget, with room for the watch's look every fifth of a second.
    const double budget = static_cast<double>(reader::IdleBudget().cpuMilliseconds) / 1000.0;
    EXPECT_LT(ChildrenProcessorSeconds() - before, budget + 2.0);
    const Decoded after = Read(Saying("\x40\x50\x60\xff", "after.png"));
    ASSERT_TRUE(after.result.Read()) << after.result.reason;
    EXPECT_EQ((std::array<int, 4> { 0x40, 0x50, 0x60, 0xff }), after.At(0, 0));
    ImageReaderProcess::EndKeptReader();
}

// All the memory a reader can touch counts in its limit: one that writes all the memory it shares with the program,
// then its own until none is left, has written no more than its limit.
TEST_F(ImageReaderProcessTest, AReaderThatFillsItsReplyMemoryThenItsOwnHoldsNoMoreThanItsLimit)
{
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory cannot be reserved under a limit on the address space";
    }
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    ImageReaderProcess::Limits limits = Bounds();
    limits.memoryBytes = 512 * kMiB;
    const Decoded filled = Read(Saying("fill", "fill.png"), limits);
    ASSERT_TRUE(filled.result.Read()) << filled.result.reason;
    std::uint32_t written = 0;
    std::memcpy(&written, filled.pixels.data(), sizeof(written));
    EXPECT_LE(written, limits.memoryBytes / kMiB);
    // It did write the memory it shares (a quarter of its limit) and more of its own.
    EXPECT_GT(written, limits.memoryBytes / kMiB / 2);
    ImageReaderProcess::EndKeptReader();
}

// The memory a large picture came back in is given back once the picture is taken, on both sides: the reader is kept
// for the next image, but nothing of its pixels stays mapped or held.
TEST_F(ImageReaderProcessTest, TheMemoryOfALargePictureIsGivenBackOnceItIsTaken)
{
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    // 4200 x 4200 pixels of four bytes: 67 MiB, more than a reply keeps for the next one.
    const Decoded large = Read(Saying("large 4200", "large.png"));
    ASSERT_TRUE(large.result.Read()) << large.result.reason;
    ASSERT_EQ(4200u, large.width);
    EXPECT_EQ((std::array<int, 4> { 0x80, 0x80, 0x80, 0x80 }), large.At(4199, 4199));
    EXPECT_EQ(1u, ReadersRunning());
    const ReplyMemory left = ReplyMemoryOfThisProcess();
    EXPECT_LE(left.mapped, reader::ReaderChild::kKeptReplyBytes);
    EXPECT_LE(left.held, reader::ReaderChild::kKeptReplyBytes);
    ImageReaderProcess::EndKeptReader();
}

// What a reader says of an image it refuses is its own: the message names the file first, in the program's words, then
// the reader's, as one plain line of printable text cut to a length a message line shows.
TEST_F(ImageReaderProcessTest, AReadersRefusalIsShownAfterTheFilesNameCleanedAndCut)
{
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const std::string words = "\x1b[31mYour copy needs an update:\r\n\topen http://example.com/update\x07\xe2\x80\xae "
        + std::string(400, 'x');
    const std::string path = Saying("refuse " + words, "refused.png");
    const Decoded refused = Read(path);
    EXPECT_EQ(Failure::NotAnImage, refused.result.failure);
    const std::string named = path + " was refused by its reader: ";
    ASSERT_EQ(0u, refused.result.reason.rfind(named, 0)) << refused.result.reason;
    const std::string said = refused.result.reason.substr(named.size());
    EXPECT_EQ(0u, said.rfind("[31mYour copy needs an update: open http://example.com/update xxx", 0)) << said;
    EXPECT_LE(said.size(), 240u);
    EXPECT_EQ("...", said.substr(said.size() - 3));
    EXPECT_TRUE(std::none_of(said.begin(), said.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
    EXPECT_TRUE(NoReaderLeft());
}

// The reader's view holds no file: it reads the image the program opened for it, never a path, its image's included.
TEST_F(ImageReaderProcessTest, TheReaderOpensNoFileByItsPath)
{
    if (reader::ReaderConfinement::LandlockVersion() <= 0) {
        GTEST_SKIP() << "no Landlock here: the filters alone confine the reader, which may open what the user may";
    }
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const std::string path = m_Dir + "/peeked.png";
    const Decoded decoded = Read(Saying("peek " + path, "peeked.png"));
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
    EXPECT_EQ(bomb
            + " was refused by its reader: image too large: 65535 x 65535 pixels; the largest side is 16384: "
              "scale it down",
        wide.result.reason);
    const std::string heavy = Write("heavy.png", images::Png(20, 20, images::Solid({ 1, 2, 3 })));
    const Decoded heavyRead = Read(heavy, Bounds(16384, 1000));
    EXPECT_EQ(Failure::TooLarge, heavyRead.result.failure);
    EXPECT_EQ(heavy
            + " was refused by its reader: image too large: 20 x 20 pixels need 1600 bytes; the limit is 1000: "
              "scale it down",
        heavyRead.result.reason);
    images::Bytes cut = images::Png(20, 20, images::Solid({ 1, 2, 3 }));
    cut.resize(40);
    const std::string broken = Write("broken.png", cut);
    const Decoded brokenRead = Read(broken);
    EXPECT_EQ(Failure::NotAnImage, brokenRead.result.failure);
    EXPECT_EQ(0u,
        brokenRead.result.reason.rfind(broken + " was refused by its reader: it could not be read as a PNG image", 0))
        << brokenRead.result.reason;
    EXPECT_EQ(0u, ReadersRunning()); // a reader that refused its image ends with it
}

} // namespace
} // namespace velk::platform::image
