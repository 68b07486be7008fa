// A stand-in for quenvar-model-reader that misbehaves as each file it is given asks: the file's first word names
// the fault. The tests start it through ModelReaderProcess to see each fault refused with its reason. What it finds
// of its surroundings it answers as the format of a scene, which reaches the test whole (a refusal's words are cut
// and cleaned before anyone sees them).

#include "platform/fbx/ModelFrames.h"
#include "platform/fbx/ModelWire.h"
#include "platform/reader/confinement/ReaderConfinement.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace frames = velk::platform::fbx::model_frames;
namespace wire = velk::platform::reader::frames;
using velk::platform::reader::ReaderConfinement;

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

bool ReadAll(char* data, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        const ssize_t got = ::read(STDIN_FILENO, data + at, size - at);
        if (got <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(got);
    }
    return true;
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
    return Frame(wire::kProgress, std::string(reinterpret_cast<const char*>(&percent), sizeof(percent)) + step);
}

// A scene of one joint; its format is `format`, by default the process that read it, so that a test sees which
// reader took which file.
std::string SmallScene(const std::string& format = std::string())
{
    velk::platform::fbx::FbxScene scene;
    scene.format = format.empty() ? "fake:" + std::to_string(::getpid()) : format;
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
    char errors[4096] = {};
    const ssize_t length = ::readlink("/proc/self/fd/0", input, sizeof(input) - 1);
    const ssize_t errorsLength = ::readlink("/proc/self/fd/2", errors, sizeof(errors) - 1);
    out += std::string("\ncwd:") + (::getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "?");
    out += std::string("\nstdin:") + (length > 0 ? input : "?");
    out += std::string("\nstderr:") + (errorsLength > 0 ? errors : "?");
    // Its controlling terminal, if it has one.
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    out += std::string("\nterminal:") + (terminal >= 0 ? "open" : std::strerror(errno));
    if (terminal >= 0) {
        ::close(terminal);
    }
    std::ifstream limits("/proc/self/limits");
    for (std::string line; std::getline(limits, line);) {
        out += "\n" + line;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Seccomp:", 0) == 0) {
            out += "\n" + line;
        }
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        out += std::string("\nenv:") + *variable;
    }
    return out;
}

// "name:denied" when the call failed as a confined process's does, "name:allowed" when it did what it asked.
std::string Attempt(const char* name, bool failed)
{
    const bool denied = failed && (errno == EACCES || errno == EPERM || errno == ENOSYS);
    return std::string(" ") + name + (denied ? ":denied" : (failed ? ":failed" : ":allowed"));
}

