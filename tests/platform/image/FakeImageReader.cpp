// A stand-in for quenvar-image-reader whose decoder misbehaves as the image asks: it confines itself as the real
// reader does, names on its error output each image it is asked for ("the stand-in image reader decodes <path>"),
// then reads the word after the PNG signature of the file it is given:
//   hold       it reads the word again and again until it is another, then does as that one says: a test holds the
//              decode under way for as long as it likes, and lets it go by writing another word over it
//   abort      its decoder crashes (SIGABRT) on the image
//   oversize   it answers pixels larger than the request's bounds
//   peek       it answers a 1 x 1 image whose red says whether it could open the image by its path (255) or not (0)
//   <other>    it answers a 1 x 1 image of the colour (r, g, b, a) given by the word's first four bytes
#include "platform/fbx/ReaderFrames.h"
#include "platform/fbx/readerside/ReaderSide.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fbx = velk::platform::fbx;
namespace frames = fbx::reader_frames;
using fbx::ReaderSide;

constexpr std::size_t kSignature = 8;

void Answer(std::uint32_t width, std::uint32_t height)
{
    std::string frame(frames::kHeaderSize, '\0');
    frame.append(reinterpret_cast<const char*>(&width), sizeof(width));
    frame.append(reinterpret_cast<const char*>(&height), sizeof(height));
    ReaderSide::Send(frames::kImageInMemory, frame);
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (!ReaderSide::Start(argc, argv, "the stand-in image reader", status)) {
        return status;
    }
    for (;;) {
        ReaderSide::GivenFile file;
        char header[frames::kHeaderSize];
        if (ReaderSide::Read(header, sizeof(header), file) != sizeof(header)) {
            return 0;
        }
        std::uint64_t length = 0;
        std::memcpy(&length, header + 1, sizeof(length));
        std::string body(length, '\0');
        if (header[0] != frames::kImageRequest || length > frames::kMaxRequest
            || ReaderSide::Read(body.data(), body.size(), file) != body.size()) {
            return frames::kExitNotUnderstood;
        }
        const std::string name = body.substr(frames::kImageRequestFields);
        std::fprintf(stderr, "the stand-in image reader decodes %s\n", name.c_str());
        std::fflush(stderr);
        char word[16] = {};
        if (::pread(file.Get(), word, sizeof(word) - 1, kSignature) < 4) {
            return frames::kExitNotUnderstood;
        }
        while (std::string(word, 4) == "hold") {
            const timespec pause { 0, 5 * 1000 * 1000 };
            ::nanosleep(&pause, nullptr);
            if (::pread(file.Get(), word, sizeof(word) - 1, kSignature) < 4) {
                return frames::kExitNotUnderstood;
            }
        }
        const std::string said(word, std::strcspn(word, "\n"));
        if (said == "abort") {
            std::abort();
        }
        if (said == "oversize") {
            Answer(1u << 20, 1);
            continue;
        }
        if (said == "peek") {
            const int opened = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            word[0] = static_cast<char>(opened >= 0 ? 255 : 0);
            if (opened >= 0) {
                ::close(opened);
            }
        }
        char* pixels = ReaderSide::SharedReply(4);
        if (pixels == nullptr) {
            return frames::kExitReplyLost;
        }
        std::memcpy(pixels, word, 4);
        Answer(1, 1);
    }
}
