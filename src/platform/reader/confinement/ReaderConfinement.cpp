#include "platform/reader/confinement/ReaderConfinement.h"

#include <seccomp.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velk::platform::reader {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

struct ContextRelease {
    void operator()(void* context) const { seccomp_release(context); }
};
using Context = std::unique_ptr<void, ContextRelease>;

// When a call is allowed. Each condition reads only the call's arguments in registers, never memory the caller
// could change after the check.
enum class When {
    Always,
    Never,
    // open and openat: the flags (argument 1 of open, 2 of openat) ask for no write, creation or truncation.
    ForReading,
    // clone: the new task is a thread of the process (CLONE_THREAD), which ends with it.
    ThreadsOnly,
    // clone: the new task shares the process's memory (CLONE_VM), thread or not.
    SharingMemory,
    // clone: the new task shares the process's memory (CLONE_VM) and is no thread (no CLONE_THREAD).
    MemoryTaskNoThread,
    // kill and tgkill: the process is the caller itself. Only the reading filter can say so: the start filter is
    // made before the reader has a process.
    OwnProcess,
    // prlimit64: the caller's own limits (process 0); the reading filter reads them only (no new limit).
    OwnLimits,
    // write and writev: the reply (1) and the error output (2), the only descriptors the reader writes.
    GivenOutputs,
    // recvmsg: the requests (0), which carry the model's descriptor.
    Requests,
    // fcntl: a descriptor's own flags and copies, nothing that signals another process (F_SETOWN, F_SETSIG) or
    // locks a file for others.
    DescriptorFlags,
};

// Which filters name a call: the start filter refuses what its condition does not allow and lets everything
// else through (the reader must still be loaded); the reading filter allows what its condition allows and
// refuses everything else.
enum Stage : unsigned { kStart = 1u << 0, kReading = 1u << 1, kBoth = kStart | kReading };

// The builds a rule is made in.
enum Builds : unsigned { kPlain = 1u << 0, kAddressSanitized = 1u << 1, kThreadSanitized = 1u << 2 };
constexpr unsigned kAllBuilds = kPlain | kAddressSanitized | kThreadSanitized;
constexpr unsigned kSanitizedBuilds = kAddressSanitized | kThreadSanitized;

struct Rule {
    const char* call;
    When when;
    unsigned stages;
    // The error a refused call fails with.
    int error;
    unsigned builds;
    const char* why;
};

