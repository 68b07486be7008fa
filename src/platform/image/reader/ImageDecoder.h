#pragma once

#include <cstdint>
#include <string>

namespace velk::platform::image {

// Decodes one texture with FreeImage's decoder of the kind the program told by the file's first bytes, never one
// FreeImage would choose by itself, into 8-bit RGBA with the rows bottom first; a Windows BMP, whose newer headers
// and run-length encoded rows FreeImage refuses, with a decoder of our own (BmpDecoder.h). The image's size is read
// from its header and held to the bounds before any pixel is decoded: a few bytes can announce gigabytes.
class ImageDecoder {
public:
    struct Bounds {
        // The largest width or height.
        std::uint32_t maxSide = 0;
        // The most bytes the pixels may take at any stage: as the file holds them, converted, or handed out.
        std::uint64_t maxBytes = 0;
    };
    // Why a file gives no pixels: past the bounds (too large), or no image of its kind.
    struct Refusal {
        bool tooLarge = false;
        std::string reason;
    };
    // Where the pixels of an image of `size` bytes go; null when there is no room for them.
    using Target = char* (*)(std::uint64_t size);

    // Makes FreeImage ready. Called once, before the reader confines itself: it reads no file.
    static void Initialise();
    // Whether an image of `width` x `height` pixels, of `bitsPerPixel` as the file holds them, keeps to the bounds at
    // every stage of its decoding; false with the refusal (too large) when it does not.
    static bool Fits(
        std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel, const Bounds& bounds, Refusal& refusal);
    // Decodes the file open as `descriptor`, of the ImageKind `kind`, into the memory `target` gives; false with the
    // refusal when it cannot, in words that follow the file's name ("image too large: ...", "it could not be read as
    // a PNG image (...)").
    static bool Decode(int descriptor, std::uint32_t kind, const Bounds& bounds, Target target, std::uint32_t& width,
        std::uint32_t& height, Refusal& refusal);
};

} // namespace velk::platform::image
