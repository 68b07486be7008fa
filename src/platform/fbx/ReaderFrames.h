#pragma once

#include <cstdint>

namespace velk::platform::fbx::reader_frames {

// The model reader (reader/main.cpp) reads requests on its standard input and answers each on its standard output,
// one file after another, until its input ends. Both ways travel as frames of a tag byte, a little-endian 64-bit
// length and that many bytes.
//
// A request holds the scene bounds the caller builds within (five 64-bit numbers: nodes, joints, depth, corners,
// skin weights), then the file's path. Its answer is progress frames, each a double (percent) and the step's
// text, then either the encoded scene (or where to find it), the reason the file was refused, or the file outside
// its view it would need. After a refusal,
// or anything it cannot answer, the reader ends: only a reader whose every answer was a scene takes another file.
constexpr char kRequest = 'R';
constexpr char kProgress = 'P';
constexpr char kScene = 'S';
// The file is no model the reader can read.
constexpr char kError = 'E';
// The file's scene goes past a bound of the request: too large, not invalid.
constexpr char kTooLarge = 'L';
// The file names another (an OBJ's material library) outside the files the reader may read: the body is that
// file's path as the reader's Assimp names it. The program may give the file to a reader that may read it too.
constexpr char kOutsideView = 'V';
// The encoded scene, written at the start of the memory the program shares with the reader as its descriptor
// kReplyMemory; the frame's body is only the scene's length (64 bits). A reader that cannot map that memory sends
// a kScene frame instead. The program copies the scene out before it decodes it: the reader could still write there.
constexpr char kSceneInMemory = 'M';
constexpr int kReplyMemory = 3;
constexpr std::uint64_t kHeaderSize = 1 + 8;
constexpr std::uint64_t kRequestBounds = 5 * 8;

// The image reader (quenvar-image-reader) takes requests of its own on the same frames: the kind of image the
// file's first bytes showed the program (platform/image/ImageKind.h), the largest side and the most bytes its pixels
// may take, then the file's name for the reader's refusals; the file itself comes open, as a descriptor, with the
// request. Its answer is the pixels, or the reason the file was refused (kError; kTooLarge past the bounds), after
// which it ends as the model reader does.
constexpr char kImageRequest = 'I';
constexpr std::uint64_t kImageRequestFields = 4 + 4 + 8;
// The pixels, written at the start of the reply memory (kReplyMemory) as 8-bit RGBA with the rows bottom first, as
// GL takes them in; the body is the image's width and height, 32 bits each.
constexpr char kImageInMemory = 'G';
constexpr std::uint64_t kImageReply = 4 + 4;
constexpr std::uint64_t kImagePixelBytes = 4;
// Progress and error frames are short texts; a longer one is no reader's.
constexpr std::uint64_t kMaxTextFrame = 64 * 1024;
// A request's path is at most this long.
constexpr std::uint64_t kMaxRequest = 64 * 1024;
// The largest encoded scene either side accepts, and its words in a refusal.
constexpr std::uint64_t kMaxReply = std::uint64_t(1) << 30;
constexpr const char* kMaxReplyText = "1 GiB";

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

} // namespace velk::platform::fbx::reader_frames
