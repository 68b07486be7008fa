// quenvar-model-reader [--max-nodes=N] <file>: reads one FBX, COLLADA or OBJ file and writes what the program's scene
// builder needs on its standard output (see ReaderFrames.h). It is started by ModelReaderProcess with limits on its
// memory, CPU time and stack: whatever the file makes the third-party reader do ends only this process.

#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/ModelWire.h"
#include "platform/fbx/ReaderFrames.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

namespace {

namespace frames = velk::platform::fbx::reader_frames;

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

// No unwinding and no further allocation once the address space is spent: the exit status says why.
void OutOfMemory()
{
    ::_exit(frames::kExitOutOfMemory);
}

} // namespace

int main(int argc, char** argv)
{
    std::set_new_handler(OutOfMemory);
    // The program's own bound on the nodes it builds: a larger scene is refused here rather than sent whole.
    std::uint64_t maxNodes = 0;
    const std::string maxNodesOption = "--max-nodes=";
    if (argc == 3 && std::strncmp(argv[1], maxNodesOption.c_str(), maxNodesOption.size()) == 0) {
        maxNodes = std::strtoull(argv[1] + maxNodesOption.size(), nullptr, 10);
        --argc;
        ++argv;
    }
    if (argc != 2) {
        WriteText(frames::kError, "the model reader takes one file");
        return 2;
    }
    const std::string path = argv[1];
    WriteText(frames::kProgress, "Reading", 0.0);
    velk::platform::fbx::FbxScene scene;
    std::string error;
    if (!velk::platform::fbx::FbxImporter::Import(path, scene, error)) {
        // Assimp turns a failed allocation into an exception of its own kind or into std::bad_alloc's text.
        if (error == std::bad_alloc().what()) {
            OutOfMemory();
        }
        return WriteText(frames::kError, error) ? 1 : 3;
    }
    if (maxNodes != 0 && velk::platform::fbx::ModelWire::HasMoreNodesThan(scene, maxNodes)) {
        return WriteText(frames::kError, velk::platform::fbx::ModelWire::TooManyNodes(maxNodes)) ? 1 : 3;
    }
    WriteText(frames::kProgress, "Sending", 90.0);
    std::string body(frames::kHeaderSize, '\0');
    velk::platform::fbx::ModelWire::EncodeScene(scene, body);
    if (body.size() - frames::kHeaderSize > velk::platform::fbx::ModelWire::kMaxSize) {
        return WriteText(frames::kError, "its scene is larger than 1 GiB") ? 1 : 3;
    }
    // The scene's tree is left to the process's end: freeing it node by node would only delay the reply's end.
    const bool sent = WriteFrame(frames::kScene, body);
    std::fflush(nullptr);
    ::_exit(sent ? 0 : 3);
}
