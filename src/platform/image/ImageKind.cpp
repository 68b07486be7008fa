/*
 * Tells what image a file holds from its first bytes alone, going from the firmest evidence to the
 * weakest: a table of signatures, then a BMP header, then a header that could be TGA's. The first
 * match decides and the later tests do not run. The result is a readable kind, no kind with the
 * name of another format, or no kind at all; the refusal text is built from the last two. Nothing
 * is kept between calls.
 */
#include "platform/image/ImageKind.h"

#include <string_view>

namespace velk::platform::image {

namespace {

using namespace std::string_view_literals;

// Bytes at an offset of the file, and the kind they show: one a texture is read as, or another one named.
struct Signature {
    std::size_t at;
    // The length comes from the sv literal, so zero bytes count: the ICO entry is four bytes long.
    // Built from a plain C string it would end at its first zero, be empty, and match every file.
    std::string_view bytes;
    ImageKind::Kind kind;
    const char* other;
};

// An entry must end within kHeadBytes, or the head that is read can never show it. A hex escape
// takes in every hex digit after it, so text starting with 0-9 or A-F needs a separate literal.
constexpr Signature kSignatures[] = {
    { 0, "\x89PNG\r\n\x1a\n"sv, ImageKind::Png, nullptr },
    { 0, "\xff\xd8\xff"sv, ImageKind::Jpeg, nullptr },
    { 0, "II*\0"sv, ImageKind::None, "a TIFF image" },
    { 0, "MM\0*"sv, ImageKind::None, "a TIFF image" },
    { 0, "II+\0"sv, ImageKind::None, "a TIFF image" },
    { 0, "MM\0+"sv, ImageKind::None, "a TIFF image" },
    { 0, "8BPS"sv, ImageKind::None, "a Photoshop (PSD) image" },
    { 0, "GIF87a"sv, ImageKind::None, "a GIF image" },
    { 0, "GIF89a"sv, ImageKind::None, "a GIF image" },
    { 0, "DDS "sv, ImageKind::None, "a DDS image" },
    { 0, "\x76\x2f\x31\x01"sv, ImageKind::None, "an OpenEXR image" },
    { 0, "#?RADIANCE"sv, ImageKind::None, "a Radiance HDR image" },
    { 0, "#?RGBE"sv, ImageKind::None, "a Radiance HDR image" },
    { 0, "\0\0\0\x0cjP  \r\n\x87\n"sv, ImageKind::None, "a JPEG 2000 image" },
    { 0, "\xff\x4f\xff\x51"sv, ImageKind::None, "a JPEG 2000 image" },
    { 0, "II\xbc"sv, ImageKind::None, "a JPEG XR image" },
    { 8, "WEBP"sv, ImageKind::None, "a WebP image" },
    { 4, "ftypavif"sv, ImageKind::None, "an AVIF image" },
    { 4, "ftypheic"sv, ImageKind::None, "a HEIF image" },
    { 4, "ftypmif1"sv, ImageKind::None, "a HEIF image" },
    { 0, "\xabKTX "sv, ImageKind::None, "a KTX texture" },
    { 0, "\x8aMNG\r\n\x1a\n"sv, ImageKind::None, "an MNG image" },
    { 0, "\x8bJNG\r\n\x1a\n"sv, ImageKind::None, "a JNG image" },
    { 0, "\0\0\x01\0"sv, ImageKind::None, "an ICO image" },
    { 0, "\x01\xda"sv, ImageKind::None, "an SGI image" },
    { 0, "\x59\xa6\x6a\x95"sv, ImageKind::None, "a Sun raster image" },
    { 0, "/* XPM */"sv, ImageKind::None, "an XPM image" },
    { 0, "qoif"sv, ImageKind::None, "a QOI image" },
};

unsigned Little16(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8u);
}

// "BM" and the size of a header one of the BMP versions writes.
bool IsBmp(const unsigned char* head, std::size_t size)
{
    // The header's size is the four bytes at offset 14, hence at least 18 bytes.
    if (size < 18 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    // Low half first: 28 00 00 00 gives 40.
    const unsigned long header = Little16(head + 14) | (static_cast<unsigned long>(Little16(head + 16)) << 16u);
    for (const unsigned long known : { 12ul, 16ul, 40ul, 52ul, 56ul, 64ul, 108ul, 124ul }) {
        if (header == known) {
            return true;
        }
    }
    return false;
}

// A TGA file has no signature: its header must describe an image TGA can hold, a colour map where its type needs
// one, and pixels of a depth its type has.
bool IsTga(const unsigned char* head, std::size_t size)
{
    if (size < 18) {
        return false;
    }
    const unsigned mapType = head[1];
    // 1 to 3: colour-mapped, true-colour and grey pixels; 9 to 11 the same, run-length encoded.
    const unsigned type = head[2] & 7u;
    // Bit 8 marks run-length encoding: 10 passes as type 2, while 8 leaves type 0 and is refused.
    // Without the mask test, 18 would also pass as 2.
    if (mapType > 1 || (head[2] & ~15u) != 0 || type == 0 || type > 3) {
        return false;
    }
    const unsigned mapLength = Little16(head + 5);
    const unsigned mapDepth = head[7];
    const unsigned width = Little16(head + 12);
    const unsigned height = Little16(head + 14);
    const unsigned depth = head[16];
    if (width == 0 || height == 0) {
        return false;
    }
    // Pixels here are indices, so the colour depth is checked on the map and the pixel depth is
    // the index's.
    if (type == 1) {
        const bool mapDepthKnown = mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32;
        return mapType == 1 && mapLength > 0 && mapDepthKnown && (depth == 8 || depth == 16);
    }
    if (type == 3) {
        return depth == 8 || depth == 16;
    }
    return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

} // namespace

ImageKind ImageKind::Of(const unsigned char* head, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(head), size);
    for (const Signature& signature : kSignatures) {
        // The length is compared first because substr throws when its start lies past the end.
        if (bytes.size() >= signature.at + signature.bytes.size()
            && bytes.substr(signature.at, signature.bytes.size()) == signature.bytes) {
            return { signature.kind, signature.other };
        }
    }
    if (IsBmp(head, size)) {
        return { Bmp, nullptr };
    }
    if (IsTga(head, size)) {
        return { Tga, nullptr };
    }
    return {};
}

const char* ImageKind::Name(std::uint32_t kind)
{
    switch (kind) {
    case Png:
        return "PNG";
    case Jpeg:
        return "JPEG";
    case Tga:
        return "TGA";
    case Bmp:
        return "BMP";
    // Callers must test for null before making a string of the result.
    default:
        return nullptr;
    }
}

std::string ImageKind::Refusal(const std::string& file) const
{
    // Meant for a kind that is not Readable: a PNG has no other name either and would be reported
    // as not an image.
    if (other != nullptr) {
        return file + " is " + other + "; textures are read as " + kReadKinds;
    }
    return file + " is not a " + kReadKinds + " image";
}

} // namespace velk::platform::image
