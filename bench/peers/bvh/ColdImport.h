#pragma once

// What a child process that imports one take reports on its standard output once the take is loaded: its
// processor time since exec and its peak resident memory, on one line. Shared by the two importing programs.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace velk::bench {

inline long PeakResidentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Prints "<processor seconds> <peak KB>" and returns the exit status of a child whose import `imported`.
inline int ReportColdImport(bool imported)
{
    if (!imported)
        return 1;
    timespec cpu {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf(
        "%.9f %ld\n", static_cast<double>(cpu.tv_sec) + 1e-9 * static_cast<double>(cpu.tv_nsec), PeakResidentKB());
    std::fflush(stdout);
    return 0;
}

} // namespace velk::bench
