#include "platform/reader/ReaderChild.h"

#include "common/TemporaryFolder.h"
#include "platform/reader/confinement/ReaderConfinement.h"
#include "platform/reader/wire/ReaderFrames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::platform::reader {

namespace {

constexpr std::uint64_t kStackBytes = 8 * 1024 * 1024;
// A fresh process pays a page fault for every 4 KiB it touches, and the reader touches a few times the file's
// size: on a virtual machine that cost the reader four fifths of its time. Transparent huge pages for malloc's
// heap, grown 64 MB at a time, take most of it away. Between files the heap keeps what it freed (no trimming, no
// block mapped apart), so that the next file reads in pages already in place; the reader gives them back itself
// once it has been idle for a while.
constexpr const char* kReaderTunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864"
                                        ":glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432";

// The environment a reader gets of the program's: what the libraries it runs read of it (the sanitizers' options
// in such builds, where the loader finds libraries), nothing of the user's session (display, authority, home).
constexpr std::string_view kReaderEnvironment[]
    = { "LD_LIBRARY_PATH=", "ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS=", "TSAN_OPTIONS=" };

// Private folders are named after the program's process, so that one left by a program that was killed can be
// told from one in use.
constexpr const char* kFolderPrefix = "quenvar-reader.";

// The start filter, made once: a reader gets it between vfork and exec, where nothing can be made.
const ReaderConfinement::Program* StartFilter(std::string& why)
{
    static std::once_flag once;
    static ReaderConfinement::Program program;
    static std::string failure;
    std::call_once(once, [] { ReaderConfinement::BuildStartFilter(program, failure); });
    if (program.empty()) {
        why = failure;
        return nullptr;
    }
    return &program;
}

// Removes the private folders in `folder` that programs of this user left when they were killed: those whose
// program is gone. A folder of a running program, or of no program this can tell, stays.
void RemoveLeftFolders(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> left;
    const std::size_t prefix = std::strlen(kFolderPrefix);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix, kFolderPrefix) != 0) {
            continue;
        }
        char* end = nullptr;
        const long owner = std::strtol(name.c_str() + prefix, &end, 10);
        struct stat info { };
        const std::string path = folder + "/" + name;
        if (owner <= 0 || end == nullptr || *end != '.' || ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
            left.push_back(path);
        }
    }
    ::closedir(dir);
    for (const std::string& path : left) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
}

// What the child needs after vfork, all made before it: between vfork and exec the child may only make system
// calls on memory the parent prepared.
struct ChildSetup {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* folder = nullptr;
    int input = -1;
    int output = -1;
    int replyMemory = -1;
    int errors = -1;
    // The files of its view, which it gets from kFirstViewFile on.
    const int* viewFiles = nullptr;
    int viewFileCount = 0;
    rlimit memory {};
    bool limitMemory = false;
    rlimit cpu {};
    rlimit stack {};
    rlimit zero {};
    const ReaderConfinement::Program* filter = nullptr;
};

