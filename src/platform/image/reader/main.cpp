// quenvar-image-reader: decodes the textures its input asks for, one after another, and hands back their pixels (see
// ImageFrames.h). It is started by ImageReaderProcess with limits on its memory, processor time and stack, and
// confines itself as the model reader does (ReaderConfinement.h) before it reads any request, with a view of no file
// at all: it reads only the files the program opens for it. Whatever an image makes the decoder do ends only this
// process, and reaches only that image.

#include "ImageDecoder.h"

#include "platform/image/ImageFrames.h"
#include "platform/reader/side/ReaderSide.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

namespace frames = velk::platform::image::image_frames;
namespace wire = velk::platform::reader::frames;
using velk::platform::image::ImageDecoder;
using velk::platform::reader::ReaderSide;

const char* const kReader = "the image reader";

// Decodes one image and sends its pixels; ends the process instead when the image is refused.
void Answer(const std::string& body, const ReaderSide::GivenFile& file)
{
    // The kind the program told, then the bounds.
    std::uint32_t kind = 0;
    ImageDecoder::Bounds bounds;
    std::memcpy(&kind, body.data(), sizeof(kind));
    std::memcpy(&bounds.maxSide, body.data() + 4, sizeof(bounds.maxSide));
    std::memcpy(&bounds.maxBytes, body.data() + 8, sizeof(bounds.maxBytes));
    std::uint32_t size[2] = { 0, 0 };
    ImageDecoder::Refusal refusal;
    if (!ImageDecoder::Decode(file.Get(), kind, bounds, &ReaderSide::SharedReply, size[0], size[1], refusal)) {
        ReaderSide::Refuse(refusal.tooLarge ? wire::kTooLarge : wire::kError, refusal.reason);
    }
    std::string frame(wire::kHeaderSize, '\0');
    frame.append(reinterpret_cast<const char*>(size), sizeof(size));
    static_assert(sizeof(size) == frames::kPixelsReply);
    ReaderSide::Send(frames::kPixelsInMemory, frame);
}

} // namespace

int main(int argc, char** argv)
{
    ImageDecoder::Initialise();
    // Before any request: whatever an image makes the decoder do, it reads only its view and starts nothing.
    int status = 0;
    if (!ReaderSide::Start(argc, argv, kReader, status)) {
        return status;
    }
    return ReaderSide::Serve(kReader, frames::kRequest, frames::kRequestFields, true, &Answer);
}
