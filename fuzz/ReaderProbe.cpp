#include "ReaderProbe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Set by the sanitizers' runtime when it is linked in: the one callback their report calls before the process
// ends, which the fuzzer otherwise holds to write the input out as a finding.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

extern "C" {
bool velk_fuzz_probe_stopped_in_third_party();
[[noreturn]] void velk_fuzz_probe_on_signal(int signal);
[[noreturn]] void velk_fuzz_probe_on_report();
}

namespace velk::fuzz {

namespace {

// The copy's exit statuses besides the read's own: a contained stop by signal N is kStoppedThere + N.
constexpr int kStoppedThere = 64;
constexpr int kReportedThere = 120;
constexpr int kStoppedInOurs = 121;

bool BaseNameBegins(const char* path, const char* prefix)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool Begins(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The C and C++ runtimes and the sanitizers' are called by both sides: a frame there says nothing of who failed.
bool RuntimeFrame(const Dl_info& info, bool inExecutable)
{
    for (const char* runtime : { "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux", "linux-vdso",
             "libasan.so", "libubsan.so", "liblsan.so" }) {
        if (BaseNameBegins(info.dli_fname, runtime)) {
            return true;
        }
    }
    if (!inExecutable || info.dli_sname == nullptr) {
        return false;
    }
    // clang links the sanitizers' runtime into the executable; its interceptors stand in for the C library's
    // functions under their names. Our own code there is C++, so every name that is not mangled is runtime, but
    // the fuzzer's entry points. The probe's own handlers are named for it.
    const char* name = info.dli_sname;
    if (Begins(name, "velk_fuzz_probe_")) {
        return true;
    }
    if (!Begins(name, "_Z")) {
        return !Begins(name, "LLVMFuzzer") && std::strcmp(name, "main") != 0;
    }
    for (const char* runtime :
        { "_ZN6__asan", "_ZN11__sanitizer", "_ZN7__ubsan", "_ZN6__lsan", "_ZN14__interception", "_ZN8__ubsan" }) {
        if (Begins(name, runtime)) {
            return true;
        }
    }
    return false;
}

// The third-party reader and the libraries it loads itself.
bool ThirdPartyFrame(const Dl_info& info)
{
    for (const char* library : { "libassimp.so", "libdraco.so", "libminizip.so", "libz.so" }) {
        if (BaseNameBegins(info.dli_fname, library)) {
            return true;
        }
    }
    return false;
}

} // namespace

} // namespace velk::fuzz

extern "C" {

// Whether the innermost frame of this stack that is not the runtimes' lies in the third-party reader. It and the
// handlers below are named so that the walk passes over their own frames (the fuzz targets export their symbols).
[[gnu::noinline]] bool velk_fuzz_probe_stopped_in_third_party()
{
    using namespace velk::fuzz;
    void* frames[256];
    const int count = ::backtrace(frames, 256);
    Dl_info executable {};
    ::dladdr(reinterpret_cast<void*>(&velk_fuzz_probe_stopped_in_third_party), &executable);
    for (int i = 0; i < count; ++i) {
        Dl_info info {};
        // A return address points past its call: one byte back is still inside the calling function.
        void* inside = static_cast<char*>(frames[i]) - (i > 0 ? 1 : 0);
        if (::dladdr(inside, &info) == 0 || info.dli_fname == nullptr) {
            return false;
        }
        if (RuntimeFrame(info, info.dli_fbase == executable.dli_fbase)) {
            continue;
        }
        return ThirdPartyFrame(info);
    }
    return false;
}

[[noreturn]] void velk_fuzz_probe_on_signal(int signal)
{
    using namespace velk::fuzz;
    ::_exit(velk_fuzz_probe_stopped_in_third_party() ? kStoppedThere + signal : kStoppedInOurs);
}

[[noreturn]] void velk_fuzz_probe_on_report()
{
    using namespace velk::fuzz;
    ::_exit(velk_fuzz_probe_stopped_in_third_party() ? kReportedThere : kStoppedInOurs);
}

} // extern "C"

namespace velk::fuzz {

namespace {

// The server's end of the socket in the target, -1 before it started.
int gServer = -1;

bool ReadAll(int fd, void* data, std::size_t size)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool SendText(int fd, const std::string& text)
{
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    return WriteAll(fd, &length, sizeof(length)) && WriteAll(fd, text.data(), text.size());
}

bool ReceiveText(int fd, std::string& text)
{
    std::uint32_t length = 0;
    if (!ReadAll(fd, &length, sizeof(length)) || length > (1u << 20)) {
        return false;
    }
    text.resize(length);
    return ReadAll(fd, text.data(), length);
}

[[noreturn]] void RunCopy(void (*read)(const std::string&), const std::string& path)
{
    // A stack overflow in the reader is one of the stops to tell: the handler runs on a stack of its own.
    static char alternate[1 << 18];
    stack_t stack {};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof(alternate);
    ::sigaltstack(&stack, nullptr);
    struct sigaction action { };
    action.sa_handler = &velk_fuzz_probe_on_signal;
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : { SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP }) {
        ::sigaction(signal, &action, nullptr);
    }
    // The fuzzer's own alarm and its death callback would write this copy's input out as a finding.
    ::signal(SIGALRM, SIG_DFL);
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(&velk_fuzz_probe_on_report);
    }
    // The reader's complaints and the sanitizers' reports of a contained stop are not the run's; a stop in our
    // own code is met again in the target's process, which shows it.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    read(path);
    // No exit handler of the target's may run here: they would remove its private folder under it.
    ::_exit(0);
}

// One file in a copy of the server, watched for its budget.
ProbeResult RunOne(
    void (*read)(const std::string&), const std::string& path, std::uint64_t memoryBytes, double seconds, int socket)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        return {};
    }
    if (pid == 0) {
        ::close(socket);
        RunCopy(read, path);
    }
    ProbeResult result;
    const auto start = std::chrono::steady_clock::now();
    auto pause = std::chrono::microseconds(100);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool overMemory = ResidentBytes(pid) > memoryBytes;
        if (overMemory || elapsed > seconds) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            result.contained = true;
            result.reason = overMemory ? "its reader used more than " + std::to_string(memoryBytes >> 20) + " MB"
                                       : "its reader took longer than " + std::to_string(seconds) + " s";
            return result;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code > kStoppedThere && code < kStoppedThere + 32) {
            result.contained = true;
            result.reason = "its reader stopped (signal " + std::to_string(code - kStoppedThere) + ")";
        } else if (code == kReportedThere) {
            result.contained = true;
            result.reason = "its reader stopped (a memory error inside the third-party reader)";
        }
    }
    return result;
}

