#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

// The user's import reads a model file in a process of its own, which a crash, an abort or a runaway allocation
// inside the third-party reader ends without harm to the program: the import is refused. A fuzz target reads the
// file in its own process instead, so that the sanitizers and the fuzzer's coverage see our code; but then every
// such stop inside the third-party reader would end the run as though it were ours. The probe first reads the
// file in a copy of the target, and tells which of the two it was.
namespace velk::fuzz {

struct ProbeResult {
    // The copy stopped inside the third-party reader, or passed the reader's budget: the user's import refuses
    // the file for that `reason`, and the target must not read it itself.
    bool contained = false;
    std::string reason;
};

// Starts the probe's server: a copy of this process made now, while it is small and has a single thread, which
// forks a copy of itself for each file and runs `read` on the file there. The target itself is never forked, so
// that it pays no copy of its memory per input. Call once, first thing in LLVMFuzzerInitialize; false when it
// could not start.
bool StartProbeServer(void (*read)(const std::string& path));

// Reads `path` in a copy of the server with `memoryBytes` of resident memory and `seconds` of wall-clock time. A
// stop by a signal whose innermost frame outside the C and C++ runtimes lies in one of the third-party reader's
// libraries (Assimp and what it loads), a sanitizer report raised there, or a passed budget, is contained.
// Anything else (the read finished, or stopped in our own code) is left for the target to meet in its own
// process, where the fuzzer reports it with the input.
ProbeResult Probe(const std::string& path, std::uint64_t memoryBytes, double seconds);

// The resident memory of process `pid`, as the probe watches it.
std::uint64_t ResidentBytes(pid_t pid);

} // namespace velk::fuzz
