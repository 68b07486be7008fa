// A stand-in for quenvar-model-reader that misbehaves as the file it is given asks: the file's first word names
// the fault. The tests start it through ModelReaderProcess to see each fault refused with its reason.

#include "platform/fbx/ModelWire.h"
#include "platform/fbx/ReaderFrames.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

namespace frames = velk::platform::fbx::reader_frames;

void WriteAll(const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
        if (written <= 0) {
            std::_Exit(3);
        }
        at += static_cast<std::size_t>(written);
    }
}

std::string Frame(char tag, const std::string& body, std::uint64_t length)
{
    std::string out(1, tag);
    out.append(reinterpret_cast<const char*>(&length), sizeof(length));
    return out + body;
}

std::string Frame(char tag, const std::string& body)
{
    return Frame(tag, body, body.size());
}

std::string Progress(double percent, const std::string& step)
{
    return Frame(frames::kProgress, std::string(reinterpret_cast<const char*>(&percent), sizeof(percent)) + step);
}

std::string SmallScene()
{
    velk::platform::fbx::FbxScene scene;
    scene.format = "fake";
    scene.root = std::make_unique<velk::platform::fbx::FbxNode>();
    scene.root->name = "RootNode";
    auto child = std::make_unique<velk::platform::fbx::FbxNode>();
    child->name = "FakeJoint";
    child->hasAttribute = true;
    child->type = velk::platform::fbx::AttributeType::Skeleton;
    child->parent = scene.root.get();
    scene.root->children.push_back(std::move(child));
    return velk::platform::fbx::ModelWire::EncodeScene(scene);
}

// The descriptors open in this process, the working folder and what stands on standard input, as one text.
std::string Surroundings()
{
    std::string out = "fds:";
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) {
                out += std::string(" ") + entry->d_name;
            }
        }
        ::closedir(dir);
    }
    char cwd[4096] = {};
    char input[4096] = {};
    const ssize_t length = ::readlink("/proc/self/fd/0", input, sizeof(input) - 1);
    out += std::string("\ncwd:") + (::getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "?");
    out += std::string("\nstdin:") + (length > 0 ? input : "?");
    std::ifstream limits("/proc/self/limits");
    for (std::string line; std::getline(limits, line);) {
        out += "\n" + line;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // The file comes last, after the options the real reader takes.
    if (argc < 2) {
        return 2;
    }
    std::string word;
    std::ifstream(argv[argc - 1]) >> word;
    if (word == "scene") {
        WriteAll(Progress(0.0, "Reading") + Frame(frames::kScene, SmallScene()));
        return 0;
    }
    if (word == "refuse") {
        WriteAll(Frame(frames::kError, "the file holds no scene"));
        return 1;
    }
    if (word == "surroundings") {
        WriteAll(Frame(frames::kError, Surroundings()));
        return 1;
    }
    if (word == "killed") {
        // Half a scene, then the end a crash or the kernel's out-of-memory killer gives.
        const std::string scene = SmallScene();
        WriteAll(Progress(50.0, "Reading") + Frame(frames::kScene, scene).substr(0, 12));
        ::raise(SIGKILL);
    }
    if (word == "segv") {
        // Past any handler a sanitizer installed, which would turn the signal into an exit status.
        std::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
    }
    if (word == "garbage") {
        std::string noise;
        for (int i = 0; i < 4096; ++i) {
            noise += static_cast<char>((i * 7919) % 251);
        }
        WriteAll(noise);
        return 0;
    }
    if (word == "badscene") {
        WriteAll(Frame(frames::kScene, "QVMW\x01\0\0\0 not a scene"));
        return 0;
    }
    if (word == "oversized") {
        // A length past the largest reply, with nothing behind it.
        WriteAll(Frame(frames::kScene, std::string(), (std::uint64_t(1) << 30) + 1));
        ::pause();
    }
    if (word == "silent") {
        return 0;
    }
    if (word == "sleep") {
        WriteAll(Progress(10.0, "Reading"));
        for (;;) {
            ::pause();
        }
    }
    if (word == "linger") {
        // The whole reply, then no end.
        WriteAll(Frame(frames::kScene, SmallScene()));
        ::close(STDOUT_FILENO);
        for (;;) {
            ::pause();
        }
    }
    if (word == "spin") {
        volatile std::uint64_t counter = 0;
        for (;;) {
            counter = counter + 1;
        }
    }
    if (word == "allocate") {
        // As the real reader does, a failed allocation ends the process with the status that says so. Without a
        // limit it stops at 2 GB, so that a missing limit fails the test without taking the machine's memory.
        std::set_new_handler([] { std::_Exit(frames::kExitOutOfMemory); });
        std::vector<char*> blocks;
        for (int i = 0; i < 32; ++i) {
            char* block = new char[64 << 20];
            std::memset(block, 1, 64 << 20);
            blocks.push_back(block);
        }
        return 0;
    }
    if (word == "write") {
        // A reader may write no file anywhere, its own folder included.
        std::ofstream out("written.txt");
        out << "a reader wrote this" << std::endl;
        WriteAll(Frame(frames::kScene, SmallScene()));
        return 0;
    }
    return 4;
}
