#pragma once

#include "ImageDecoder.h"

#include <cstddef>
#include <cstdint>

namespace velk::platform::image {

// Decodes a Windows BMP file: an info header of any Windows version (40, 52, 56, 108 or 124 bytes: what paint
// programs and ImageMagick write, V5 by default), 1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed, run-length
// encoded (RLE8, RLE4) or with bit fields, stored bottom or top first, into 8-bit RGBA with the rows bottom first.
// Every size and offset is held to the file and to the bounds before anything is made: the header alone says how
// large an image is. OS/2 headers are left to FreeImage.
class BmpDecoder {
public:
    // Whether the file whose first `size` bytes are `head` is a BMP this decoder reads.
    static bool Reads(const unsigned char* head, std::size_t size);
    // Decodes the file open as `descriptor` into the memory `target` gives; false with the refusal, in words that
    // follow the file's name, when it cannot.
    static bool Decode(int descriptor, const ImageDecoder::Bounds& bounds, ImageDecoder::Target target,
        std::uint32_t& width, std::uint32_t& height, ImageDecoder::Refusal& refusal);
};

} // namespace velk::platform::image
