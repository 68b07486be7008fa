#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velk::test {

// Sends the standard output (the developer trace, the undo trace) to /dev/null while it lives, so that a
// benchmark does not measure the terminal.
class SilencedStdout {
public:
    SilencedStdout()
        : m_Saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        ::dup2(m_Saved, STDOUT_FILENO);
        ::close(m_Saved);
    }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int m_Saved;
};

} // namespace velk::test
