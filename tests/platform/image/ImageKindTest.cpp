#include "platform/image/ImageKind.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::platform::image {
namespace {

namespace images = test::images;
using namespace std::string_literals;

images::Bytes Text(const std::string& text)
{
    return images::Bytes(text.begin(), text.end());
}

// Bytes `head` with zeros after them up to a header's length.
images::Bytes Head(std::initializer_list<unsigned char> head)
{
    images::Bytes bytes(head);
    bytes.resize(ImageKind::kHeadBytes, 0);
    return bytes;
}

// A file is read as a texture only when its first bytes show one of the kinds textures are read as, whatever its
// name; the bytes of another image kind name that kind, and anything else is no image.
TEST(ImageKindTest, AFileIsATextureOnlyWhenItsFirstBytesShowAKindTexturesAreReadAs)
{
    const images::Pixels grey = images::Solid({ 128, 128, 128 });
    images::Bytes tgaWithoutMap = images::Tga(2, 2, grey);
    tgaWithoutMap[2] = 9; // colour-mapped and run-length encoded, yet no colour map
    images::Bytes tgaOfNoWidth = images::Tga(2, 2, grey);
    tgaOfNoWidth[12] = tgaOfNoWidth[13] = 0;
    const struct {
        const char* what;
        images::Bytes bytes;
        ImageKind::Kind kind;
        const char* other;
    } cases[] = {
        { "PNG", images::Png(2, 2, grey), ImageKind::Png, nullptr },
        { "JPEG", Head({ 0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F' }), ImageKind::Jpeg, nullptr },
        { "BMP", images::Bmp(2, 2, grey), ImageKind::Bmp, nullptr },
        { "TGA from the bottom row", images::Tga(2, 2, grey), ImageKind::Tga, nullptr },
        { "TGA from the top row", images::Tga(2, 2, grey, true), ImageKind::Tga, nullptr },
        { "run-length TGA", Head({ 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 8 }), ImageKind::Tga, nullptr },
        { "colour-mapped TGA", Head({ 0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 4, 0, 4, 0, 8, 0 }), ImageKind::Tga,
            nullptr },
        { "TIFF", images::Tiff(2, 2, grey), ImageKind::None, "a TIFF image" },
        { "big-endian TIFF", Text("MM\0*\0\0\0\x08"s), ImageKind::None, "a TIFF image" },
        { "Photoshop", images::Psd(2, 2, grey), ImageKind::None, "a Photoshop (PSD) image" },
        { "GIF", Text("GIF89a\x01\0\x01\0"s), ImageKind::None, "a GIF image" },
        { "OpenEXR", Head({ 0x76, 0x2f, 0x31, 0x01, 2 }), ImageKind::None, "an OpenEXR image" },
        { "DDS", Text("DDS |\0\0\0"s), ImageKind::None, "a DDS image" },
        { "WebP", Text("RIFF\x24\0\0\0WEBPVP8 "s), ImageKind::None, "a WebP image" },
        { "JPEG 2000", Head({ 0, 0, 0, 0x0c, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n' }), ImageKind::None,
            "a JPEG 2000 image" },
        { "Radiance", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"), ImageKind::None, "a Radiance HDR image" },
        { "a private key", Text("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"), ImageKind::None,
            nullptr },
        { "text that starts as a BMP's signature", Text("BMW service record, 2019: oil and brakes\n"), ImageKind::None,
            nullptr },
        { "a TGA header with no colour map for its colour-mapped pixels", tgaWithoutMap, ImageKind::None, nullptr },
        { "a TGA header of no width", tgaOfNoWidth, ImageKind::None, nullptr },
        { "nothing", {}, ImageKind::None, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageKind kind = ImageKind::Of(c.bytes.data(), std::min(c.bytes.size(), ImageKind::kHeadBytes));
        EXPECT_EQ(c.kind, kind.kind);
        EXPECT_STREQ(c.other, kind.other);
        EXPECT_EQ(c.kind != ImageKind::None, kind.Readable());
    }
}

TEST(ImageKindTest, ARefusalNamesTheFileItsKindAndTheKindsTexturesAreReadAs)
{
    const images::Bytes tiff = images::Tiff(2, 2, images::Solid({ 1, 2, 3 }));
    EXPECT_EQ("/models/skin.jpg is a TIFF image; textures are read as PNG, JPEG, TGA or BMP",
        ImageKind::Of(tiff.data(), tiff.size()).Refusal("/models/skin.jpg"));
    const images::Bytes key = Text("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    EXPECT_EQ("/home/me/.ssh/id_rsa is not a PNG, JPEG, TGA or BMP image",
        ImageKind::Of(key.data(), key.size()).Refusal("/home/me/.ssh/id_rsa"));
}

} // namespace
} // namespace velk::platform::image
