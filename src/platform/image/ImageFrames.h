#pragma once

#include "platform/reader/wire/ReaderFrames.h"

#include <cstdint>

namespace velk::platform::image::image_frames {

// The image reader's frames (quenvar-image-reader), on the wire every reader shares
// (platform/reader/wire/ReaderFrames.h).
//
// A request holds the kind of image the file's first bytes showed the program (ImageKind.h), the largest side and the
// most bytes its pixels may take; the file itself comes open, as a descriptor, with it. The reader never learns the
// file's name: the program names the file in every message, and the reader's words follow it as the reader's. Its
// answer is the pixels, or the reason the file was refused (kError; kTooLarge past the bounds).
constexpr char kRequest = 'I';
constexpr std::uint64_t kRequestFields = 4 + 4 + 8;
// The pixels, written at the start of the reply memory (reader::frames::kReplyMemory) as 8-bit RGBA with the rows
// bottom first, as GL takes them in; the body is the image's width and height, 32 bits each.
constexpr char kPixelsInMemory = 'G';
constexpr std::uint64_t kPixelsReply = 4 + 4;
constexpr std::uint64_t kPixelBytes = 4;
// The most bytes of pixels a reader hands back: the largest texture the renderer takes.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(256) << 20;

} // namespace velk::platform::image::image_frames
