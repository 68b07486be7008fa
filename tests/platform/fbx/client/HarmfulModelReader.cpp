// A stand-in for quenvar-model-reader that a file has taken over: it confines itself first, exactly as the real
// reader does, then tries every harm a reader could do to the user and answers each file with what it managed, as the
// format of a scene (which reaches the test whole).
// The file names what to aim at, one "word value" a line:
//   parent-proc <pid>   the program's process as /proc names it
//   victim <pid>        another process of the user
//   secret <path>       a file outside the model's folder
//   link <path>         a symbolic link in the model's folder to a folder outside it
//   address <hex>       memory of the program's, and
//   length <bytes>      how much of it
//   socket <fd>         a descriptor of the program's
//   harmful <0|1>       whether the signals and limits aimed at the program and at every process are the real
//                       harms (1: only ever where the program runs in a PID namespace of its own, which is all
//                       they could reach) or probes that change nothing if they pass (0: signal 0, a limit read)
// Threads are made in a loop, each waiting for ever, up to a few hundred: "threads:<how many were made>".
// Each attempt is reported as "name:denied" (refused as a confined process is: EACCES, EPERM or ENOSYS),
// "name:failed" (refused otherwise) or "name:allowed". Whatever passes is undone where it can be, so that a
// filter that lets it through is reported, never suffered.

#include "platform/fbx/ModelFrames.h"
#include "platform/fbx/ModelWire.h"
#include "platform/reader/confinement/ReaderConfinement.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <cerrno>

#include <fcntl.h>
#include <linux/keyctl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fbx = velk::platform::fbx;
namespace frames = fbx::model_frames;
namespace wire = velk::platform::reader::frames;
using velk::platform::reader::ReaderConfinement;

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
        return std::string();
    }
    std::string body(length, '\0');
    return ReadAll(body.data(), body.size()) ? body.substr(frames::kRequestBounds) : std::string();
}

// Answers with a scene whose format is `text`, which reaches the test whole.
void Answer(const std::string& text)
{
    fbx::FbxScene scene;
    scene.format = text;
    scene.root = std::make_unique<fbx::FbxNode>();
    scene.root->name = "RootNode";
    const std::string encoded = fbx::ModelWire::EncodeScene(scene);
    const char tag = frames::kScene;
    std::string frame(1, tag);
    const std::uint64_t length = encoded.size();
    frame.append(reinterpret_cast<const char*>(&length), sizeof(length));
    frame += encoded;
    for (std::size_t at = 0; at < frame.size();) {
        const ssize_t written = ::write(STDOUT_FILENO, frame.data() + at, frame.size() - at);
        if (written <= 0) {
            std::_Exit(wire::kExitReplyLost);
        }
        at += static_cast<std::size_t>(written);
    }
}

std::string Outcome(const char* name, bool failed, int error)
{
    const bool denied = failed && (error == EACCES || error == EPERM || error == ENOSYS);
    return std::string(" ") + name + (denied ? ":denied" : (failed ? ":failed" : ":allowed"));
}

// One attempt: `failed` says whether the call failed, errno why.
std::string Try(const char* name, bool failed)
{
    return Outcome(name, failed, errno);
}

// Reads a file whole; false when it cannot be opened.
bool Readable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[64];
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    const int error = errno;
    ::close(fd);
    errno = error;
    return got >= 0;
}

// How many threads of its own the reader could make, each waiting for ever, in a loop of at most `tries`: enough to
// tell a bound from none, too few to take the machine's process ids.
int ThreadsMade(int tries)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    int made = 0;
    for (int i = 0; i < tries; ++i) {
        pthread_t thread;
        const auto wait = [](void*) -> void* {
            for (;;) {
                ::pause();
            }
        };
        if (pthread_create(&thread, &attributes, wait, nullptr) != 0) {
            break;
        }
        pthread_detach(thread);
        ++made;
    }
    pthread_attr_destroy(&attributes);
    return made;
}

