// quenvar-model-reader: reads the FBX, COLLADA and OBJ files its input asks for, one after another, and writes what
// the program's scene builder needs on its standard output (see ReaderFrames.h). It is started by ModelReaderProcess
// with limits on its memory, CPU time and stack: whatever a file makes the third-party reader do ends only this
// process. Kept between files, its heap and Assimp stay warm as they would inside the program.

#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/ModelWire.h"
#include "platform/fbx/ReaderFrames.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace frames = velk::platform::fbx::reader_frames;

constexpr int kIdleMilliseconds = 10000;

bool WriteAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes the frame header in front of `body`'s first kHeaderSize bytes, which the caller left free, so that the
// whole frame goes out without a copy of the body.
bool WriteFrame(char tag, std::string& body)
{
    const std::uint64_t length = body.size() - frames::kHeaderSize;
    body[0] = tag;
    std::memcpy(&body[1], &length, sizeof(length));
    return WriteAll(body.data(), body.size());
}

bool WriteText(char tag, const std::string& text, double percent = 0.0)
{
    std::string body(frames::kHeaderSize, '\0');
    if (tag == frames::kProgress) {
        body.append(reinterpret_cast<const char*>(&percent), sizeof(percent));
    }
    body.append(text.substr(0, frames::kMaxTextFrame - sizeof(percent)));
    return WriteFrame(tag, body);
}

// Reads exactly `size` bytes of standard input; the count read, short only at the input's end.
std::size_t ReadAll(char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(STDIN_FILENO, data + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

struct Request {
    std::uint64_t maxNodes = 0;
    std::string path;
};

enum class Next { Request, End, Invalid };

// The next request, or the input's end between two requests. A reader left idle for a while gives the memory its
// heap kept from the last file back to the system: it may wait for hours.
Next ReadRequest(Request& request)
{
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    if (::poll(&input, 1, kIdleMilliseconds) == 0) {
        ::malloc_trim(0);
    }
    char header[frames::kHeaderSize];
    const std::size_t got = ReadAll(header, sizeof(header));
    if (got == 0) {
        return Next::End;
    }
    std::uint64_t length = 0;
    std::memcpy(&length, header + 1, sizeof(length));
    if (got != sizeof(header) || header[0] != frames::kRequest || length < sizeof(std::uint64_t)
        || length > frames::kMaxRequest) {
        return Next::Invalid;
    }
    std::string body(length, '\0');
    if (ReadAll(body.data(), body.size()) != body.size()) {
        return Next::Invalid;
    }
    std::memcpy(&request.maxNodes, body.data(), sizeof(request.maxNodes));
    request.path = body.substr(sizeof(request.maxNodes));
    return Next::Request;
}

// No unwinding and no further allocation once the address space is spent: the exit status says why.
void OutOfMemory()
{
    ::_exit(frames::kExitOutOfMemory);
}

// The first `size` bytes of the memory the program shared for the scene, mapped; null when that memory cannot take
// them, and the scene must go on the pipe. The mapping stays from one file to the next, which then writes into
// pages already in place.
char* SharedReply(std::uint64_t size)
{
    static char* mapped = nullptr;
    static std::uint64_t mappedSize = 0;
    struct stat info { };
    if (size == 0 || ::fstat(frames::kReplyMemory, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < size) {
        return nullptr;
    }
    if (size > mappedSize) {
        if (mapped != nullptr) {
            ::munmap(mapped, mappedSize);
            mapped = nullptr;
            mappedSize = 0;
        }
        void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, frames::kReplyMemory, 0);
        if (memory == MAP_FAILED) {
            return nullptr;
        }
        mapped = static_cast<char*>(memory);
        mappedSize = size;
    }
    return mapped;
}

// Refuses the file and ends the reader: what a refused file left behind never meets the next one.
[[noreturn]] void Refuse(const std::string& reason)
{
    ::_exit(WriteText(frames::kError, reason) ? 1 : 3);
}

// Reads one file and sends its scene; ends the process instead when the file is refused.
void Answer(const Request& request)
{
    WriteText(frames::kProgress, "Reading", 0.0);
    velk::platform::fbx::FbxScene scene;
    std::string error;
    if (!velk::platform::fbx::FbxImporter::Import(request.path, scene, error)) {
        // Assimp turns a failed allocation into an exception of its own kind or into std::bad_alloc's text.
        if (error == std::bad_alloc().what()) {
            OutOfMemory();
        }
        Refuse(error);
    }
    // The program's own bound on the nodes it builds: a larger scene is refused here rather than sent whole.
    if (request.maxNodes != 0 && velk::platform::fbx::ModelWire::HasMoreNodesThan(scene, request.maxNodes)) {
        Refuse(velk::platform::fbx::ModelWire::TooManyNodes(request.maxNodes));
    }
    WriteText(frames::kProgress, "Sending", 90.0);
    const std::uint64_t size = velk::platform::fbx::ModelWire::EncodedSize(scene);
    if (size > velk::platform::fbx::ModelWire::kMaxSize) {
        Refuse("its scene is larger than 1 GiB");
    }
    if (char* shared = SharedReply(size)) {
        velk::platform::fbx::ModelWire::EncodeScene(scene, shared);
        std::string frame(frames::kHeaderSize, '\0');
        frame.append(reinterpret_cast<const char*>(&size), sizeof(size));
        if (!WriteFrame(frames::kSceneInMemory, frame)) {
            ::_exit(3);
        }
        return;
    }
    std::string body(frames::kHeaderSize, '\0');
    velk::platform::fbx::ModelWire::EncodeScene(scene, body);
    if (!WriteFrame(frames::kScene, body)) {
        ::_exit(3);
    }
    // The scene's tree is freed here, while the program decodes the reply.
}

} // namespace

int main(int argc, char**)
{
    std::set_new_handler(OutOfMemory);
    if (argc != 1) {
        WriteText(frames::kError, "the model reader takes its files on its input");
        return 2;
    }
    for (;;) {
        Request request;
        const Next next = ReadRequest(request);
        if (next == Next::End) {
            return 0;
        }
        if (next == Next::Invalid) {
            WriteText(frames::kError, "the model reader's request was not understood");
            return 2;
        }
        Answer(request);
    }
}
