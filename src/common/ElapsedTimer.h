#pragma once

#include <cstdint>
#include <string>

namespace velk::common {

// Scoped timer on a monotonic counter; its destructor prints "<label>: <milliseconds> ms" to the standard
// output, indented by two blanks per depth step.
class ElapsedTimer {
public:
    explicit ElapsedTimer(const std::string& label);
    virtual ~ElapsedTimer();

    ElapsedTimer(const ElapsedTimer&) = delete;
    ElapsedTimer& operator=(const ElapsedTimer&) = delete;

    // Time since the start: unit 0 nanoseconds, 1 microseconds, 2 milliseconds, anything else seconds.
    double Elapsed(int unit);
    void Stop();
    void Restart();

    // Reads the counter frequency once per process.
    static void InitFrequency();
    static std::int64_t GetFrequency();
    static std::int64_t GetCounter();

private:
    std::int64_t m_Start = 0;
    std::int64_t m_Last = 0;
    std::string m_Name;
    std::int64_t m_Depth = 0;
};

} // namespace velk::common
