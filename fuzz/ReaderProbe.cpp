#include "ReaderProbe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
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

std::uint64_t ResidentBytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void RunCopy(const std::function<void()>& read)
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
    read();
    // No exit handler of the target's may run here: they would remove its private folder under it.
    ::_exit(0);
}

} // namespace

ProbeResult ProbeInChild(const std::function<void()>& read, std::uint64_t memoryBytes, double seconds)
{
    // The unwinder loads its library at its first use, which a signal handler must not do.
    static const bool unwinderLoaded = [] {
        void* frame[1];
        return ::backtrace(frame, 1) >= 0;
    }();
    (void)unwinderLoaded;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        return {};
    }
    if (pid == 0) {
        RunCopy(read);
    }
    ProbeResult result;
    const auto start = std::chrono::steady_clock::now();
    auto pause = std::chrono::microseconds(200);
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

} // namespace velk::fuzz
