// A scene's texture as the decoder's thread hands it to the render thread: the picture, rows bottom first, with its
// mip-maps made beside it down to 1 x 1, each pixel the mean of the four it covers; and the decoder's own order of
// work, kept for the render thread until taken and forgotten for a new scene.
#include "renderer/TextureDecoder.h"

#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace velk::test {
namespace {

using renderer::DecodedPicture;
using renderer::TextureBounds;
using renderer::TextureDecoder;
using renderer::TextureFile;

std::string WritePng(
    const std::string& folder, const std::string& name, int width, int height, const images::Pixels& pixels)
{
    const images::Bytes bytes = images::Png(width, height, pixels);
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TextureBounds Bounds()
{
    return { 16384, 256ull << 20 };
}

// The red of pixel (x, y) of level `level`, y = 0 the bottom row.
int RedAt(const DecodedPicture& picture, int level, int x, int y)
{
    std::size_t from = 0;
    int width = static_cast<int>(picture.width), height = static_cast<int>(picture.height);
    for (int l = 0; l < level; ++l) {
        from += static_cast<std::size_t>(width) * height * 4;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return picture.pixels[from + (static_cast<std::size_t>(y) * width + x) * 4];
}

TEST(TextureDecoder, APictureComesWithItsMipmapsEachPixelTheMeanOfTheFourItCovers)
{
    const std::string folder = MakeTempDir("texture-mipmaps");
    // Red counts the pixels from the top left, row by row: 0, 10, 20, ...
    const auto counting = [](int width) {
        return [width](int x, int y) { return images::Rgb { static_cast<unsigned char>(10 * (y * width + x)), 0, 0 }; };
    };
    const struct {
        int width, height;
        int levels;
        // The red of the last level's one pixel.
        int last;
    } cases[] = {
        // 4 x 2 (held bottom row first: 40 50 60 70, then 0 10 20 30), 2 x 1 (25 45), 1 x 1 (35).
        { 4, 2, 3, 35 },
        // 3 x 3: 1 x 1 from the first two held rows and columns, the odd ones left out as GL leaves them:
        // (60 + 70 + 30 + 40) / 4.
        { 3, 3, 2, 50 },
        // 1 x 4, one column held 30 20 10 0: (25 5), then 15.
        { 1, 4, 3, 15 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = WritePng(folder, std::to_string(c.width) + "x" + std::to_string(c.height) + ".png",
            c.width, c.height, counting(c.width));
        const DecodedPicture picture = renderer::DecodeSceneTexture(path, Bounds());
        ASSERT_TRUE(picture.Decoded()) << picture.reason;
        EXPECT_EQ(picture.levels, c.levels);
        // The first row held is the picture's bottom one.
        EXPECT_EQ(RedAt(picture, 0, 0, 0), 10 * c.width * (c.height - 1));
        EXPECT_EQ(RedAt(picture, c.levels - 1, 0, 0), c.last);
    }
    const std::string path = WritePng(folder, "4x2.png", 4, 2, counting(4));
    const DecodedPicture picture = renderer::DecodeSceneTexture(path, Bounds());
    EXPECT_EQ(RedAt(picture, 1, 0, 0), 25);
    EXPECT_EQ(RedAt(picture, 1, 1, 0), 45);
}

// Files are decoded in the order asked and wait to be taken; a new scene forgets what waits and what was asked.
TEST(TextureDecoder, DecodesWaitInOrderUntilTakenAndForgetDropsThem)
{
    const std::string folder = MakeTempDir("texture-decoder-order");
    std::vector<TextureFile> files;
    for (int i = 0; i < 3; ++i) {
        const std::string path = WritePng(folder, std::to_string(i) + ".png", 2 + i, 2, images::Solid({ 1, 2, 3 }));
        files.push_back(*TextureFile::At(path));
    }
    EXPECT_FALSE(TextureFile::At(folder + "/none.png"));
    TextureDecoder decoder;
    for (const TextureFile& file : files)
        decoder.Ask(file, Bounds());
    decoder.WaitUntilDecoded();
    EXPECT_FALSE(decoder.IsDecoding());
    const std::vector<TextureDecoder::Done> done = decoder.Take();
    ASSERT_EQ(done.size(), 3u);
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i].file, files[i]);
        EXPECT_EQ(done[i].picture.width, 2 + i);
    }
    EXPECT_TRUE(decoder.Take().empty());

    for (const TextureFile& file : files)
        decoder.Ask(file, Bounds());
    decoder.WaitUntilDecoded();
    decoder.Forget();
    EXPECT_TRUE(decoder.Take().empty());
}

} // namespace
} // namespace velk::test
