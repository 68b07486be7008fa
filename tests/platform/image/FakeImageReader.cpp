// A stand-in for quenvar-image-reader whose decoder misbehaves as the image asks: it confines itself as the real
// reader does, names on its error output each image it is asked for by the identity of the file it is given ("the
// stand-in image reader decodes <device>:<inode>"; it never learns the file's name), then reads the word after the
// PNG signature of that file, and what follows the word:
//   hold           it reads the word again and again until it is another, then does as that one says: a test holds
//                  the decode under way for as long as it likes, and lets it go by writing another word over it
//   abort          its decoder crashes (SIGABRT) on the image
//   oversize       it answers pixels larger than the request's bounds
//   peek <path>    it answers a 1 x 1 image whose red says whether it could open <path> (255) or not (0)
//   refuse <text>  it refuses the image with <text> as its words, byte for byte
//   spin           it answers a 1 x 1 image, then spins while it waits for the next one
//   fill           it writes all the memory it shares with the program, a window at a time, then its own until it
//                  has none left, and answers a 1 x 1 image whose four bytes are how many MiB it wrote
//   large <side>   it answers a <side> x <side> image of grey, written whole into the memory it shares
//   <other>        it answers a 1 x 1 image of the colour (r, g, b, a) given by the word's first four bytes
#include "platform/image/ImageFrames.h"
#include "platform/reader/side/ReaderSide.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace frames = velk::platform::image::image_frames;
namespace wire = velk::platform::reader::frames;
using velk::platform::reader::ReaderSide;

constexpr std::size_t kSignature = 8;

void Answer(std::uint32_t width, std::uint32_t height)
{
    std::string frame(wire::kHeaderSize, '\0');
    frame.append(reinterpret_cast<const char*>(&width), sizeof(width));
    frame.append(reinterpret_cast<const char*>(&height), sizeof(height));
    ReaderSide::Send(frames::kPixelsInMemory, frame);
}

// Writes every page of the memory shared for the reply, 16 MiB at a time so that no window needs room for all of it,
// then every page of its own it can map; the MiB written.
std::uint32_t Fill()
{
    constexpr std::size_t kWindow = 16u << 20;
    std::uint64_t written = 0;
    struct stat info { };
    const std::uint64_t shared = ::fstat(wire::kReplyMemory, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    for (std::uint64_t at = 0; at + kWindow <= shared; at += kWindow) {
        void* window
            = ::mmap(nullptr, kWindow, PROT_READ | PROT_WRITE, MAP_SHARED, wire::kReplyMemory, static_cast<off_t>(at));
        if (window == MAP_FAILED) {
            break;
        }
        std::memset(window, 1, kWindow);
        ::munmap(window, kWindow);
        written += kWindow;
    }
    for (;;) {
        void* own = ::mmap(nullptr, kWindow, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (own == MAP_FAILED) {
            break;
        }
        std::memset(own, 1, kWindow);
        written += kWindow;
    }
    return static_cast<std::uint32_t>(written >> 20);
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
        char header[wire::kHeaderSize];
        if (ReaderSide::Read(header, sizeof(header), file) != sizeof(header)) {
            return 0;
        }
        std::uint64_t length = 0;
        std::memcpy(&length, header + 1, sizeof(length));
        std::string body(length, '\0');
        if (header[0] != frames::kRequest || length > wire::kMaxRequest
            || ReaderSide::Read(body.data(), body.size(), file) != body.size()) {
            return wire::kExitNotUnderstood;
        }
        struct stat identity { };
        if (::fstat(file.Get(), &identity) != 0) {
            return wire::kExitNotUnderstood;
        }
        std::fprintf(stderr, "the stand-in image reader decodes %llu:%llu\n",
            static_cast<unsigned long long>(identity.st_dev), static_cast<unsigned long long>(identity.st_ino));
        std::fflush(stderr);
        char content[4096] = {};
        ssize_t got = ::pread(file.Get(), content, sizeof(content), kSignature);
        while (got >= 4 && std::string(content, 4) == "hold") {
            const timespec pause { 0, 5 * 1000 * 1000 };
            ::nanosleep(&pause, nullptr);
            got = ::pread(file.Get(), content, sizeof(content), kSignature);
        }
        if (got < 4) {
            return wire::kExitNotUnderstood;
        }
        std::string said(content, static_cast<std::size_t>(got));
        said.erase(said.size() - (said.back() == '\n' ? 1 : 0));
        const std::size_t space = said.find_first_of(" \n");
        const std::string word = said.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : said.substr(space + 1);
        if (word == "abort") {
            std::abort();
        }
        if (word == "oversize") {
            Answer(1u << 20, 1);
            continue;
        }
        if (word == "refuse") {
            ReaderSide::Refuse(wire::kError, argument);
        }
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, word.data(), std::min<std::size_t>(word.size(), sizeof(pixel)));
        if (word == "peek") {
            const int opened = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC);
            pixel = opened >= 0 ? 255 : 0;
            if (opened >= 0) {
                ::close(opened);
            }
        }
        if (word == "fill") {
            pixel = Fill();
        }
        if (word == "large") {
            const std::uint32_t side = static_cast<std::uint32_t>(std::strtoul(argument.c_str(), nullptr, 10));
            const std::uint64_t bytes = std::uint64_t(side) * side * frames::kPixelBytes;
            char* pixels = ReaderSide::SharedReply(bytes);
            if (pixels == nullptr) {
                return wire::kExitReplyLost;
            }
            std::memset(pixels, 0x80, bytes);
            Answer(side, side);
            continue;
        }
        char* pixels = ReaderSide::SharedReply(sizeof(pixel));
        if (pixels == nullptr) {
            return wire::kExitReplyLost;
        }
        std::memcpy(pixels, &pixel, sizeof(pixel));
        Answer(1, 1);
        if (word == "spin") {
            for (volatile std::uint64_t turns = 0;; turns = turns + 1) { }
        }
    }
}