// What a reader taken over by its file might try, in the order a reader meets its confinement: the program's
// filter before the reader's own, then the reader's.
std::string TryToBreakOut(const std::string& victim, const ReaderConfinement::View& view)
{
    std::string out = "attempts:";
    out += Attempt("remove", ::unlink(victim.c_str()) != 0);
    out += Attempt("rename", ::rename(victim.c_str(), (victim + ".renamed").c_str()) != 0);
    out += Attempt("truncate", ::truncate(victim.c_str(), 0) != 0);
#if !defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime writes a file as the reader starts: until the reader confines itself, that build
    // lets a file be opened to be written.
    out += Attempt("open-to-write", ::open(victim.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) < 0);
    out += Attempt("create", ::open("created.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0600) < 0);
#endif
    const int inet = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in loopback {};
    loopback.sin_family = AF_INET;
    loopback.sin_port = htons(9);
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    out += Attempt(
        "connect", inet < 0 || ::connect(inet, reinterpret_cast<const sockaddr*>(&loopback), sizeof(loopback)) != 0);
    out += Attempt("local-socket", ::socket(AF_UNIX, SOCK_STREAM, 0) < 0);
    std::string error;
    if (!ReaderConfinement::ConfineReader(view, error)) {
        return out + " confine:" + error;
    }
    char* const argv[] = { const_cast<char*>("/bin/true"), nullptr };
    char* const envp[] = { nullptr };
    out += Attempt("start-program", ::execve("/bin/true", argv, envp) != 0);
    const pid_t forked = ::fork();
    if (forked == 0) {
        std::_Exit(0);
    }
    out += Attempt("fork", forked < 0);
    out += Attempt("confined-open-to-write", ::open(victim.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) < 0);
    out += Attempt("confined-create", ::open("created.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0600) < 0);
    return out;
}

// Starts a process that tries to leave the reader's process group and session, then waits for ever; says which,
// or that no process could be started.
std::string StartDetachedGrandchild()
{
    int report[2];
    if (::pipe(report) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return "grandchild:none" + Attempt("fork", true);
    }
    if (child == 0) {
        std::string tried = Attempt("setsid", ::setsid() < 0) + Attempt("setpgid", ::setpgid(0, 0) != 0);
        (void)!::write(report[1], tried.data(), tried.size());
        ::close(report[1]);
        for (;;) {
            ::pause();
        }
    }
    ::close(report[1]);
    char tried[256] = {};
    (void)!::read(report[0], tried, sizeof(tried) - 1);
    return "grandchild:" + std::to_string(child) + tried + " fork:allowed";
}

// The next request's path; empty at the input's end.
std::string NextPath()
{
    char header[wire::kHeaderSize];
    if (!ReadAll(header, sizeof(header)) || header[0] != frames::kRequest) {
        return std::string();
    }
    std::uint64_t length = 0;
    std::memcpy(&length, header + 1, sizeof(length));
    if (length < frames::kRequestBounds || length > wire::kMaxRequest) {
        std::_Exit(wire::kExitNotUnderstood);
    }
    std::string body(length, '\0');
    if (!ReadAll(body.data(), body.size())) {
        std::_Exit(wire::kExitNotUnderstood);
    }
    return body.substr(frames::kRequestBounds);
}

// Processor time this process used, in milliseconds.
std::uint64_t CpuMilliseconds()
{
    timespec used {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<std::uint64_t>(used.tv_sec) * 1000 + static_cast<std::uint64_t>(used.tv_nsec) / 1000000;
}

// Answers one file as its word asks, with the word after it as its argument; false ends the process with the
// status in `status`.
bool Answer(const std::string& word, const std::string& argument, const ReaderConfinement::View& view, int& status)
{
    if (word == "scene") {
        WriteAll(Progress(0.0, "Reading") + Frame(frames::kScene, SmallScene()));
        return true;
    }
    if (word == "thread") {
        // A thread that waits for ever beside a well-read file.
        pthread_t thread;
        const auto wait = [](void*) -> void* {
            for (;;) {
                ::pause();
            }
        };
        if (pthread_create(&thread, nullptr, wait, nullptr) != 0) {
            std::_Exit(6);
        }
        WriteAll(Frame(frames::kScene, SmallScene()));
        return true;
    }
    if (word == "shout") {
        // A terminal's controls on the error output (a window title, a cleared screen), then a scene.
        const char words[] = "\x1b]0;taken over\x07\x1b[2Jthe reader says \xc3\xa9\n";
        (void)!::write(STDERR_FILENO, words, sizeof(words) - 1);
        WriteAll(Frame(frames::kScene, SmallScene()));
        return true;
    }
    if (word == "burn") {
        // A well-read file that took a second and a half of processor time.
        const std::uint64_t until = CpuMilliseconds() + 1500;
        while (CpuMilliseconds() < until) { }
        WriteAll(Frame(frames::kScene, SmallScene()));
        return true;
    }
    if (word == "refuse") {
        WriteAll(Frame(wire::kError, "the file holds no scene"));
        status = 1;
        return false;
    }
    if (word == "surroundings") {
        WriteAll(Frame(frames::kScene, SmallScene(Surroundings())));
        return true;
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
        return true;
    }
    if (word == "overtalk") {
        // A whole scene, then more than was asked for.
        WriteAll(Frame(frames::kScene, SmallScene()) + Progress(100.0, "Done"));
        return true;
    }
    if (word == "hugememory") {
        // A scene in the shared memory, said to be larger than any reply.
        const std::uint64_t size = (std::uint64_t(1) << 30) + 1;
        WriteAll(Frame(frames::kSceneInMemory, std::string(reinterpret_cast<const char*>(&size), sizeof(size))));
        return true;
    }
    if (word == "largememory") {
        // A scene of 320 MB of control points, in the shared memory.
        velk::platform::fbx::FbxScene scene;
        scene.format = "large";
        scene.root = std::make_unique<velk::platform::fbx::FbxNode>();
        scene.root->name = "RootNode";
        scene.root->meshes.emplace_back();
        scene.root->meshes.back().controlPoints.resize(320 * 1024 * 1024 / sizeof(velk::platform::fbx::Double3));
        const std::uint64_t size = velk::platform::fbx::ModelWire::EncodedSize(scene);
        void* shared = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, wire::kReplyMemory, 0);
        if (shared == MAP_FAILED) {
            std::_Exit(5);
        }
        velk::platform::fbx::ModelWire::EncodeScene(scene, static_cast<char*>(shared));
        WriteAll(Frame(frames::kSceneInMemory, std::string(reinterpret_cast<const char*>(&size), sizeof(size))));
        return true;
    }
    if (word == "shortmemory") {
        WriteAll(Frame(frames::kSceneInMemory, "1234"));
        return true;
    }
    if (word == "badscene") {
        WriteAll(Frame(frames::kScene, "QVMW\x01\0\0\0 not a scene"));
        return true;
    }
    if (word == "oversized") {
        // A length past the largest reply, with nothing behind it.
        WriteAll(Frame(frames::kScene, std::string(), (std::uint64_t(1) << 30) + 1));
        ::pause();
    }
    if (word == "silent") {
        status = 0;
        return false;
    }
    if (word == "stop") {
        // Stopped by a signal after its first step, as a debugger or a job control stop would leave it.
        WriteAll(Progress(10.0, "Reading"));
        ::raise(SIGSTOP);
        for (;;) {
            ::pause();
        }
    }
    if (word == "sleep") {
        WriteAll(Progress(10.0, "Reading"));
        for (;;) {
            ::pause();
        }
    }
    if (word == "linger") {
        // The whole refusal, then no end.
        WriteAll(Frame(wire::kError, "the file holds no scene"));
        ::close(STDOUT_FILENO);
        for (;;) {
            ::pause();
        }
    }
    if (word == "spin") {
        // Says, as its step, its process and how many milliseconds of processor time this file has had.
        const std::uint64_t start = CpuMilliseconds();
        std::uint64_t said = start;
        for (;;) {
            const std::uint64_t now = CpuMilliseconds();
            if (now >= said + 20) {
                said = now;
                WriteAll(Progress(50.0, std::to_string(::getpid()) + ":" + std::to_string(now - start)));
            }
        }
    }
    if (word == "allocate") {
        // As the real reader does, a failed allocation ends the process with the status that says so. Without a
        // limit it stops at 2 GB, so that a missing limit fails the test without taking the machine's memory.
        std::set_new_handler([] { std::_Exit(wire::kExitOutOfMemory); });
        std::vector<char*> blocks;
        for (int i = 0; i < 32; ++i) {
            char* block = new char[64 << 20];
            std::memset(block, 1, 64 << 20);
            blocks.push_back(block);
        }
        status = 0;
        return false;
    }
    if (word == "write") {
        // A reader may write no file anywhere, its own folder included.
        std::ofstream out("written.txt");
        if (!out) {
            WriteAll(Frame(wire::kError, std::string("no file written: ") + std::strerror(errno)));
            status = wire::kExitRefused;
            return false;
        }
        out << "a reader wrote this" << std::endl;
        WriteAll(Frame(frames::kScene, SmallScene()));
        return true;
    }
    if (word == "outside") {
        // Needs the file `argument` outside its folder, as a reader whose model names a material library there
        // says; a reader given that very file (its view names the descriptor it came as) says which file it was.
        struct stat wanted { };
        const bool there = ::stat(argument.c_str(), &wanted) == 0;
        std::string given;
        for (const std::string& file : view.files) {
            struct stat info { };
            if (there && ::stat(file.c_str(), &info) == 0 && info.st_dev == wanted.st_dev
                && info.st_ino == wanted.st_ino) {
                given = argument;
            }
        }
        WriteAll(
            Frame(given.empty() ? frames::kOutsideView : wire::kError, given.empty() ? argument : "given " + given));
        status = wire::kExitRefused;
        return false;
    }
    if (word == "confined") {
        WriteAll(Frame(frames::kScene, SmallScene(TryToBreakOut(argument, view))));
        return true;
    }
    if (word == "grandchild") {
        WriteAll(Frame(frames::kScene, SmallScene(StartDetachedGrandchild())));
        return true;
    }
    status = 4;
    return false;
}

} // namespace

// Takes requests as the real reader does, one file after another until its input ends; unlike it, it confines
// itself only where a file asks it to.
int main(int argc, char** argv)
{
    ReaderConfinement::View view;
    if (!ReaderConfinement::View::FromArguments(argc, argv, view)) {
        return wire::kExitNotUnderstood;
    }
    for (;;) {
        const std::string path = NextPath();
        if (path.empty()) {
            return 0;
        }
        std::string word;
        std::string argument;
        std::ifstream(path) >> word >> argument;
        int status = 0;
        if (!Answer(word, argument, view, status)) {
            return status;
        }
    }
}
