// quenvar-model-reader: reads the FBX, COLLADA and OBJ files its input asks for, one after another, and writes what
// the program's scene builder needs on its standard output (see ReaderFrames.h). It is started by ModelReaderProcess
// with limits on its memory, CPU time and stack, and confines itself before it reads any request, to the files its
// command line names (ReaderConfinement.h): whatever a file makes the third-party reader do ends only this process
// and reaches only what it may read. Kept between files, its heap and Assimp stay warm as they would inside the
// program.

#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/ModelWire.h"
#include "platform/fbx/ReaderFrames.h"
#include "platform/fbx/SceneBounds.h"
#include "platform/fbx/confinement/ReaderConfinement.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fbx = velk::platform::fbx;
namespace frames = fbx::reader_frames;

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

// The model's descriptor, open for reading, that came with a request; closed with it.
class Model {
public:
    Model() = default;
    ~Model() { Take(-1); }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    // Keeps the first descriptor given; any further one is closed.
    void Take(int descriptor)
    {
        if (descriptor >= 0 && m_Descriptor < 0) {
            m_Descriptor = descriptor;
            return;
        }
        if (m_Descriptor >= 0 && descriptor < 0) {
            ::close(m_Descriptor);
            m_Descriptor = -1;
        }
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    int Get() const { return m_Descriptor; }

private:
    int m_Descriptor = -1;
};

// Reads exactly `size` bytes of standard input, keeping the descriptors that come with them in `model`; the count
// read, short only at the input's end.
std::size_t ReadAll(char* data, std::size_t size, Model& model)
{
    std::size_t done = 0;
    while (done < size) {
        iovec part { data + done, size - done };
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t got = ::recvmsg(STDIN_FILENO, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got > 0) {
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
                    continue;
                }
                const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int descriptor = -1;
                    std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                    model.Take(descriptor);
                }
            }
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

struct Request {
    fbx::SceneBounds bounds;
    std::string path;
    Model model;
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
    const std::size_t got = ReadAll(header, sizeof(header), request.model);
    if (got == 0) {
        return Next::End;
    }
    std::uint64_t length = 0;
    std::memcpy(&length, header + 1, sizeof(length));
    if (got != sizeof(header) || header[0] != frames::kRequest || length < frames::kRequestBounds
        || length > frames::kMaxRequest) {
        return Next::Invalid;
    }
    std::string body(length, '\0');
    if (ReadAll(body.data(), body.size(), request.model) != body.size()) {
        return Next::Invalid;
    }
    std::uint64_t* const bounds[] = { &request.bounds.maxNodes, &request.bounds.maxJoints, &request.bounds.maxDepth,
        &request.bounds.maxCorners, &request.bounds.maxSkinWeights };
    static_assert(sizeof(bounds) / sizeof(bounds[0]) * sizeof(std::uint64_t) == frames::kRequestBounds);
    for (std::size_t i = 0; i < sizeof(bounds) / sizeof(bounds[0]); ++i) {
        std::memcpy(bounds[i], body.data() + i * sizeof(std::uint64_t), sizeof(std::uint64_t));
    }
    request.path = body.substr(frames::kRequestBounds);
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

// Refuses the file, as no model (kError), as too large (kTooLarge) or as needing a file outside the reader's view
// (kOutsideView), and ends the reader: what a refused file left behind never meets the next one.
[[noreturn]] void Refuse(char tag, const std::string& reason)
{
    ::_exit(WriteText(tag, reason) ? frames::kExitRefused : frames::kExitReplyLost);
}

void Send(char tag, std::string& frame)
{
    if (!WriteFrame(tag, frame)) {
        ::_exit(frames::kExitReplyLost);
    }
}

// Where the reader's progress stands once the scene is read and its sending begins.
constexpr double kSendingPercent = 90.0;

// Reads one file and sends its scene; ends the process instead when the file is refused. A failed allocation
// never comes back as an error here: the new handler ends the process first, with the status that says so.
void Answer(const Request& request)
{
    WriteText(frames::kProgress, "Reading", 0.0);
    fbx::FbxScene scene;
    std::string error;
    fbx::FbxImporter::Failure failure = fbx::FbxImporter::Failure::None;
    // Assimp's read up to the scene's sending.
    const fbx::FbxImporter::ReadProgress progress
        = [](double share) { WriteText(frames::kProgress, "Reading", share * kSendingPercent); };
    const bool read = request.model.Get() >= 0
        ? fbx::FbxImporter::Import(request.model.Get(), request.path, scene, error, &failure, progress)
        : fbx::FbxImporter::Import(request.path, scene, error, &failure, progress);
    if (!read) {
        const char tag = failure == fbx::FbxImporter::Failure::TooLarge ? frames::kTooLarge
            : failure == fbx::FbxImporter::Failure::OutsideView         ? frames::kOutsideView
                                                                        : frames::kError;
        Refuse(tag, error);
    }
    // Every bound of the program's scene builder: a larger scene is refused here rather than sent whole.
    if (!request.bounds.Check(scene, error)) {
        Refuse(frames::kTooLarge, error);
    }
    WriteText(frames::kProgress, "Sending", kSendingPercent);
    const std::uint64_t size = fbx::ModelWire::EncodedSize(scene);
    if (size > frames::kMaxReply) {
        Refuse(frames::kTooLarge, std::string("its scene is larger than ") + frames::kMaxReplyText);
    }
    if (char* shared = SharedReply(size)) {
        fbx::ModelWire::EncodeScene(scene, shared);
        std::string frame(frames::kHeaderSize, '\0');
        frame.append(reinterpret_cast<const char*>(&size), sizeof(size));
        Send(frames::kSceneInMemory, frame);
        return;
    }
    std::string body(frames::kHeaderSize, '\0');
    fbx::ModelWire::EncodeScene(scene, body);
    Send(frames::kScene, body);
    // The scene's tree is freed here, while the program decodes the reply.
}

} // namespace

int main(int argc, char** argv)
{
    fbx::ReaderConfinement::View view;
    if (!fbx::ReaderConfinement::View::FromArguments(argc, argv, view)) {
        WriteText(frames::kError, "the model reader takes the folders it may read on its command line");
        return frames::kExitNotUnderstood;
    }
    // Before any request: whatever a file makes Assimp do, it reads only its view and starts nothing.
    std::string confinement;
    if (!fbx::ReaderConfinement::ConfineReader(view, confinement)) {
        WriteText(frames::kError, confinement);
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
            WriteText(frames::kError, "the model reader's request was not understood");
            return frames::kExitNotUnderstood;
        }
        Answer(request);
    }
}
