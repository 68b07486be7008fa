#include "BmpDecoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace velk::platform::image {

namespace {

using Refusal = ImageDecoder::Refusal;

constexpr std::size_t kFileHeader = 14;
// The sizes of the Windows info headers: BITMAPINFOHEADER, its undocumented V2 and V3, V4 and V5.
constexpr std::uint32_t kWindowsHeaders[] = { 40, 52, 56, 108, 124 };

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaFields = 6
};

std::uint32_t Little32(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8u) | (bytes[2] << 16u) | (static_cast<std::uint32_t>(bytes[3]) << 24u);
}

unsigned Little16(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8u);
}

bool Refuse(Refusal& refusal, std::string reason)
{
    refusal.tooLarge = false;
    refusal.reason = std::move(reason);
    return false;
}

// The file's bytes from an offset, read a piece at a time: the pixels are never held whole beside the image.
class Source {
public:
    Source(int descriptor, std::uint64_t size)
        : m_Descriptor(descriptor)
        , m_Size(size)
    {
    }
    std::uint64_t Size() const { return m_Size; }
    // Exactly `size` bytes from `at`; false when the file ends first.
    bool ReadAt(std::uint64_t at, unsigned char* out, std::size_t size) const
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(m_Descriptor, out + done, size - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_Descriptor;
    std::uint64_t m_Size;
};

// The run-length encoded pixels, a byte at a time through a buffer.
class Stream {
public:
    Stream(const Source& source, std::uint64_t at)
        : m_Source(source)
        , m_At(at)
    {
    }
    // The next byte; false at the end of the file.
    bool Next(unsigned char& byte)
    {
        if (m_Index == m_Filled) {
            const std::uint64_t left = m_Source.Size() > m_At ? m_Source.Size() - m_At : 0;
            m_Filled = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_Buffer.size()));
            m_Index = 0;
            if (m_Filled == 0 || !m_Source.ReadAt(m_At, m_Buffer.data(), m_Filled)) {
                m_Filled = 0;
                return false;
            }
            m_At += m_Filled;
        }
        byte = m_Buffer[m_Index++];
        return true;
    }

private:
    const Source& m_Source;
    std::uint64_t m_At;
    std::array<unsigned char, 64 * 1024> m_Buffer {};
    std::size_t m_Filled = 0;
    std::size_t m_Index = 0;
};

struct Rgba {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    unsigned char a = 255;
};

// One colour channel of a pixel as its bit mask places it, scaled to eight bits.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t largest = 0;

    explicit Channel(std::uint32_t bits = 0)
        : mask(bits)
    {
        if (mask == 0) {
            return;
        }
        while (((mask >> shift) & 1u) == 0) {
            ++shift;
        }
        largest = mask >> shift;
    }
    unsigned char Of(std::uint32_t pixel, unsigned char absent) const
    {
        if (mask == 0) {
            return absent;
        }
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<unsigned char>((value * 255 + largest / 2) / largest);
    }
};

// Where pixels go: the target, rows bottom first whatever order the file keeps them in.
class Canvas {
public:
    Canvas(unsigned char* pixels, std::uint32_t width, std::uint32_t height, bool topFirst)
        : m_Pixels(pixels)
        , m_Width(width)
        , m_Height(height)
        , m_TopFirst(topFirst)
    {
    }
    // Pixel `x` of the file's row `row` (0 its first stored); outside the image, nothing.
    void Put(std::uint32_t x, std::uint32_t row, const Rgba& colour)
    {
        if (x >= m_Width || row >= m_Height) {
            return;
        }
        const std::uint32_t y = m_TopFirst ? m_Height - 1 - row : row;
        unsigned char* pixel = m_Pixels + (std::uint64_t(y) * m_Width + x) * 4;
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        pixel[3] = colour.a;
    }
    void Fill(const Rgba& colour)
    {
        for (std::uint64_t i = 0; i < std::uint64_t(m_Width) * m_Height; ++i) {
            std::memcpy(m_Pixels + i * 4, &colour, 4);
        }
    }
    std::uint32_t Width() const { return m_Width; }
    std::uint32_t Height() const { return m_Height; }
    unsigned char* Pixels() const { return m_Pixels; }

private:
    unsigned char* m_Pixels;
    std::uint32_t m_Width;
    std::uint32_t m_Height;
    bool m_TopFirst;
};

struct Header {
    std::uint64_t pixelsAt = 0;
    std::uint32_t infoSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topFirst = false;
    unsigned bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours = 0;
    std::array<std::uint32_t, 4> masks {};
    bool masksGiven = false;
};

