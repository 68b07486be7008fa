#pragma once

#include <linux/filter.h>

#include <string>
#include <vector>

namespace velk::platform::fbx {

// What a model reader may do, as system-call filters (seccomp): it reads, and writes only on the descriptors it
// was given (its reply), whatever a file makes the third-party reader inside it attempt.
//
// Two filters, each kept for good once installed and passed on to anything the process starts:
// - Files, installed by the program between fork and exec, so that no reader runs without it: no file or folder
//   is created, opened for writing, removed, renamed, truncated, linked or changed in its mode, owner, times or
//   attributes; no socket is made or connected (no network); the process stays in the group the program made
//   for it, which the program ends as a whole.
// - Programs, installed by the reader itself before it reads anything (the program cannot: it must still start
//   the reader): no new program, and no new process but threads.
// A denied call fails with EACCES or EPERM (ENOSYS for the calls whose arguments cannot be inspected, so that
// the C library falls back to one that can), as the system would refuse it; nothing is killed for trying.
class ReaderConfinement {
public:
    enum class Filter { Files, Programs };
    using Program = std::vector<sock_filter>;

    // The filter as a program of the kernel's; false with the reason when it could not be made.
    static bool Build(Filter filter, Program& program, std::string& error);
    // Installs a built program in the calling process for good: only system calls, so that it may run between
    // vfork and exec. False when the kernel refused it.
    static bool Install(const Program& program);
    // Installs the Programs filter in the calling process (through libseccomp, writing nothing): what the reader
    // does first.
    static bool ConfineReader(std::string& error);
};

} // namespace velk::platform::fbx
