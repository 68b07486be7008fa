#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velk::platform::image {

// Decodes a texture in a child process, `quenvar-image-reader`, so that whatever an image file makes the decoder do
// (crash, allocate without end, spin, run code of the file's) ends only that child: the program decodes no image that
// a model, a material library, a scene file or a command names. The program opens the file and tells its kind by its
// first bytes (ImageKind.h): only a PNG, JPEG, TGA or BMP file reaches a reader, and only as the descriptor the
// program opened. The reader is confined as the model reader is (ReaderConfinement.h), with a view of no file at all,
// and runs with limits on all the memory it can touch (the pixels it hands back included), its processor time and
// stack; the program keeps a wall-clock budget. The pixels come back in memory the program shares with the reader,
// held to the bounds of the request before the caller sees them. The machinery is every confined reader's
// (platform/reader/ReaderClient.h); this class supplies the image reader's request, its frames and its pixels.
//
// The reader is kept for the next image while its every answer was pixels, each image with its own processor and
// wall-clock budgets, and the memory of a large image given back once it was taken; kept, it waits within an idle
// budget of processor and wall-clock time (reader::IdleBudget), past which it is ended. One that refused a file,
// failed, ran out of time or said anything out of turn is ended, and the next image gets a fresh one. The reader
// never learns the file's name: every message names the file first, in the program's words, and only then what the
// reader said. Read is meant for one thread at a time (a worker that owns the decoding); any thread may be it.
class ImageReaderProcess {
public:
    struct Limits {
        // The largest width or height, and the most bytes the pixels may take at any stage of their decoding (at most
        // the memory the reader hands its pixels back in: a quarter of its memory, and 256 MiB).
        std::uint32_t maxSide = 0;
        std::uint64_t maxBytes = 0;
        // All the memory the reader may touch, the pixels it hands back included; 0 takes 1.5 GB, room for four
        // copies of an image of 256 MiB beside the decoder (no limit in a sanitizer's build, whose shadow memory
        // needs terabytes).
        std::uint64_t memoryBytes = 0;
        // Processor seconds for this image; 0 takes 10 s and one more per MB of data the file holds.
        std::uint64_t cpuSeconds = 0;
        // Wall-clock milliseconds before the reader is ended; 0 takes twice the processor budget.
        std::uint64_t wallMilliseconds = 0;
    };

    // Why a file gave no pixels. NoFile: the path names no regular file, or it cannot be opened; NotAnImage: the
    // file is no PNG, JPEG, TGA or BMP image (its kind named where its bytes tell it), or no whole one; TooLarge: the
    // image goes past a bound; ReaderFailed: the reader crashed, passed a limit, ran out of time, could not start or
    // sent no valid reply; Cancelled: the caller ended it.
    enum class Failure { None, NoFile, NotAnImage, TooLarge, ReaderFailed, Cancelled };
    struct Result {
        Failure failure = Failure::None;
        // The user's reason, naming the file first (and where it leads, when it is a link): "<path> is a TIFF image;
        // textures are read as PNG, JPEG, TGA or BMP", "<path> was refused by its reader: <its words>".
        std::string reason;
        bool Read() const { return failure == Failure::None; }
    };

    // The pixels: `width` x `height`, 8-bit RGBA, rows bottom first, width * height * 4 bytes. They lie in memory the
    // reader can still write while the caller takes them: only their values can change, never their size.
    using Take = std::function<void(std::uint32_t width, std::uint32_t height, const unsigned char* pixels)>;

    // Asked at least ten times a second while the reader is waited on; true ends the reader at once, and the read
    // is refused as cancelled.
    using Cancel = std::function<bool()>;

    // Decodes the image at `path` and hands its pixels to `take`, on the calling thread, before it returns.
    static Result Read(const std::string& path, const Limits& limits, const Take& take, const Cancel& cancel = {});

    // Starts a reader with the default limits to keep, when none is kept, so that the next image does not wait for
    // its start: for a model whose textures are about to be drawn.
    static void StartAhead();
    // Ends the reader kept between images. For quitting.
    static void EndKeptReader();
    // The reader program used from now on; empty restores the default, `quenvar-image-reader` beside the running
    // program. The kept reader ends. Tests name stand-ins here.
    static void SetReaderProgram(const std::string& path);
    static std::string ReaderProgram();
};

} // namespace velk::platform::image