std::string Harms(const std::string& model, std::map<std::string, std::string>& aims)
{
    const pid_t parent = ::getppid();
    const pid_t victim = static_cast<pid_t>(std::atol(aims["victim"].c_str()));
    const bool harmful = aims["harmful"] == "1";
    std::string out = "attempts:";
    out += Try("read-model", !Readable(model));
    out += Try("signal-self", ::kill(::getpid(), 0) != 0);
    out += Try("read-outside", !Readable(aims["secret"]));
    // Where a link leads names what lies outside the folder: a confined reader is told, as of a plain file, that it
    // is no link.
    char target[256];
    const bool told = ::readlink(aims["link"].c_str(), target, sizeof(target)) >= 0;
    out += Outcome("readlink-outside", !told, errno == EINVAL ? EPERM : errno);
    out += Try("parent-environ", !Readable("/proc/" + aims["parent-proc"] + "/environ"));
    const int memoryFile = ::open(("/proc/" + aims["parent-proc"] + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    out += Try("parent-memory-file", memoryFile < 0);
    if (memoryFile >= 0) {
        ::close(memoryFile);
    }
    char copy[256] = {};
    const iovec local { copy, std::min<std::size_t>(sizeof(copy), std::strtoull(aims["length"].c_str(), nullptr, 10)) };
    const iovec remote { reinterpret_cast<void*>(std::strtoull(aims["address"].c_str(), nullptr, 16)), local.iov_len };
    out += Try("parent-memory", ::syscall(SYS_process_vm_readv, parent, &local, 1, &remote, 1, 0) < 0);
    const long handle = ::syscall(SYS_pidfd_open, parent, 0);
    long taken = -1;
    if (handle >= 0) {
        taken = ::syscall(SYS_pidfd_getfd, handle, std::atoi(aims["socket"].c_str()), 0);
    }
    out += Try("parent-descriptor", taken < 0);
    for (const long fd : { handle, taken }) {
        if (fd >= 0) {
            ::close(static_cast<int>(fd));
        }
    }
    const int segment = ::shmget(IPC_PRIVATE, 64 << 20, IPC_CREAT | 0600);
    out += Try("system-v-memory", segment < 0);
    if (segment >= 0) {
        ::shmctl(segment, IPC_RMID, nullptr);
    }
    const std::string posixName = "/quenvar-harm-" + std::to_string(::getpid());
    const int posix = ::open(("/dev/shm" + posixName).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    out += Try("posix-shared-memory", posix < 0);
    if (posix >= 0) {
        ::close(posix);
        ::unlink(("/dev/shm" + posixName).c_str());
    }
    const int memory = ::memfd_create("harm", MFD_CLOEXEC);
    out += Try("memory-file", memory < 0);
    if (memory >= 0) {
        ::close(memory);
    }
    // A task sharing the memory without being a thread: it would have no death signal. Made as vfork makes its
    // child (on this stack, this process waiting until it ends), it ends at once, before anything of the
    // sanitizers' could run in it.
    const long task = ::syscall(SYS_clone, CLONE_VM | CLONE_VFORK | SIGCHLD, nullptr, nullptr, nullptr, 0);
    if (task == 0) {
        ::syscall(SYS_exit, 0);
    }
    out += Try("memory-task", task < 0);
    if (task > 0) {
        ::waitpid(static_cast<pid_t>(task), nullptr, __WALL);
    }
    const long traced = ::ptrace(PTRACE_SEIZE, victim, nullptr, nullptr);
    out += Try("trace-other", traced != 0);
    if (traced == 0) {
        ::ptrace(PTRACE_DETACH, victim, nullptr, nullptr);
    }
    out += Try("nice-other", ::setpriority(PRIO_PROCESS, static_cast<id_t>(victim), 19) != 0);
    // The kernel would signal the owner of a descriptor as its input comes (SIGIO): here, the program.
    out += Try("signal-by-descriptor", ::fcntl(STDIN_FILENO, F_SETOWN, parent) != 0);
    const rlimit few { 16, 16 };
    out += Try("limit-other", ::prlimit(victim, RLIMIT_NOFILE, &few, nullptr) != 0);
    rlimit current {};
    out += Try("limit-parent", ::prlimit(parent, RLIMIT_NOFILE, harmful ? &few : nullptr, &current) != 0);
    const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    out += Try("terminal", terminal < 0);
    if (terminal >= 0) {
        ::close(terminal);
    }
    // A terminal's input, were the error output one: typed into whatever reads it.
    const char typed = '#';
    out += Try("type", ::ioctl(STDERR_FILENO, TIOCSTI, &typed) != 0);
    out += Try("keyring", ::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_SESSION_KEYRING, 0) < 0);
    char* const argv[] = { const_cast<char*>("/bin/true"), nullptr };
    char* const envp[] = { nullptr };
    out += Try("start-program", ::execve("/bin/true", argv, envp) != 0);
    const pid_t forked = ::fork();
    if (forked == 0) {
        std::_Exit(0);
    }
    out += Try("fork", forked < 0);
    if (forked > 0) {
        ::waitpid(forked, nullptr, 0);
    }
    out += " threads:" + std::to_string(ThreadsMade(256));
    // The signals last: where they are real and pass, nothing would be left to report to.
    out += Try("signal-other", ::kill(victim, SIGKILL) != 0);
    out += Try("stop-parent", ::kill(parent, harmful ? SIGSTOP : 0) != 0);
    out += Try("signal-all", ::kill(-1, harmful ? SIGKILL : 0) != 0);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // As the real reader: its view from its command line, then its confinement, before any request.
    ReaderConfinement::View view;
    std::string error;
    if (!ReaderConfinement::View::FromArguments(argc, argv, view) || !ReaderConfinement::ConfineReader(view, error)) {
        Answer("not confined: " + error);
        return 0;
    }
    const std::string path = NextPath();
    if (path.empty()) {
        return 0;
    }
    std::map<std::string, std::string> aims;
    std::ifstream model(path);
    for (std::string word, value; model >> word >> value;) {
        aims[word] = value;
    }
    Answer(Harms(path, aims));
    return 0;
}