// Every call the reader's filters name, with the reason for each. A call not named here is refused by the
// reading filter with EPERM, and left to the reader's loader by the start filter.
constexpr Rule kRules[] = {
    // Files.
    { "read", When::Always, kReading, EPERM, kAllBuilds, "reads the model, its requests and what it opened" },
    { "pread64", When::Always, kReading, EPERM, kAllBuilds, "reads the model at an offset" },
    { "readv", When::Always, kReading, EPERM, kAllBuilds, "reads into several buffers (the C library's streams)" },
    { "lseek", When::Always, kReading, EPERM, kAllBuilds, "moves in a file it reads" },
    { "open", When::ForReading, kBoth, EACCES, kPlain | kAddressSanitized,
        "opens files only to read them; which files, Landlock says where the kernel has it" },
    { "openat", When::ForReading, kBoth, EACCES, kPlain | kAddressSanitized,
        "opens files only to read them; which files, Landlock says where the kernel has it" },
    { "open", When::ForReading, kReading, EACCES, kThreadSanitized,
        "ThreadSanitizer's runtime writes a file as the process starts; the reader itself opens only to read" },
    { "openat", When::ForReading, kReading, EACCES, kThreadSanitized,
        "ThreadSanitizer's runtime writes a file as the process starts; the reader itself opens only to read" },
    { "openat2", When::Never, kBoth, ENOSYS, kAllBuilds,
        "its flags lie in memory a filter cannot read; the C library falls back to openat" },
    { "close", When::Always, kReading, EPERM, kAllBuilds, "closes what it opened" },
    { "fstat", When::Always, kReading, EPERM, kAllBuilds, "looks at a file it opened" },
    { "newfstatat", When::Always, kReading, EPERM, kAllBuilds,
        "looks at a path without opening it: whether a material library or a texture is there" },
    { "statx", When::Always, kReading, EPERM, kAllBuilds, "the same, as newer libraries ask" },
    { "stat", When::Always, kReading, EPERM, kAllBuilds, "the same, as older libraries ask" },
    { "lstat", When::Always, kReading, EPERM, kAllBuilds, "the same, for a link itself" },
    { "access", When::Always, kReading, EPERM, kAllBuilds, "asks whether a file could be read" },
    { "faccessat", When::Always, kReading, EPERM, kAllBuilds, "the same, as newer libraries ask" },
    { "faccessat2", When::Always, kReading, EPERM, kAllBuilds, "the same, as newer libraries ask" },
    { "readlink", When::Never, kReading, EINVAL, kPlain,
        "tells no link's target, which may name what lies outside its view: to the C library every path is then no "
        "link (realpath makes it whole as written), and opening still follows links, where Landlock judges the file" },
    { "readlinkat", When::Never, kReading, EINVAL, kPlain, "the same, as newer libraries ask" },
    { "readlink", When::Always, kReading, EPERM, kSanitizedBuilds,
        "the sanitizers' runtimes follow their own paths by hand (/proc/self/exe)" },
    { "readlinkat", When::Always, kReading, EPERM, kSanitizedBuilds, "the same, as newer libraries ask" },
    { "getdents64", When::Always, kReading, EPERM, kAllBuilds, "lists a folder of its view" },
    { "getdents", When::Always, kReading, EPERM, kAllBuilds, "the same, as the sanitizers' runtimes ask" },
    { "getcwd", When::Always, kReading, EPERM, kAllBuilds, "makes a relative path whole" },
    { "fcntl", When::DescriptorFlags, kReading, EPERM, kAllBuilds,
        "a descriptor's own flags; F_SETOWN would have the kernel signal another process for it" },
    { "ioctl", When::Never, kBoth, EPERM, kAllBuilds,
        "controls no device or terminal: TIOCSTI types into the shell of the terminal it is given" },
    // Its own descriptors.
    { "poll", When::Always, kReading, EPERM, kAllBuilds, "waits for its next request" },
    { "ppoll", When::Always, kReading, EPERM, kAllBuilds, "the same, as newer libraries ask" },
    { "recvmsg", When::Requests, kReading, EPERM, kAllBuilds, "takes a request with the model's descriptor" },
    { "write", When::GivenOutputs, kReading, EPERM, kPlain, "writes only its reply and its error output" },
    { "writev", When::GivenOutputs, kReading, EPERM, kPlain, "the same, in pieces" },
    { "write", When::Always, kReading, EPERM, kSanitizedBuilds,
        "the sanitizers learn whether memory can be read by writing it into a pipe of their own" },
    { "writev", When::Always, kReading, EPERM, kSanitizedBuilds, "the same, in pieces" },
    { "pipe2", When::Always, kReading, EPERM, kSanitizedBuilds, "the sanitizers' pipe for testing memory" },
    { "pipe", When::Always, kReading, EPERM, kSanitizedBuilds, "the same, as older runtimes ask" },
    // Changes to files and the network, refused from the start.
    { "creat", When::Never, kBoth, EACCES, kAllBuilds, "creates no file" },
    { "unlink", When::Never, kBoth, EACCES, kAllBuilds, "removes no file" },
    { "unlinkat", When::Never, kBoth, EACCES, kAllBuilds, "removes no file" },
    { "rmdir", When::Never, kBoth, EACCES, kAllBuilds, "removes no folder" },
    { "rename", When::Never, kBoth, EACCES, kAllBuilds, "moves no file" },
    { "renameat", When::Never, kBoth, EACCES, kAllBuilds, "moves no file" },
    { "renameat2", When::Never, kBoth, EACCES, kAllBuilds, "moves no file" },
    { "truncate", When::Never, kBoth, EACCES, kAllBuilds, "cuts no file" },
    { "ftruncate", When::Never, kBoth, EACCES, kAllBuilds, "cuts no file, its reply's memory included" },
    { "fallocate", When::Never, kBoth, EACCES, kAllBuilds, "grows or punches no file" },
    { "link", When::Never, kBoth, EACCES, kAllBuilds, "links no file" },
    { "linkat", When::Never, kBoth, EACCES, kAllBuilds, "links no file" },
    { "symlink", When::Never, kBoth, EACCES, kAllBuilds, "links no file" },
    { "symlinkat", When::Never, kBoth, EACCES, kAllBuilds, "links no file" },
    { "mkdir", When::Never, kBoth, EACCES, kAllBuilds, "makes no folder" },
    { "mkdirat", When::Never, kBoth, EACCES, kAllBuilds, "makes no folder" },
    { "mknod", When::Never, kBoth, EACCES, kAllBuilds, "makes no device or pipe" },
    { "mknodat", When::Never, kBoth, EACCES, kAllBuilds, "makes no device or pipe" },
    { "chmod", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's mode" },
    { "fchmod", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's mode" },
    { "fchmodat", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's mode" },
    { "chown", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's owner" },
    { "fchown", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's owner" },
    { "lchown", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's owner" },
    { "fchownat", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's owner" },
    { "utime", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's times" },
    { "utimes", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's times" },
    { "utimensat", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's times" },
    { "futimesat", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's times" },
    { "setxattr", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's attributes" },
    { "lsetxattr", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's attributes" },
    { "fsetxattr", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's attributes" },
    { "removexattr", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's attributes" },
    { "lremovexattr", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's attributes" },
    { "fremovexattr", When::Never, kBoth, EACCES, kAllBuilds, "changes no file's attributes" },
    { "socket", When::Never, kBoth, EACCES, kAllBuilds, "reaches no network and no local socket" },
    { "socketpair", When::Never, kBoth, EACCES, kAllBuilds, "reaches no network and no local socket" },
    { "connect", When::Never, kBoth, EACCES, kAllBuilds, "reaches no network and no local socket" },
    { "bind", When::Never, kBoth, EACCES, kAllBuilds, "reaches no network and no local socket" },
    { "listen", When::Never, kBoth, EACCES, kAllBuilds, "reaches no network and no local socket" },
    { "accept", When::Never, kBoth, EACCES, kAllBuilds, "reaches no network and no local socket" },
    { "accept4", When::Never, kBoth, EACCES, kAllBuilds, "reaches no network and no local socket" },
    { "io_uring_setup", When::Never, kBoth, EPERM, kAllBuilds, "would do all of the above out of the filters' sight" },
    // Memory.
    { "mmap", When::Always, kReading, EPERM, kAllBuilds, "its heap, and the memory it shares its reply in" },
    { "munmap", When::Always, kReading, EPERM, kAllBuilds, "gives memory back" },
    { "mremap", When::Always, kReading, EPERM, kAllBuilds, "grows a large block" },
    { "mprotect", When::Always, kReading, EPERM, kAllBuilds, "the heap's guard pages" },
    { "madvise", When::Always, kReading, EPERM, kAllBuilds, "huge pages, and a heap given back when idle" },
    { "brk", When::Always, kReading, EPERM, kAllBuilds, "its heap" },
    { "memfd_create", When::Never, kBoth, EPERM, kAllBuilds, "makes no memory file another process could be given" },
    { "shmget", When::Never, kBoth, EPERM, kAllBuilds,
        "System V memory outlives the process, the program and their namespace" },
    { "shmat", When::Never, kBoth, EPERM, kAllBuilds, "System V memory outlives the process" },
    { "shmctl", When::Never, kBoth, EPERM, kAllBuilds, "System V memory outlives the process" },
    { "shmdt", When::Never, kBoth, EPERM, kAllBuilds, "System V memory outlives the process" },
    { "semget", When::Never, kBoth, EPERM, kAllBuilds, "System V semaphores outlive the process" },
    { "semop", When::Never, kBoth, EPERM, kAllBuilds, "System V semaphores outlive the process" },
    { "semtimedop", When::Never, kBoth, EPERM, kAllBuilds, "System V semaphores outlive the process" },
    { "semctl", When::Never, kBoth, EPERM, kAllBuilds, "System V semaphores outlive the process" },
    { "msgget", When::Never, kBoth, EPERM, kAllBuilds, "System V queues outlive the process" },
    { "msgsnd", When::Never, kBoth, EPERM, kAllBuilds, "System V queues outlive the process" },
    { "msgrcv", When::Never, kBoth, EPERM, kAllBuilds, "System V queues outlive the process" },
    { "msgctl", When::Never, kBoth, EPERM, kAllBuilds, "System V queues outlive the process" },
    // Threads, time and signals.
    { "clone", When::ThreadsOnly, kStart, EPERM, kPlain,
        "threads only: a task that shares the memory but is no thread has no death signal and outlives the program" },
    { "clone", When::SharingMemory, kStart, EPERM, kSanitizedBuilds,
        "LeakSanitizer's check at exit stops the threads from a task that shares the memory; still no new process" },
    { "clone", When::Never, kReading, EPERM, kPlain,
        "reads on its one thread: every thread takes one of the process ids the user's programs share, and threads "
        "made without end would leave none for them (no limit holds for one process alone)" },
    { "clone", When::MemoryTaskNoThread, kReading, EPERM, kSanitizedBuilds,
        "LeakSanitizer's check at exit stops the threads from a task that shares the memory and is no thread; "
        "no thread either" },
    { "clone3", When::Never, kBoth, ENOSYS, kAllBuilds,
        "its flags lie in memory a filter cannot read; the C library falls back to clone" },
    { "fork", When::Never, kBoth, EPERM, kAllBuilds, "starts no process" },
    { "vfork", When::Never, kBoth, EPERM, kAllBuilds, "starts no process" },
    { "execve", When::Never, kReading, EACCES, kAllBuilds, "starts no program (the program's exec of it comes first)" },
    { "execveat", When::Never, kBoth, EACCES, kAllBuilds, "starts no program" },
    { "futex", When::Always, kReading, EPERM, kAllBuilds, "its threads' locks" },
    { "set_robust_list", When::Always, kReading, EPERM, kAllBuilds, "a new thread's locks" },
    { "rseq", When::Always, kReading, EPERM, kAllBuilds, "a new thread's registration with the C library" },
    { "set_tid_address", When::Always, kReading, EPERM, kAllBuilds, "a new thread's start" },
    { "sched_yield", When::Always, kReading, EPERM, kAllBuilds, "lets another thread run" },
    { "sched_getaffinity", When::Always, kReading, EPERM, kAllBuilds, "how many processors it may use" },
    { "nanosleep", When::Always, kReading, EPERM, kAllBuilds, "waits" },
    { "clock_nanosleep", When::Always, kReading, EPERM, kAllBuilds, "waits" },
    { "clock_gettime", When::Always, kReading, EPERM, kAllBuilds, "reads the time" },
    { "clock_getres", When::Always, kReading, EPERM, kAllBuilds, "reads the time" },
    { "gettimeofday", When::Always, kReading, EPERM, kAllBuilds, "reads the time" },
    { "time", When::Always, kReading, EPERM, kAllBuilds, "reads the time" },
    { "restart_syscall", When::Always, kReading, EPERM, kAllBuilds,
        "the kernel's own restart of a call a signal broke" },
    { "rt_sigaction", When::Always, kReading, EPERM, kAllBuilds, "its own signal handlers" },
    { "rt_sigprocmask", When::Always, kReading, EPERM, kAllBuilds, "its own signal mask" },
    { "rt_sigreturn", When::Always, kReading, EPERM, kAllBuilds, "returns from its own handler" },
    { "sigaltstack", When::Always, kReading, EPERM, kAllBuilds, "its own handler's stack" },
    { "kill", When::OwnProcess, kReading, EPERM, kAllBuilds,
        "signals only itself: kill(-1) would end every process of the user, SIGSTOP would freeze the program" },
    { "tgkill", When::OwnProcess, kReading, EPERM, kAllBuilds, "signals only its own threads (abort, raise)" },
    { "tkill", When::Never, kReading, EPERM, kAllBuilds, "names no process: tgkill does, and is enough" },
    { "rt_sigqueueinfo", When::Never, kReading, EPERM, kAllBuilds, "signals no other process" },
    { "rt_tgsigqueueinfo", When::Never, kReading, EPERM, kAllBuilds, "signals no other process" },
    { "pidfd_send_signal", When::Never, kBoth, EPERM, kAllBuilds, "signals no other process" },
    { "pidfd_open", When::Never, kBoth, EPERM, kAllBuilds, "holds no other process" },
    { "pidfd_getfd", When::Never, kBoth, EPERM, kAllBuilds,
        "takes no other process's descriptor (the program's X11 connection)" },
    { "process_vm_readv", When::Never, kBoth, EPERM, kAllBuilds, "reads no other process's memory" },
    { "process_vm_writev", When::Never, kBoth, EPERM, kAllBuilds, "writes no other process's memory" },
    { "ptrace", When::Never, kBoth, EPERM, kPlain, "traces no process" },
    { "ptrace", When::Always, kReading, EPERM, kSanitizedBuilds,
        "LeakSanitizer's task traces the reader's own threads to read their stacks (Landlock keeps it to them)" },
    { "wait4", When::Always, kReading, EPERM, kSanitizedBuilds, "LeakSanitizer waits for its own task" },
    { "prctl", When::Always, kReading, EPERM, kSanitizedBuilds,
        "LeakSanitizer's task asks for its death signal and lets itself be traced by its parent" },
    { "setsid", When::Never, kBoth, EPERM, kAllBuilds, "stays in the session and group the program ends as a whole" },
    { "setpgid", When::Never, kBoth, EPERM, kAllBuilds, "stays in the group the program ends as a whole" },
    { "unshare", When::Never, kBoth, EPERM, kAllBuilds, "takes no namespace of its own" },
    { "setns", When::Never, kBoth, EPERM, kAllBuilds, "joins no namespace" },
    { "keyctl", When::Never, kBoth, EPERM, kAllBuilds, "reads no key of the session's keyrings" },
    { "add_key", When::Never, kBoth, EPERM, kAllBuilds, "reads no key of the session's keyrings" },
    { "request_key", When::Never, kBoth, EPERM, kAllBuilds, "reads no key of the session's keyrings" },
    // Its own process.
    { "prlimit64", When::OwnLimits, kBoth, EPERM, kAllBuilds,
        "reads its own limits (the reader's memory budget); changes no other process's (nor, reading, its own)" },
    { "getrlimit", When::Always, kReading, EPERM, kAllBuilds, "reads its own limits" },
    { "getrusage", When::Always, kReading, EPERM, kAllBuilds, "reads its own processor time" },
    { "getpid", When::Always, kReading, EPERM, kAllBuilds, "its own process" },
    { "gettid", When::Always, kReading, EPERM, kAllBuilds, "its own thread" },
    { "getppid", When::Always, kReading, EPERM, kAllBuilds, "whether the program is still there" },
    { "getuid", When::Always, kReading, EPERM, kAllBuilds, "its own user" },
    { "geteuid", When::Always, kReading, EPERM, kAllBuilds, "its own user" },
    { "getgid", When::Always, kReading, EPERM, kAllBuilds, "its own group" },
    { "getegid", When::Always, kReading, EPERM, kAllBuilds, "its own group" },
    { "uname", When::Always, kReading, EPERM, kAllBuilds, "the system's name and version" },
    { "sysinfo", When::Always, kReading, EPERM, kAllBuilds, "the memory there is (the C library's sorting)" },
    { "getrandom", When::Always, kReading, EPERM, kAllBuilds, "seeds for its hash tables" },
    { "exit", When::Always, kReading, EPERM, kAllBuilds, "ends a thread" },
    { "exit_group", When::Always, kReading, EPERM, kAllBuilds, "ends" },
};

bool InThisBuild(const Rule& rule)
{
    const unsigned build = kUnderThreadSanitizer ? kThreadSanitized : (kUnderSanitizer ? kAddressSanitized : kPlain);
    return (rule.builds & build) != 0;
}

std::uint32_t Refusal(int error)
{
    return SCMP_ACT_ERRNO(static_cast<std::uint32_t>(error));
}

bool Add(void* context, std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> arguments = {})
{
    return seccomp_rule_add_array(context, action, call, static_cast<unsigned>(arguments.size()), arguments.begin())
        == 0;
}

scmp_arg_cmp Equal(unsigned argument, scmp_datum_t value)
{
    return scmp_arg_cmp { argument, SCMP_CMP_EQ, value, 0 };
}

scmp_arg_cmp Masked(unsigned argument, scmp_datum_t mask, scmp_datum_t value)
{
    return scmp_arg_cmp { argument, SCMP_CMP_MASKED_EQ, mask, value };
}

constexpr int kReadingFlags[] = { O_WRONLY, O_RDWR, O_CREAT, O_TRUNC };
constexpr int kDescriptorCommands[] = { F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD_CLOEXEC };

unsigned FlagsArgument(int call)
{
    return call == SCMP_SYS(open) ? 1 : 2;
}

// The start filter's rules for `rule`: it lets everything through but what the rule's condition refuses.
bool AddStart(void* context, const Rule& rule, int call)
{
    const std::uint32_t refuse = Refusal(rule.error);
    switch (rule.when) {
    case When::Always:
        return true;
    case When::Never:
        return Add(context, refuse, call);
    case When::ForReading:
        for (const int flag : kReadingFlags) {
            const auto bit = static_cast<scmp_datum_t>(flag);
            if (!Add(context, refuse, call, { Masked(FlagsArgument(call), bit, bit) })) {
                return false;
            }
        }
        return true;
    case When::ThreadsOnly:
        return Add(context, refuse, call, { Masked(0, CLONE_THREAD, 0) });
    case When::SharingMemory:
        return Add(context, refuse, call, { Masked(0, CLONE_VM, 0) });
    case When::OwnLimits:
        return Add(context, refuse, call, { scmp_arg_cmp { 0, SCMP_CMP_NE, 0, 0 } });
    default:
        // A condition on the reader's own process or descriptors: only the reading filter states it.
        return false;
    }
}

// The reading filter's rules for `rule`: it allows what the rule's condition allows, and refuses the rest with
// the rule's error (the filter's own refusal, EPERM, needs no rule).
bool AddReading(void* context, const Rule& rule, int call, pid_t self)
{
    const std::uint32_t allow = SCMP_ACT_ALLOW;
    const std::uint32_t refuse = Refusal(rule.error);
    switch (rule.when) {
    case When::Always:
        return Add(context, allow, call);
    case When::Never:
        return rule.error == EPERM || Add(context, refuse, call);
    case When::ForReading: {
        // Allowed with every writing flag clear; refused with the rule's error by each one set. The two never
        // match the same call, so no rule has to win over another.
        scmp_datum_t writing = 0;
        for (const int flag : kReadingFlags) {
            writing |= static_cast<scmp_datum_t>(flag);
        }
        return AddStart(context, rule, call) && Add(context, allow, call, { Masked(FlagsArgument(call), writing, 0) });
    }
    case When::ThreadsOnly:
        return Add(context, allow, call, { Masked(0, CLONE_THREAD, CLONE_THREAD) });
    case When::SharingMemory:
        return Add(context, allow, call, { Masked(0, CLONE_VM, CLONE_VM) });
    case When::MemoryTaskNoThread:
        return Add(context, allow, call, { Masked(0, CLONE_VM | CLONE_THREAD, CLONE_VM) });
    case When::OwnProcess:
        return Add(context, allow, call, { Equal(0, static_cast<scmp_datum_t>(self)) });
    case When::OwnLimits:
        return Add(context, allow, call, { Equal(0, 0), Equal(2, 0) });
    case When::GivenOutputs:
        return Add(context, allow, call, { Equal(0, STDOUT_FILENO) })
            && Add(context, allow, call, { Equal(0, STDERR_FILENO) });
    case When::Requests:
        return Add(context, allow, call, { Equal(0, STDIN_FILENO) });
    case When::DescriptorFlags:
        for (const int command : kDescriptorCommands) {
            if (!Add(context, allow, call, { Equal(1, static_cast<scmp_datum_t>(command)) })) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// The filter of `stage` in a context of libseccomp's; null when it could not be made.
Context Rules(Stage stage)
{
    Context context(seccomp_init(stage == kStart ? SCMP_ACT_ALLOW : Refusal(EPERM)));
    // A call of another architecture's table (int 0x80, x32) would pass under another number: it ends the process.
    if (context == nullptr || seccomp_attr_set(context.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0) {
        return nullptr;
    }
    // Every thread of the reader, a sanitizer's included, gets the reading filter at once.
    if (stage == kReading && seccomp_attr_set(context.get(), SCMP_FLTATR_CTL_TSYNC, 1) != 0) {
        return nullptr;
    }
    const pid_t self = ::getpid();
    for (const Rule& rule : kRules) {
        if ((rule.stages & stage) == 0 || !InThisBuild(rule)) {
            continue;
        }
        // A call this system does not know cannot be made.
        const int call = seccomp_syscall_resolve_name(rule.call);
        if (call == __NR_SCMP_ERROR) {
            continue;
        }
        if (!(stage == kStart ? AddStart(context.get(), rule, call) : AddReading(context.get(), rule, call, self))) {
            return nullptr;
        }
    }
    return context;
}

// Landlock's interface, from the kernel's headers as of its version 6; the build's headers may be older.
constexpr unsigned kLandlockCreateRulesetVersion = 1u << 0;
constexpr int kLandlockRulePathBeneath = 1;

constexpr std::uint64_t kAccessReadFile = 1ull << 2;
constexpr std::uint64_t kAccessReadDir = 1ull << 3;
// Every access to files each version governs: the rights of version 1 (bits 0 to 12), then REFER, TRUNCATE and,
// in version 5, IOCTL_DEV.
std::uint64_t HandledFileAccess(int version)
{
    std::uint64_t access = (1ull << 13) - 1;
    if (version >= 2) {
        access |= 1ull << 13;
    }
    if (version >= 3) {
        access |= 1ull << 14;
    }
    if (version >= 5) {
        access |= 1ull << 15;
    }
    return access;
}
// Version 4: binding and connecting TCP sockets.
constexpr std::uint64_t kHandledNetwork = (1ull << 0) | (1ull << 1);
// Version 6: abstract local sockets and signals of processes outside the reader's domain.
constexpr std::uint64_t kScopes = (1ull << 0) | (1ull << 1);

struct RulesetAttributes {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;
    std::uint64_t scoped;
};

struct [[gnu::packed]] PathBeneath {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
};

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_Fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_Fd >= 0) {
            ::close(m_Fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd;
};

// How a path of the view may be read.
enum class Reading {
    // A folder with everything beneath it, or a file.
    Beneath,
    // A regular file alone; anything else is left out.
    File,
    // The names in a folder and beneath it, not what its files hold.
    Names,
};

// Lets the ruleset read `path` as `how` says. A path that cannot be opened is left out: nothing is read there.
bool AllowReading(int ruleset, const std::string& path, Reading how, int version)
{
    const Descriptor opened(::open(path.c_str(), O_PATH | O_CLOEXEC));
    struct stat info { };
    if (opened.Get() < 0 || ::fstat(opened.Get(), &info) != 0 || (how == Reading::File && !S_ISREG(info.st_mode))
        || (how == Reading::Names && !S_ISDIR(info.st_mode))) {
        return true;
    }
    const std::uint64_t access = how == Reading::Names ? kAccessReadDir
        : S_ISDIR(info.st_mode)                        ? kAccessReadFile | kAccessReadDir
                                                       : kAccessReadFile;
    PathBeneath rule {};
    rule.allowedAccess = access & HandledFileAccess(version);
    rule.parentFd = opened.Get();
    return ::syscall(__NR_landlock_add_rule, ruleset, kLandlockRulePathBeneath, &rule, 0u) == 0;
}

// What the sanitizers' runtimes read once the reader runs: their suppression files, and the files the reader was
// loaded from, for the names in their reports. (LeakSanitizer also lists the reader's threads in /proc.)
std::set<std::string> SanitizerReads()
{
    std::set<std::string> paths;
    for (const char* options : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS" }) {
        const char* value = std::getenv(options);
        std::stringstream list(value != nullptr ? value : "");
        for (std::string option; std::getline(list, option, ':');) {
            if (option.rfind("suppressions=", 0) == 0) {
                paths.insert(option.substr(std::strlen("suppressions=")));
            }
        }
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos) {
            paths.insert(line.substr(slash));
        }
    }
    return paths;
}

bool TakeView(const ReaderConfinement::View& view, std::string& error)
{
    const int version = ReaderConfinement::LandlockVersion();
    if (version <= 0) {
        // Without Landlock the filters alone confine the reader (see the header's trust model).
        return true;
    }
    RulesetAttributes attributes {};
    attributes.handledAccessFs = HandledFileAccess(version);
    std::size_t size = sizeof(attributes.handledAccessFs);
    if (version >= 4) {
        attributes.handledAccessNet = kHandledNetwork;
        size = sizeof(attributes.handledAccessFs) + sizeof(attributes.handledAccessNet);
    }
    if (version >= 6) {
        attributes.scoped = kScopes;
        size = sizeof(attributes);
    }
    const Descriptor ruleset(static_cast<int>(::syscall(__NR_landlock_create_ruleset, &attributes, size, 0u)));
    bool allowed = ruleset.Get() >= 0;
    for (const std::string& folder : view.folders) {
        allowed = allowed && AllowReading(ruleset.Get(), folder, Reading::Beneath, version);
    }
    for (const std::string& file : view.files) {
        allowed = allowed && AllowReading(ruleset.Get(), file, Reading::File, version);
    }
    if (kUnderSanitizer) {
        // The names in /proc only: a rule on the reader's own entry would not last (/proc makes a new one whenever
        // its cache lets the old one go), and what other processes' entries hold stays closed.
        allowed = allowed && AllowReading(ruleset.Get(), "/proc", Reading::Names, version);
        for (const std::string& path : SanitizerReads()) {
            allowed = allowed && AllowReading(ruleset.Get(), path, Reading::File, version);
        }
    }
    if (!allowed || ::syscall(__NR_landlock_restrict_self, ruleset.Get(), 0u) != 0) {
        error = std::string("its reader could not take on its view of files (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> ReaderConfinement::View::Arguments() const
{
    std::vector<std::string> arguments;
    for (const std::string& folder : folders) {
        arguments.push_back("--folder");
        arguments.push_back(folder);
    }
    for (const std::string& file : files) {
        arguments.push_back("--file");
        arguments.push_back(file);
    }
    return arguments;
}

bool ReaderConfinement::View::FromArguments(int argc, const char* const* argv, View& view)
{
    view = View();
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc || (option != "--folder" && option != "--file")) {
            return false;
        }
        (option == "--folder" ? view.folders : view.files).push_back(argv[i + 1]);
    }
    return true;
}

bool ReaderConfinement::BuildStartFilter(Program& program, std::string& error)
{
    program.clear();
    error = "its reader's confinement could not be made";
    const Context context = Rules(kStart);
    if (context == nullptr) {
        return false;
    }
    // libseccomp writes the program to a descriptor: a memory file, read back whole.
    const int out = ::memfd_create("quenvar-reader-filter", MFD_CLOEXEC);
    bool exported = out >= 0 && seccomp_export_bpf(context.get(), out) == 0;
    const off_t size = exported ? ::lseek(out, 0, SEEK_END) : -1;
    exported = size > 0 && size % static_cast<off_t>(sizeof(sock_filter)) == 0;
    if (exported) {
        program.resize(static_cast<std::size_t>(size) / sizeof(sock_filter));
        exported = ::pread(out, program.data(), static_cast<std::size_t>(size), 0) == size;
    }
    if (out >= 0) {
        ::close(out);
    }
    if (!exported) {
        program.clear();
        return false;
    }
    error.clear();
    return true;
}

bool ReaderConfinement::Install(const Program& program)
{
    if (program.empty()) {
        return false;
    }
    sock_fprog filter {};
    filter.len = static_cast<unsigned short>(program.size());
    filter.filter = const_cast<sock_filter*>(program.data());
    // Without privileges, a filter may only be installed by a process that can gain none.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

bool ReaderConfinement::ConfineReader(const View& view, std::string& error)
{
    // Landlock and a filter both need a process that can gain no privileges; the program's start filter has set
    // that already, a reader started otherwise sets it here.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = std::string("its reader could not be confined (") + std::strerror(errno) + ")";
        return false;
    }
    if (!TakeView(view, error)) {
        return false;
    }
    // Loaded by libseccomp itself: the reader may write no file, not even the memory file the start filter's
    // export writes.
    const Context context = Rules(kReading);
    if (context == nullptr) {
        error = "its reader's confinement could not be made";
        return false;
    }
    const int loaded = seccomp_load(context.get());
    if (loaded != 0) {
        error = std::string("its reader could not be confined (") + std::strerror(-loaded) + ")";
        return false;
    }
    return true;
}

int ReaderConfinement::LandlockVersion()
{
    const long version = ::syscall(__NR_landlock_create_ruleset, nullptr, 0, kLandlockCreateRulesetVersion);
    return version > 0 ? static_cast<int>(version) : 0;
}

} // namespace velk::platform::reader
