// quenvar-image-reader: decodes the textures its input asks for, one after another, and hands back their pixels (see
// ReaderFrames.h). It is started by ImageReaderProcess with limits on its memory, processor time and stack, and
// confines itself as the model reader does (ReaderConfinement.h) before it reads any request, with a view of no file
// at all: it reads only the files the program opens for it. Whatever an image makes the decoder do ends only this
// process, and reaches only that image.

#include "ImageDecoder.h"

#include "platform/fbx/ReaderFrames.h"
#include "platform/fbx/confinement/ReaderConfinement.h"
#include "platform/fbx/readerside/ReaderSide.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

namespace {

namespace fbx = velk::platform::fbx;
namespace frames = fbx::reader_frames;
using fbx::ReaderSide;
using velk::platform::image::ImageDecoder;

constexpr int kIdleMilliseconds = 10000;

struct Request {
    std::uint32_t kind = 0;
    ImageDecoder::Bounds bounds;
    std::string name;
    ReaderSide::GivenFile file;
};

enum class Next { Request, End, Invalid };

// The next request, or the input's end between two requests.
Next ReadRequest(Request& request)
{
    ReaderSide::AwaitRequest(kIdleMilliseconds);
    char header[frames::kHeaderSize];
    const std::size_t got = ReaderSide::Read(header, sizeof(header), request.file);
    if (got == 0) {
        return Next::End;
    }
    std::uint64_t length = 0;
    std::memcpy(&length, header + 1, sizeof(length));
    if (got != sizeof(header) || header[0] != frames::kImageRequest || length < frames::kImageRequestFields
        || length > frames::kMaxRequest) {
        return Next::Invalid;
    }
    std::string body(length, '\0');
    if (ReaderSide::Read(body.data(), body.size(), request.file) != body.size() || request.file.Get() < 0) {
        return Next::Invalid;
    }
    std::memcpy(&request.kind, body.data(), sizeof(request.kind));
    std::memcpy(&request.bounds.maxSide, body.data() + 4, sizeof(request.bounds.maxSide));
    std::memcpy(&request.bounds.maxBytes, body.data() + 8, sizeof(request.bounds.maxBytes));
    request.name = body.substr(frames::kImageRequestFields);
    return Next::Request;
}

// No unwinding and no further allocation once the address space is spent: the exit status says why.
void OutOfMemory()
{
    ::_exit(frames::kExitOutOfMemory);
}

// Decodes one image and sends its pixels; ends the process instead when the image is refused.
void Answer(const Request& request)
{
    std::uint32_t size[2] = { 0, 0 };
    ImageDecoder::Refusal refusal;
    if (!ImageDecoder::Decode(request.file.Get(), request.kind, request.name, request.bounds, &ReaderSide::SharedReply,
            size[0], size[1], refusal)) {
        ReaderSide::Refuse(refusal.tooLarge ? frames::kTooLarge : frames::kError, refusal.reason);
    }
    std::string frame(frames::kHeaderSize, '\0');
    frame.append(reinterpret_cast<const char*>(size), sizeof(size));
    static_assert(sizeof(size) == frames::kImageReply);
    ReaderSide::Send(frames::kImageInMemory, frame);
}

} // namespace

int main(int argc, char** argv)
{
    fbx::ReaderConfinement::View view;
    if (!fbx::ReaderConfinement::View::FromArguments(argc, argv, view)) {
        ReaderSide::WriteText(frames::kError, "the image reader takes the folders it may read on its command line");
        return frames::kExitNotUnderstood;
    }
    ImageDecoder::Initialise();
    // Before any request: whatever an image makes the decoder do, it reads only its view and starts nothing.
    std::string confinement;
    if (!fbx::ReaderConfinement::ConfineReader(view, confinement)) {
        ReaderSide::WriteText(frames::kError, confinement);
        return frames::kExitCouldNotStart;
    }
    std::set_new_handler(OutOfMemory);
    for (;;) {
        Request request;
        const Next next = ReadRequest(request);
        if (next == Next::End) {
            return 0;
        }
        if (next == Next::Invalid) {
            ReaderSide::WriteText(frames::kError, "the image reader's request was not understood");
            return frames::kExitNotUnderstood;
        }
        Answer(request);
    }
}
