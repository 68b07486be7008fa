#pragma once

// Small image files of the kinds a texture may come as, written byte by byte so that each test makes its own: kinds
// textures are read as (PNG, BMP, TGA) and kinds they are not (TIFF, Photoshop), each a whole file that a decoder of
// its kind reads. Pixels are given by a function of (x, y), y = 0 being the top row, as the picture is seen.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velk::test::images {

using Bytes = std::vector<unsigned char>;

struct Rgb {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
};
using Pixels = std::function<Rgb(int x, int y)>;

inline Pixels Solid(Rgb colour)
{
    return [colour](int, int) { return colour; };
}

// Red at the top left, green at the top right, blue at the bottom left, white at the bottom right: a picture whose
// rows or columns read the wrong way round shows it.
inline Rgb Corner(int x, int y, int width, int height)
{
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!bottom) {
        return right ? Rgb { 0, 255, 0 } : Rgb { 255, 0, 0 };
    }
    return right ? Rgb { 255, 255, 255 } : Rgb { 0, 0, 255 };
}

inline void Put16(Bytes& out, unsigned value, bool big = false)
{
    const unsigned char low = static_cast<unsigned char>(value), high = static_cast<unsigned char>(value >> 8);
    out.insert(out.end(), { big ? high : low, big ? low : high });
}

inline void Put32(Bytes& out, std::uint32_t value, bool big = false)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * (big ? 3 - i : i))));
    }
}

inline std::uint32_t Crc32(const unsigned char* bytes, std::size_t size)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline void PngChunk(Bytes& png, const char* type, const Bytes& data)
{
    Put32(png, static_cast<std::uint32_t>(data.size()), true);
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32(png, Crc32(&png[start], png.size() - start), true);
}

// Zlib data of stored (uncompressed) blocks.
inline Bytes ZlibStored(const Bytes& raw)
{
    Bytes out = { 0x78, 0x01 };
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        out.push_back(at + n == raw.size() ? 1 : 0);
        Put16(out, static_cast<unsigned>(n));
        Put16(out, static_cast<unsigned>(~n & 0xffffu));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
            raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(out, (b << 16) | a, true);
    return out;
}

// A PNG whose header says `width` x `height` pixels of `colourType` (0 grey, 2 RGB) at depth 8, with `idat` as
// its compressed data, whatever it holds.
inline Bytes PngFile(std::uint32_t width, std::uint32_t height, const Bytes& idat, unsigned char colourType = 2)
{
    Bytes png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    Bytes header;
    Put32(header, width, true);
    Put32(header, height, true);
    header.insert(header.end(), { 8, colourType, 0, 0, 0 });
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", idat);
    PngChunk(png, "IEND", {});
    return png;
}

inline Bytes Png(int width, int height, const Pixels& pixels)
{
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // the row's filter: none
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixels(x, y);
            raw.insert(raw.end(), { c.r, c.g, c.b });
        }
    }
    return PngFile(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), ZlibStored(raw));
}

// 24 bits a pixel, rows bottom first, each padded to four bytes.
inline Bytes Bmp(int width, int height, const Pixels& pixels)
{
    const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t data = row * static_cast<std::uint32_t>(height);
    Bytes bmp = { 'B', 'M' };
    Put32(bmp, 54 + data);
    Put32(bmp, 0);
    Put32(bmp, 54);
    Put32(bmp, 40);
    Put32(bmp, static_cast<std::uint32_t>(width));
    Put32(bmp, static_cast<std::uint32_t>(height));
    Put16(bmp, 1);
    Put16(bmp, 24);
    for (const std::uint32_t field : { 0u, data, 2835u, 2835u, 0u, 0u }) {
        Put32(bmp, field);
    }
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t start = bmp.size();
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixels(x, y);
            bmp.insert(bmp.end(), { c.b, c.g, c.r });
        }
        bmp.resize(start + row, 0);
    }
    return bmp;
}

// How a BMP file stores its pixels, as the writers of BMP files differ: the version of its info header (40 bytes,
// the V4's 108 or the V5's 124 that ImageMagick writes by default), the bits a pixel, the compression (none,
// run-length encoded RLE8 or RLE4, or bit fields), the masks of bit fields (red, green, blue, alpha) and whether the
// rows are stored from the top.
struct BmpForm {
    std::uint32_t headerSize = 40;
    unsigned bitsPerPixel = 24;
    enum Compression : std::uint32_t { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 } compression = None;
    std::uint32_t masks[4] = { 0, 0, 0, 0 };
    bool topFirst = false;
};