[[noreturn]] void RunChild(const ChildSetup& setup)
{
    // The child dies with its parent, even one killed outright. It leads a session and a process group of its
    // own, which its filter keeps whatever it starts in, so that ending the group ends all of it; a session of
    // its own has no terminal, which it could otherwise open (/dev/tty) and type into.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::setsid() < 0) {
        ::_exit(frames::kExitCouldNotStart);
    }
    if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0
        || ::dup2(setup.errors, STDERR_FILENO) < 0) {
        ::_exit(frames::kExitCouldNotStart);
    }
    // dup2 onto itself would keep the descriptor's close-on-exec. The view's files were copied above the numbers
    // they take here (Start), so that none is overwritten before it is moved.
    const int memory = frames::kReplyMemory;
    if (setup.replyMemory == memory ? ::fcntl(memory, F_SETFD, 0) != 0 : ::dup2(setup.replyMemory, memory) < 0) {
        ::_exit(frames::kExitCouldNotStart);
    }
    for (int i = 0; i < setup.viewFileCount; ++i) {
        if (::dup2(setup.viewFiles[i], frames::kFirstViewFile + i) < 0) {
            ::_exit(frames::kExitCouldNotStart);
        }
    }
    // Nothing of the program's but what it was given: no file, socket or device stays open in the reader.
    const unsigned last = static_cast<unsigned>(frames::kFirstViewFile + setup.viewFileCount - 1);
    if (::syscall(SYS_close_range, last + 1U, ~0U, 0U) != 0) {
        for (int fd = static_cast<int>(last) + 1; fd < 4096; ++fd) {
            ::close(fd);
        }
    }
    if (::chdir(setup.folder) != 0) {
        ::_exit(frames::kExitCouldNotStart);
    }
    if (setup.limitMemory) {
        ::setrlimit(RLIMIT_AS, &setup.memory);
    }
    ::setrlimit(RLIMIT_CPU, &setup.cpu);
    ::setrlimit(RLIMIT_STACK, &setup.stack);
    ::setrlimit(RLIMIT_CORE, &setup.zero);
#ifndef VELK_READER_NO_FILE_SIZE_LIMIT
    ::setrlimit(RLIMIT_FSIZE, &setup.zero);
#endif
    // A signal the program ignores would stay ignored in the reader: the defaults come back.
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    for (int signal : { SIGPIPE, SIGXCPU, SIGSEGV, SIGABRT, SIGBUS, SIGTERM, SIGINT }) {
        ::sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Last: from here on the process can change no file and reach no network.
    if (!ReaderConfinement::Install(*setup.filter)) {
        ::_exit(frames::kExitCouldNotStart);
    }
    ::execve(setup.program, setup.argv, setup.envp);
    ::_exit(frames::kExitCouldNotStart);
}

// vfork in a frame of its own, which holds nothing the child could clobber for the parent.
[[gnu::noinline]] pid_t Spawn(const ChildSetup& setup)
{
    const pid_t pid = ::vfork();
    if (pid == 0) {
        RunChild(setup);
    }
    return pid;
}

