#pragma once

#include <cstdint>

namespace velk::platform::fbx::reader_frames {

// What the model reader (reader/main.cpp) writes on its standard output: frames of a tag byte, a little-endian 64-bit
// length and that many bytes. Progress frames hold a double (percent) and the step's text; the last frame is either the
// encoded scene or the reason the file was refused.
constexpr char kProgress = 'P';
constexpr char kScene = 'S';
constexpr char kError = 'E';
constexpr std::uint64_t kHeaderSize = 1 + 8;
// Progress and error frames are short texts; a longer one is no reader's.
constexpr std::uint64_t kMaxTextFrame = 64 * 1024;
// The reader's exit status when an allocation failed: its address space ran out.
constexpr int kExitOutOfMemory = 86;

} // namespace velk::platform::fbx::reader_frames
