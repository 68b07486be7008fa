#include "platform/fbx/confinement/ReaderConfinement.h"

#include <seccomp.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace velk::platform::fbx {

namespace {

struct ContextRelease {
    void operator()(void* context) const { seccomp_release(context); }
};
using Context = std::unique_ptr<void, ContextRelease>;

struct Rule {
    const char* call;
    int error;
};

// Calls that change the file system, and those that reach the network: refused outright.
constexpr Rule kFileAndNetworkRules[] = {
    { "creat", EACCES },
    { "unlink", EACCES },
    { "unlinkat", EACCES },
    { "rmdir", EACCES },
    { "rename", EACCES },
    { "renameat", EACCES },
    { "renameat2", EACCES },
    { "truncate", EACCES },
    { "ftruncate", EACCES },
    { "fallocate", EACCES },
    { "link", EACCES },
    { "linkat", EACCES },
    { "symlink", EACCES },
    { "symlinkat", EACCES },
    { "mkdir", EACCES },
    { "mkdirat", EACCES },
    { "mknod", EACCES },
    { "mknodat", EACCES },
    { "chmod", EACCES },
    { "fchmod", EACCES },
    { "fchmodat", EACCES },
    { "chown", EACCES },
    { "fchown", EACCES },
    { "lchown", EACCES },
    { "fchownat", EACCES },
    { "utime", EACCES },
    { "utimes", EACCES },
    { "utimensat", EACCES },
    { "futimesat", EACCES },
    { "setxattr", EACCES },
    { "lsetxattr", EACCES },
    { "fsetxattr", EACCES },
    { "removexattr", EACCES },
    { "lremovexattr", EACCES },
    { "fremovexattr", EACCES },
    { "socket", EACCES },
    { "socketpair", EACCES },
    { "connect", EACCES },
    { "bind", EACCES },
    { "listen", EACCES },
    { "accept", EACCES },
    { "accept4", EACCES },
    // Calls that would do the above out of the filter's sight, or leave the process group.
    { "openat2", ENOSYS },
    { "io_uring_setup", EPERM },
    { "process_vm_writev", EPERM },
    { "setsid", EPERM },
    { "setpgid", EPERM },
    { "unshare", EPERM },
    { "setns", EPERM },
};

constexpr Rule kProgramRules[] = {
    { "execve", EACCES },
    { "execveat", EACCES },
    { "fork", EPERM },
    { "vfork", EPERM },
    { "clone3", ENOSYS },
#ifndef VELK_READER_CONFINEMENT_ALLOWS_TRACING
    { "ptrace", EPERM },
#endif
};

bool Add(void* context, int error, int call, std::initializer_list<scmp_arg_cmp> arguments = {})
{
    return seccomp_rule_add_array(context, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(error)), call,
               static_cast<unsigned>(arguments.size()), arguments.begin())
        == 0;
}

// Each rule of `rules` whose call this system knows.
bool AddAll(void* context, const Rule* rules, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const int call = seccomp_syscall_resolve_name(rules[i].call);
        if (call != __NR_SCMP_ERROR && !Add(context, rules[i].error, call)) {
            return false;
        }
    }
    return true;
}

bool AddFileRules(void* context)
{
    if (!AddAll(context, kFileAndNetworkRules, sizeof(kFileAndNetworkRules) / sizeof(kFileAndNetworkRules[0]))) {
        return false;
    }
#ifndef VELK_READER_CONFINEMENT_ALLOWS_WRITES
    // A file is opened for reading only: each flag that would write, create or truncate refuses the open.
    const struct {
        int call;
        unsigned flagsArgument;
    } opens[] = { { SCMP_SYS(open), 1 }, { SCMP_SYS(openat), 2 } };
    for (const auto& open : opens) {
        for (const unsigned flag : { O_WRONLY, O_RDWR, O_CREAT, O_TRUNC }) {
            if (!Add(context, EACCES, open.call,
                    { scmp_arg_cmp { open.flagsArgument, SCMP_CMP_MASKED_EQ, flag, flag } })) {
                return false;
            }
        }
    }
#endif
    return true;
}

bool AddProgramRules(void* context)
{
    // Threads share the process and end with it; so does a task sharing its memory (which can start no program).
    const scmp_datum_t shared = CLONE_THREAD | CLONE_VM;
    return AddAll(context, kProgramRules, sizeof(kProgramRules) / sizeof(kProgramRules[0]))
        && Add(context, EPERM, SCMP_SYS(clone), { scmp_arg_cmp { 0, SCMP_CMP_MASKED_EQ, shared, 0 } });
}

// The filter's rules, in a context of libseccomp's; null when they could not be made.
Context Rules(ReaderConfinement::Filter filter)
{
    Context context(seccomp_init(SCMP_ACT_ALLOW));
    if (context == nullptr || seccomp_attr_set(context.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0
        || !(filter == ReaderConfinement::Filter::Files ? AddFileRules(context.get())
                                                        : AddProgramRules(context.get()))) {
        return nullptr;
    }
    return context;
}

} // namespace

bool ReaderConfinement::Build(Filter filter, Program& program, std::string& error)
{
    program.clear();
    error = "its reader's confinement could not be made";
    const Context context = Rules(filter);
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

bool ReaderConfinement::ConfineReader(std::string& error)
{
    // Loaded by libseccomp itself: the reader may write no file, not even the memory file Build writes.
    const Context context = Rules(Filter::Programs);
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

} // namespace velk::platform::fbx
