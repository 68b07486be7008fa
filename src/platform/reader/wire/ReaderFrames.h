#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk::platform::reader::frames {

// A reader program (the model reader, the image reader) reads requests on its standard input and answers each on
// its standard output, one file after another, until its input ends. Both ways travel as frames of a tag byte, a
// 64-bit length in the machine's order (both ends run on it) and that many bytes. Each kind of reader names its own
// requests and answers (platform/fbx/ModelFrames.h, platform/image/ImageFrames.h); the facts below hold for all.
//
// An answer is progress frames, then the reader's answer or its refusal of the file. After a refusal, or anything it
// cannot answer, the reader ends: only a reader whose every answer was an answer takes another file.
constexpr std::uint64_t kHeaderSize = 1 + 8;
// A percent done (a double), then the step's text.
constexpr char kProgress = 'P';
// The file is none the reader reads: the body is the reader's reason, in its own words.
constexpr char kError = 'E';
// The file goes past a bound of the request: too large, not invalid.
constexpr char kTooLarge = 'L';
// Progress and refusal frames are short texts; a longer one is no reader's.
constexpr std::uint64_t kMaxTextFrame = 64 * 1024;
// A request's body is at most this long.
constexpr std::uint64_t kMaxRequest = 64 * 1024;

// The memory the program shares with a reader for a large answer, as the reader's descriptor: sealed at its size,
// which the reader's memory limit counts.
constexpr int kReplyMemory = 3;
// The files outside its folders that the program opened for a reader to read come as its descriptors from here on,
// in the order of the view it is given on its command line.
constexpr int kFirstViewFile = 4;

// The reader's exit statuses.
// It refused the file, having said why.
constexpr int kExitRefused = 1;
// Its request, or its command line, was not understood.
constexpr int kExitNotUnderstood = 2;
// Its reply could not be written: the program stopped listening.
constexpr int kExitReplyLost = 3;
// An allocation failed: its address space ran out.
constexpr int kExitOutOfMemory = 86;
// It could not be started (set up or executed) after its process was made.
constexpr int kExitCouldNotStart = 127;

// A reader that sleeps or waits is ended once the wall clock passes twice its processor budget.
constexpr std::uint64_t WallMilliseconds(std::uint64_t cpuSeconds)
{
    return 2 * cpuSeconds * 1000;
}

// A whole frame: `tag`, the length of `body`, then `body`.
std::string Frame(char tag, std::string_view body);

// Appends the bytes of a number as the wire holds it.
template <typename Number> void Append(std::string& out, Number value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

} // namespace velk::platform::reader::frames