// A BMP file of `form`: a colour table of the picture's colours below 16 bits a pixel; run-length encoded rows as
// ImageMagick writes them, each ended, then the end of the picture.
inline Bytes Bmp(int width, int height, const Pixels& pixels, const BmpForm& form)
{
    const unsigned bits = form.bitsPerPixel;
    std::vector<std::uint32_t> palette;
    const auto packed = [](const Rgb& c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; };
    const auto index = [&](const Rgb& c) {
        const auto found = std::find(palette.begin(), palette.end(), packed(c));
        if (found != palette.end()) {
            return static_cast<unsigned>(found - palette.begin());
        }
        palette.push_back(packed(c));
        return static_cast<unsigned>(palette.size() - 1);
    };
    // Bit fields place each channel by its mask: the top bits of the channel go in.
    const auto field = [](unsigned value, std::uint32_t mask) {
        if (mask == 0) {
            return std::uint32_t(0);
        }
        unsigned shift = 0;
        while (((mask >> shift) & 1u) == 0) {
            ++shift;
        }
        unsigned width = 0;
        while (shift + width < 32 && ((mask >> (shift + width)) & 1u) != 0) {
            ++width;
        }
        const std::uint32_t scaled = width >= 8 ? value << (width - 8) : value >> (8 - width);
        return (scaled << shift) & mask;
    };
    Bytes data;
    for (int stored = 0; stored < height; ++stored) {
        const int y = form.topFirst ? stored : height - 1 - stored;
        if (form.compression == BmpForm::Rle8 || form.compression == BmpForm::Rle4) {
            for (int x = 0; x < width;) {
                const unsigned colour = index(pixels(x, y));
                int run = 1;
                while (x + run < width && run < 255 && index(pixels(x + run, y)) == colour) {
                    ++run;
                }
                const unsigned value = form.compression == BmpForm::Rle4 ? (colour << 4) | colour : colour;
                data.insert(data.end(), { static_cast<unsigned char>(run), static_cast<unsigned char>(value) });
                x += run;
            }
            data.insert(data.end(), { 0, 0 });
            continue;
        }
        const std::size_t start = data.size();
        unsigned bitsLeft = 0;
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixels(x, y);
            if (bits <= 8) {
                if (bitsLeft == 0) {
                    data.push_back(0);
                    bitsLeft = 8;
                }
                bitsLeft -= bits;
                data.back() = static_cast<unsigned char>(data.back() | (index(c) << bitsLeft));
            } else if (bits == 24) {
                data.insert(data.end(), { c.b, c.g, c.r });
            } else {
                const std::uint32_t pixel = form.compression == BmpForm::BitFields
                    ? field(c.r, form.masks[0]) | field(c.g, form.masks[1]) | field(c.b, form.masks[2])
                        | field(255, form.masks[3])
                    : (bits == 16 ? ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3) : packed(c));
                for (unsigned byte = 0; byte < bits / 8; ++byte) {
                    data.push_back(static_cast<unsigned char>(pixel >> (8 * byte)));
                }
            }
        }
        data.resize(start + ((data.size() - start + 3) & ~std::size_t(3)), 0);
    }
    if (form.compression == BmpForm::Rle8 || form.compression == BmpForm::Rle4) {
        data.insert(data.end(), { 0, 1 });
    }
    const bool fieldsAfter = form.compression == BmpForm::BitFields && form.headerSize == 40;
    const std::uint32_t tableSize = bits <= 8 ? static_cast<std::uint32_t>(palette.size()) * 4 : 0;
    const std::uint32_t offset = 14 + form.headerSize + (fieldsAfter ? 12 : 0) + tableSize;
    Bytes bmp = { 'B', 'M' };
    Put32(bmp, offset + static_cast<std::uint32_t>(data.size()));
    Put32(bmp, 0);
    Put32(bmp, offset);
    Put32(bmp, form.headerSize);
    Put32(bmp, static_cast<std::uint32_t>(width));
    Put32(bmp, static_cast<std::uint32_t>(form.topFirst ? -height : height));
    Put16(bmp, 1);
    Put16(bmp, bits);
    for (const std::uint32_t value : { std::uint32_t(form.compression), static_cast<std::uint32_t>(data.size()), 2835u,
             2835u, bits <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0u, 0u }) {
        Put32(bmp, value);
    }
    if (form.headerSize >= 52 || fieldsAfter) {
        for (int i = 0; i < (form.headerSize >= 56 ? 4 : 3); ++i) {
            Put32(bmp, form.masks[i]);
        }
    }
    if (form.headerSize >= 108) {
        bmp.insert(bmp.end(), { 'B', 'G', 'R', 's' });
        bmp.resize(bmp.size() + 36 + 12, 0);
    }
    if (form.headerSize >= 124) {
        for (const std::uint32_t value : { 4u, 0u, 0u, 0u }) {
            Put32(bmp, value);
        }
    }
    for (const std::uint32_t colour : bits <= 8 ? palette : std::vector<std::uint32_t>()) {
        Put32(bmp, colour);
    }
    bmp.insert(bmp.end(), data.begin(), data.end());
    return bmp;
}