// The header, held to what a BMP can be; false with the refusal.
bool ReadHeader(const Source& source, Header& header, Refusal& refusal)
{
    unsigned char bytes[kFileHeader + 124 + 16] = {};
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), sizeof(bytes)));
    if (have < kFileHeader + 40 || !source.ReadAt(0, bytes, have)) {
        return Refuse(refusal, "it is cut short: its header is not whole");
    }
    const unsigned char* info = bytes + kFileHeader;
    header.pixelsAt = Little32(bytes + 10);
    header.infoSize = Little32(info);
    const auto width = static_cast<std::int32_t>(Little32(info + 4));
    const auto height = static_cast<std::int32_t>(Little32(info + 8));
    header.bitsPerPixel = Little16(info + 14);
    header.compression = Little32(info + 16);
    header.colours = Little32(info + 32);
    if (header.compression == kJpeg || header.compression == kPng) {
        return Refuse(refusal,
            std::string("it holds a ") + (header.compression == kJpeg ? "JPEG" : "PNG")
                + " picture inside its BMP header, which is not read: save it as a plain BMP, JPEG or PNG file");
    }
    const bool known = header.compression == kRgb || header.compression == kRle8 || header.compression == kRle4
        || header.compression == kBitFields || header.compression == kAlphaFields;
    if (!known) {
        return Refuse(
            refusal, "its pixels are stored in a way no BMP reader knows (" + std::to_string(header.compression) + ")");
    }
    const unsigned bits = header.bitsPerPixel;
    const bool depthKnown = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool fits = (header.compression != kRle8 || bits == 8) && (header.compression != kRle4 || bits == 4)
        && (header.compression < kBitFields || bits == 16 || bits == 32);
    if (!depthKnown || !fits || width <= 0 || height == 0 || height == INT32_MIN) {
        return Refuse(refusal, "its header describes no image a BMP can hold");
    }
    header.width = static_cast<std::uint32_t>(width);
    header.topFirst = height < 0;
    header.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    if (header.topFirst && (header.compression == kRle8 || header.compression == kRle4)) {
        return Refuse(refusal, "its header describes no image a BMP can hold (run-length encoded from the top)");
    }
    // The masks lie in the V2 header and later, or follow a V1 header that asks for bit fields.
    const std::size_t maskCount = header.compression == kAlphaFields ? 4 : 3;
    if (header.compression == kBitFields || header.compression == kAlphaFields || header.infoSize >= 52) {
        const std::size_t at = kFileHeader + 40;
        const std::size_t count = header.infoSize >= 56 ? 4 : (header.infoSize >= 52 ? 3 : maskCount);
        if (at + count * 4 > have) {
            return Refuse(refusal, "it is cut short: its header is not whole");
        }
        for (std::size_t i = 0; i < count; ++i) {
            header.masks[i] = Little32(bytes + at + i * 4);
        }
        header.masksGiven = header.compression == kBitFields || header.compression == kAlphaFields;
    }
    const std::uint64_t first
        = kFileHeader + header.infoSize + (header.infoSize == 40 && header.masksGiven ? maskCount * 4 : 0);
    if (header.pixelsAt < first || header.pixelsAt >= source.Size()) {
        return Refuse(refusal, "its pixels lie outside the file");
    }
    return true;
}

// The colours of an image of 8 bits a pixel or fewer; black past its last entry.
bool ReadPalette(const Source& source, const Header& header, std::vector<Rgba>& palette, Refusal& refusal)
{
    const std::uint32_t most = 1u << header.bitsPerPixel;
    const std::uint32_t count = header.colours == 0 ? most : std::min(header.colours, most);
    const std::uint64_t at = kFileHeader + header.infoSize;
    std::vector<unsigned char> bytes(std::size_t(count) * 4);
    if (at + bytes.size() > header.pixelsAt || !source.ReadAt(at, bytes.data(), bytes.size())) {
        return Refuse(refusal, "it is cut short: its colour table is not whole");
    }
    palette.assign(most, Rgba { 0, 0, 0, 255 });
    for (std::uint32_t i = 0; i < count; ++i) {
        palette[i] = Rgba { bytes[i * 4 + 2], bytes[i * 4 + 1], bytes[i * 4], 255 };
    }
    return true;
}

