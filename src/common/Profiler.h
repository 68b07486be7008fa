#pragma once

#include <string>

namespace velk::common {

// Marks a profiled scope with its qualified function name; it measures and prints nothing itself
// (ElapsedTimer does the timing).
class Profiler {
public:
    explicit Profiler(const char* label) { (void)label; }
    explicit Profiler(const std::string& label) { (void)label; }
    virtual ~Profiler() = default;
};

} // namespace velk::common