[[noreturn]] void Serve(void (*read)(const std::string&), int socket)
{
    // The server ends with the target, however the target ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
        std::uint64_t memoryBytes = 0;
        double seconds = 0;
        std::string path;
        if (!ReadAll(socket, &memoryBytes, sizeof(memoryBytes)) || !ReadAll(socket, &seconds, sizeof(seconds))
            || !ReceiveText(socket, path)) {
            ::_exit(0);
        }
        const ProbeResult result = RunOne(read, path, memoryBytes, seconds, socket);
        const char contained = result.contained ? 1 : 0;
        if (!WriteAll(socket, &contained, 1) || !SendText(socket, result.reason)) {
            ::_exit(0);
        }
    }
}

} // namespace

std::uint64_t ResidentBytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool StartProbeServer(void (*read)(const std::string& path))
{
    if (gServer >= 0) {
        return true;
    }
    // The unwinder loads its library at its first use, which a signal handler must not do.
    void* frame[1];
    ::backtrace(frame, 1);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (pid == 0) {
        ::close(ends[0]);
        Serve(read, ends[1]);
    }
    ::close(ends[1]);
    gServer = ends[0];
    return true;
}

ProbeResult Probe(const std::string& path, std::uint64_t memoryBytes, double seconds)
{
    ProbeResult result;
    char contained = 0;
    if (gServer < 0 || !WriteAll(gServer, &memoryBytes, sizeof(memoryBytes))
        || !WriteAll(gServer, &seconds, sizeof(seconds)) || !SendText(gServer, path) || !ReadAll(gServer, &contained, 1)
        || !ReceiveText(gServer, result.reason)) {
        // Without the probe every stop would end the run as ours: better to say so at once.
        std::fprintf(stderr, "reader probe: the probe's server is not running\n");
        std::abort();
    }
    result.contained = contained != 0;
    return result;
}

} // namespace velk::fuzz