// Whether the process `pid` holds no task but its own: a reader that made a thread (before its filter was in place,
// or in a build whose filter lets one through) could keep it working or waiting for the next file. False too where
// its tasks cannot be counted.
bool OnlyTask(pid_t pid)
{
    DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (tasks == nullptr) {
        return false;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(tasks);
    return count == 1;
}

std::string Failed(const char* what)
{
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

// A copy of `descriptor` numbered above every descriptor a reader gets, closed on exec: between vfork and exec the
// child moves each copy into place without overwriting another it has yet to move.
int AboveTheReadersOwn(int descriptor, int viewFiles)
{
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, frames::kFirstViewFile + viewFiles);
}

void CloseDescriptor(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

std::unique_ptr<ReaderChild> ReaderChild::Start(const std::string& program, const ReaderView& view,
    std::uint64_t memoryBytes, std::uint64_t replyBytes, std::uint64_t cpuSeconds, std::string& why)
{
    std::unique_ptr<ReaderChild> child(new ReaderChild());
    child->m_Program = program;
    child->m_View = view;
    child->m_Memory = memoryBytes;
    child->m_ReplyBytes = replyBytes;
    const ReaderConfinement::Program* filter = StartFilter(why);
    if (filter == nullptr) {
        return nullptr;
    }
    if (memoryBytes > 0 && replyBytes >= memoryBytes) {
        why = "its memory limit leaves it no room beside its reply";
        return nullptr;
    }
    const std::string temporary = common::TemporaryFolder();
    RemoveLeftFolders(temporary);
    std::string pattern = temporary + "/" + kFolderPrefix + std::to_string(::getpid()) + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        why = Failed("no private folder for its reader");
        return nullptr;
    }
    child->m_Folder = pattern;
    // The ends and copies the reader is given, closed here once it has them (or could not start).
    std::vector<int> given;
    struct CloseGiven {
        std::vector<int>& descriptors;
        ~CloseGiven()
        {
            for (int& fd : descriptors) {
                CloseDescriptor(fd);
            }
        }
    } closeGiven { given };
    int replies[2];
    if (::pipe2(replies, O_CLOEXEC) != 0) {
        why = Failed("no pipe for its reader");
        return nullptr;
    }
    child->m_Output = replies[0];
    given.push_back(replies[1]);
    // A larger pipe takes the scene in fewer turns between the two processes.
    ::fcntl(child->m_Output, F_SETPIPE_SZ, 1024 * 1024);
    // Requests go on a socket, whose sends can fail on a reader that has gone without raising SIGPIPE here.
    int requests[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0) {
        why = Failed("no pipe for its reader");
        return nullptr;
    }
    child->m_Input = requests[0];
    given.push_back(requests[1]);
    // The memory the reader puts its reply in: as large as the largest reply it may put there, taking pages only
    // where written, and sealed at that size, so that the reader can neither cut it short under the program nor grow
    // it past what its memory limit counts.
    child->m_ReplyMemory = ::memfd_create("quenvar-reader-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (child->m_ReplyMemory < 0 || ::ftruncate(child->m_ReplyMemory, static_cast<off_t>(replyBytes)) != 0
        || ::fcntl(child->m_ReplyMemory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        why = Failed("no memory for its reader's reply");
        return nullptr;
    }
    // Its error output is a pipe the program reads, never the program's own: a terminal there could be typed into
    // (TIOCSTI), and a file would end the reader at its first message under its limit on file size.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        why = Failed("no pipe for its reader");
        return nullptr;
    }
    child->m_Errors = errorPipe[0];
    ::fcntl(child->m_Errors, F_SETFL, O_NONBLOCK);
    given.push_back(errorPipe[1]);
    const int viewFileCount = static_cast<int>(view.files.size());
    std::vector<int> viewFiles;
    for (const std::shared_ptr<const OpenedFile>& file : view.files) {
        const int copy = AboveTheReadersOwn(file->Descriptor(), viewFileCount);
        if (copy < 0) {
            why = Failed("no descriptor for its reader");
            return nullptr;
        }
        viewFiles.push_back(copy);
        given.push_back(copy);
    }
    std::string programCopy = program;
    std::vector<std::string> viewArguments = view.Confinement().Arguments();
    std::vector<char*> argv { programCopy.data() };
    for (std::string& argument : viewArguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        for (const std::string_view kept : kReaderEnvironment) {
            if (std::string_view(*variable).substr(0, kept.size()) == kept) {
                envp.push_back(*variable);
            }
        }
    }
    std::string tunables = kReaderTunables;
    envp.push_back(tunables.data());
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime makes a file in the temporary folder as the reader starts, and its filter lets it
    // remove none: the private folder takes it, and goes with it.
    std::string temporaryFolder = "TMPDIR=" + child->m_Folder;
    envp.push_back(temporaryFolder.data());
#endif
    envp.push_back(nullptr);
    child->m_CpuSoft = cpuSeconds;
    // The soft limit sends SIGXCPU; the hard one ends a reader that caught it, and caps the reader's whole life.
    child->m_CpuHard = std::max(kLifetimeCpuSeconds, cpuSeconds + 1);
    ChildSetup setup;
    setup.program = program.c_str();
    setup.argv = argv.data();
    setup.envp = envp.data();
    setup.folder = child->m_Folder.c_str();
    setup.input = requests[1];
    setup.output = replies[1];
    setup.replyMemory = child->m_ReplyMemory;
    setup.errors = errorPipe[1];
    setup.viewFiles = viewFiles.data();
    setup.viewFileCount = viewFileCount;
    // Its own address space is what its reply memory leaves of its limit: filled, that memory counts as much.
    setup.limitMemory = memoryBytes > 0;
    setup.memory.rlim_cur = setup.memory.rlim_max = memoryBytes - std::min(memoryBytes, replyBytes);
    setup.cpu.rlim_cur = child->m_CpuSoft;
    setup.cpu.rlim_max = child->m_CpuHard;
    setup.stack.rlim_cur = setup.stack.rlim_max = kStackBytes;
    setup.filter = filter;
    child->m_Pid = Spawn(setup);
    if (child->m_Pid < 0) {
        why = Failed("its reader could not start");
        child->m_Reaped = true;
        return nullptr;
    }
    return child;
}

ReaderChild::~ReaderChild()
{
    CloseInput();
    CloseOutput();
    UnmapReply();
    CloseDescriptor(m_ReplyMemory);
    if (m_Pid > 0 && !m_Reaped) {
        ::kill(-m_Pid, SIGKILL);
        ::kill(m_Pid, SIGKILL);
        while (::waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR) { }
    }
    // Its last words, a sanitizer's report at exit among them.
    ForwardErrors();
    CloseDescriptor(m_Errors);
    if (!m_Folder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
}

bool ReaderChild::Serves(const std::string& program, const ReaderView& view, std::uint64_t memoryBytes) const
{
    return m_Program == program && m_View == view && m_Memory == memoryBytes;
}

bool ReaderChild::Idle()
{
    ForwardErrors();
    if (m_Input < 0 || m_Output < 0 || Reap() || !OnlyTask(m_Pid)) {
        return false;
    }
    pollfd fd { m_Output, POLLIN, 0 };
    return ::poll(&fd, 1, 0) == 0;
}

long long ReaderChild::CpuMilliseconds() const
{
    clockid_t clock;
    timespec used {};
    if (m_Reaped || ::clock_getcpuclockid(m_Pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
        return -1;
    }
    return static_cast<long long>(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

bool ReaderChild::ArmCpu(std::uint64_t cpuSeconds)
{
    const long long used = CpuMilliseconds();
    if (used < 0) {
        return false;
    }
    // Whole seconds, rounded up: the file has at least its budget, whatever the last one left.
    const std::uint64_t spent = static_cast<std::uint64_t>((used + 999) / 1000);
    if (spent + cpuSeconds + 1 > m_CpuHard) {
        return false;
    }
    rlimit limit {};
    limit.rlim_cur = spent + cpuSeconds;
    limit.rlim_max = m_CpuHard;
    if (::prlimit(m_Pid, RLIMIT_CPU, &limit, nullptr) != 0) {
        return false;
    }
    m_CpuSoft = limit.rlim_cur;
    return true;
}

bool ReaderChild::Send(const std::string& frame, int descriptor)
{
    if (m_Input < 0) {
        return false;
    }
    bool handedOver = descriptor < 0;
    std::size_t at = 0;
    while (at < frame.size()) {
        iovec part { const_cast<char*>(frame.data()) + at, frame.size() - at };
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (!handedOver) {
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            cmsghdr* rights = CMSG_FIRSTHDR(&message);
            rights->cmsg_level = SOL_SOCKET;
            rights->cmsg_type = SCM_RIGHTS;
            rights->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(rights), &descriptor, sizeof(int));
        }
        // A reader between files waits for this and has room for it: one that does not take it is no reader.
        const ssize_t sent = ::sendmsg(m_Input, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        handedOver = true;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

void ReaderChild::ForwardErrors()
{
    if (m_Errors < 0) {
        return;
    }
    char chunk[4096];
    // A few pieces a call: a reader that writes without end must not hold the program here.
    for (int piece = 0; piece < 16; ++piece) {
        const ssize_t got = ::read(m_Errors, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) {
            // Its end, for good: a closed pipe would wake every poll at once.
            CloseDescriptor(m_Errors);
        }
        if (got <= 0) {
            return;
        }
        const std::uint64_t room = kForwardedErrorBytes - std::min(m_Forwarded, kForwardedErrorBytes);
        const std::size_t kept
            = static_cast<std::size_t>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(got)));
        std::string text;
        for (std::size_t i = 0; i < kept; ++i) {
            const unsigned char byte = static_cast<unsigned char>(chunk[i]);
            if ((byte >= 0x20 && byte < 0x7f) || byte == '\n' || byte == '\t') {
                text += static_cast<char>(byte);
            } else {
                static const char kHex[] = "0123456789abcdef";
                text += { '\\', 'x', kHex[byte >> 4], kHex[byte & 15] };
            }
        }
        if (m_Forwarded < kForwardedErrorBytes
            && m_Forwarded + static_cast<std::uint64_t>(got) >= kForwardedErrorBytes) {
            text += "\n[the reader's further error output is left out]\n";
        }
        m_Forwarded += static_cast<std::uint64_t>(got);
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t written = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                break;
            }
            at += static_cast<std::size_t>(written);
        }
    }
}

void ReaderChild::CloseInput()
{
    CloseDescriptor(m_Input);
}

void ReaderChild::CloseOutput()
{
    CloseDescriptor(m_Output);
}

void ReaderChild::Kill()
{
    if (m_Pid > 0 && !m_Reaped) {
        ::kill(-m_Pid, SIGKILL);
        ::kill(m_Pid, SIGKILL);
    }
}

bool ReaderChild::Reap()
{
    if (m_Reaped) {
        return true;
    }
    // Whatever the reader started ends with it: its group is ended while its process id, which names the group,
    // is still held by the unreaped reader and cannot name another's.
    siginfo_t ended {};
    if (::waitid(P_PID, static_cast<id_t>(m_Pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == m_Pid) {
        ::kill(-m_Pid, SIGKILL);
    }
    const pid_t done = ::wait4(m_Pid, &m_Status, WNOHANG, &m_Usage);
    if (done == m_Pid || (done < 0 && errno != EINTR)) {
        m_Reaped = true;
    }
    return m_Reaped;
}

const char* ReaderChild::MapReply(std::uint64_t size)
{
    // Past the memory's size the mapping would hold pages that fault when read.
    if (size > m_ReplyBytes || m_ReplyMemory < 0) {
        return nullptr;
    }
    // The reader's memory is mapped once for as large a reply as it gave yet; it was sealed at its size, so no
    // page of the mapping can vanish under the program's reads.
    if (size > m_MappedSize) {
        UnmapReply();
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, m_ReplyMemory, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        m_Mapped = static_cast<const char*>(mapped);
        m_MappedSize = size;
    }
    return m_Mapped;
}

const char* ReaderChild::CopyReply(std::uint64_t size)
{
    if (MapReply(size) == nullptr) {
        return nullptr;
    }
    if (size > m_ReceivedCapacity) {
        m_Received.reset(new (std::nothrow) char[size]);
        m_ReceivedCapacity = m_Received != nullptr ? size : 0;
        if (m_Received == nullptr) {
            return nullptr;
        }
    }
    // Copied whole, a reply larger than is kept would cost the program twice its size: the shared memory's pages
    // are given back as each piece of it is copied, so the copy costs at most one piece more than the reply.
    const bool giveBack = size > kKeptReplyBytes;
    for (std::uint64_t at = 0; at < size; at += kCopyPieceBytes) {
        const std::uint64_t piece = std::min(kCopyPieceBytes, size - at);
        std::memcpy(m_Received.get() + at, m_Mapped + at, piece);
        if (giveBack) {
            ::fallocate(m_ReplyMemory, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                static_cast<off_t>(piece));
        }
    }
    return m_Received.get();
}

void ReaderChild::ForgetLargeReply()
{
    if (m_ReceivedCapacity <= kKeptReplyBytes && m_MappedSize <= kKeptReplyBytes) {
        return;
    }
    m_Received.reset();
    m_ReceivedCapacity = 0;
    UnmapReply();
    ::fallocate(m_ReplyMemory, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(m_ReplyBytes));
}

void ReaderChild::UnmapReply()
{
    if (m_Mapped != nullptr) {
        ::munmap(const_cast<char*>(m_Mapped), m_MappedSize);
        m_Mapped = nullptr;
        m_MappedSize = 0;
    }
}

} // namespace velk::platform::reader