bool DecodeRows(
    const Source& source, const Header& header, const std::vector<Rgba>& palette, Canvas& canvas, Refusal& refusal)
{
    const std::uint64_t stride = ((std::uint64_t(header.width) * header.bitsPerPixel + 31) / 32) * 4;
    if (header.pixelsAt + stride * header.height > source.Size()) {
        return Refuse(refusal, "it is cut short: its pixels end before its last row");
    }
    std::array<std::uint32_t, 4> masks = header.masks;
    if (!header.masksGiven) {
        // Without bit fields: 5 bits a colour for 16 bits, one byte each for 32, the fourth its alpha.
        masks = header.bitsPerPixel == 16 ? std::array<std::uint32_t, 4> { 0x7c00, 0x03e0, 0x001f, 0 }
                                          : std::array<std::uint32_t, 4> { 0xff0000, 0xff00, 0xff, 0xff000000u };
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    bool anyAlpha = false;
    std::vector<unsigned char> row(static_cast<std::size_t>(stride));
    for (std::uint32_t y = 0; y < header.height; ++y) {
        if (!source.ReadAt(header.pixelsAt + stride * y, row.data(), row.size())) {
            return Refuse(refusal, "it is cut short: its pixels end before its last row");
        }
        for (std::uint32_t x = 0; x < header.width; ++x) {
            Rgba colour;
            switch (header.bitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                const std::uint64_t bit = std::uint64_t(x) * header.bitsPerPixel;
                const unsigned shift = 8 - header.bitsPerPixel - static_cast<unsigned>(bit % 8);
                const unsigned index = (row[bit / 8] >> shift) & ((1u << header.bitsPerPixel) - 1);
                colour = palette[index];
                break;
            }
            case 24:
                colour = Rgba { row[x * 3 + 2], row[x * 3 + 1], row[x * 3], 255 };
                break;
            default: {
                const std::uint32_t pixel
                    = header.bitsPerPixel == 16 ? Little16(&row[x * 2]) : Little32(&row[std::size_t(x) * 4]);
                colour = Rgba { red.Of(pixel, 0), green.Of(pixel, 0), blue.Of(pixel, 0), alpha.Of(pixel, 255) };
                anyAlpha = anyAlpha || colour.a != 0;
                break;
            }
            }
            canvas.Put(x, y, colour);
        }
    }
    // An alpha that is nowhere set is a byte writers leave at zero, not a picture that shows nothing.
    if (header.bitsPerPixel == 32 && masks[3] != 0 && !anyAlpha) {
        for (std::uint64_t i = 0; i < std::uint64_t(header.width) * header.height; ++i) {
            canvas.Pixels()[i * 4 + 3] = 255;
        }
    }
    return true;
}

// RLE8 and RLE4: runs and literal stretches of colour indices, with ends of rows, a jump and an end of the picture.
// Pixels past a row's end are dropped, rows past the picture's end stop it; a picture the file ends before its end
// keeps what came.
bool DecodeRuns(const Source& source, const Header& header, const std::vector<Rgba>& palette, Canvas& canvas)
{
    const bool nibbles = header.compression == kRle4;
    Stream stream(source, header.pixelsAt);
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    unsigned char count = 0;
    unsigned char value = 0;
    while (y < header.height && stream.Next(count) && stream.Next(value)) {
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i, ++x) {
                const unsigned index = nibbles ? (i % 2 == 0 ? value >> 4 : value & 15u) : value;
                canvas.Put(x, y, palette[index]);
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            unsigned char dx = 0;
            unsigned char dy = 0;
            if (!stream.Next(dx) || !stream.Next(dy)) {
                break;
            }
            x += dx;
            y += dy;
        } else {
            // A literal stretch of `value` indices, padded to a whole number of 16-bit words.
            const unsigned bytes = nibbles ? (value + 1u) / 2u : value;
            unsigned char byte = 0;
            for (unsigned i = 0; i < bytes; ++i) {
                if (!stream.Next(byte)) {
                    return true;
                }
                if (nibbles) {
                    canvas.Put(x++, y, palette[byte >> 4]);
                    if (2 * i + 1 < value) {
                        canvas.Put(x++, y, palette[byte & 15u]);
                    }
                } else {
                    canvas.Put(x++, y, palette[byte]);
                }
            }
            if (bytes % 2 == 1 && !stream.Next(byte)) {
                return true;
            }
        }
    }
    return true;
}

} // namespace

bool BmpDecoder::Reads(const unsigned char* head, std::size_t size)
{
    if (size < kFileHeader + 4 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    const std::uint32_t info = Little32(head + kFileHeader);
    return std::find(std::begin(kWindowsHeaders), std::end(kWindowsHeaders), info) != std::end(kWindowsHeaders);
}

bool BmpDecoder::Decode(int descriptor, const ImageDecoder::Bounds& bounds, ImageDecoder::Target target,
    std::uint32_t& width, std::uint32_t& height, Refusal& refusal)
{
    struct stat info { };
    if (::fstat(descriptor, &info) != 0) {
        return Refuse(refusal, "it could not be read");
    }
    const Source source(descriptor, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
    Header header;
    if (!ReadHeader(source, header, refusal)) {
        return false;
    }
    // Its size from the header alone, before any pixel is decoded: a few bytes can announce gigabytes.
    if (!ImageDecoder::Fits(header.width, header.height, 32, bounds, refusal)) {
        return false;
    }
    std::vector<Rgba> palette;
    if (header.bitsPerPixel <= 8 && !ReadPalette(source, header, palette, refusal)) {
        return false;
    }
    char* out = target(std::uint64_t(header.width) * header.height * 4);
    if (out == nullptr) {
        return Refuse(refusal, "it could not be handed back: the program's memory for it is too small");
    }
    Canvas canvas(reinterpret_cast<unsigned char*>(out), header.width, header.height, header.topFirst);
    const bool runs = header.compression == kRle8 || header.compression == kRle4;
    if (runs) {
        // What the runs do not reach keeps the first colour, as the pixels of an empty picture would.
        canvas.Fill(palette[0]);
    }
    if (!(runs ? DecodeRuns(source, header, palette, canvas) : DecodeRows(source, header, palette, canvas, refusal))) {
        return false;
    }
    width = header.width;
    height = header.height;
    return true;
}

} // namespace velk::platform::image