// True colour, 24 bits a pixel, stored from the top row (`topFirst`) or, as most writers do, from the bottom one.
inline Bytes Tga(int width, int height, const Pixels& pixels, bool topFirst = false)
{
    Bytes tga = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    Put16(tga, static_cast<unsigned>(width));
    Put16(tga, static_cast<unsigned>(height));
    tga.insert(tga.end(), { 24, static_cast<unsigned char>(topFirst ? 0x20 : 0) });
    for (int i = 0; i < height; ++i) {
        const int y = topFirst ? i : height - 1 - i;
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixels(x, y);
            tga.insert(tga.end(), { c.b, c.g, c.r });
        }
    }
    return tga;
}

// A little-endian TIFF of RGB pixels in one uncompressed strip.
inline Bytes Tiff(int width, int height, const Pixels& pixels)
{
    const std::uint32_t data = static_cast<std::uint32_t>(width * height * 3);
    constexpr std::uint32_t kEntries = 10;
    constexpr std::uint32_t kBitsAt = 8 + 2 + kEntries * 12 + 4;
    constexpr std::uint32_t kDataAt = kBitsAt + 6;
    Bytes tiff = { 'I', 'I', '*', 0 };
    Put32(tiff, 8);
    Put16(tiff, kEntries);
    const auto entry = [&tiff](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        Put16(tiff, tag);
        Put16(tiff, type);
        Put32(tiff, count);
        Put32(tiff, value);
    };
    constexpr unsigned kShort = 3, kLong = 4;
    entry(256, kLong, 1, static_cast<std::uint32_t>(width));
    entry(257, kLong, 1, static_cast<std::uint32_t>(height));
    entry(258, kShort, 3, kBitsAt); // bits per sample, 8 8 8
    entry(259, kShort, 1, 1); // no compression
    entry(262, kShort, 1, 2); // RGB
    entry(273, kLong, 1, kDataAt);
    entry(277, kShort, 1, 3);
    entry(278, kLong, 1, static_cast<std::uint32_t>(height));
    entry(279, kLong, 1, data);
    entry(284, kShort, 1, 1); // samples of a pixel together
    Put32(tiff, 0);
    for (int i = 0; i < 3; ++i) {
        Put16(tiff, 8);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixels(x, y);
            tiff.insert(tiff.end(), { c.r, c.g, c.b });
        }
    }
    return tiff;
}

// A Photoshop file of three 8-bit channels, uncompressed, each channel's rows whole before the next channel's.
inline Bytes Psd(int width, int height, const Pixels& pixels)
{
    Bytes psd = { '8', 'B', 'P', 'S' };
    Put16(psd, 1, true);
    psd.insert(psd.end(), 6, 0);
    Put16(psd, 3, true);
    Put32(psd, static_cast<std::uint32_t>(height), true);
    Put32(psd, static_cast<std::uint32_t>(width), true);
    Put16(psd, 8, true);
    Put16(psd, 3, true); // RGB
    for (int section = 0; section < 3; ++section) {
        Put32(psd, 0, true); // no colour mode data, image resources, layers
    }
    Put16(psd, 0, true); // raw data
    for (int channel = 0; channel < 3; ++channel) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = pixels(x, y);
                psd.push_back(channel == 0 ? c.r : (channel == 1 ? c.g : c.b));
            }
        }
    }
    return psd;
}

} // namespace velk::test::images
