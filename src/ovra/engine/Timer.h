#pragma once

#include <cstdint>

namespace ovra::engine {

// Microseconds since the last reset, as an unsigned 32-bit count that wraps about
// every 71 minutes (callers take differences modulo 2^32).
class Timer {
public:
    using Clock = std::uint64_t (*)(); // microseconds of a monotonic clock

    explicit Timer(Clock clock = nullptr);
    void reset();
    std::uint32_t get_microseconds() const;

private:
    Clock m_Clock;
    std::uint64_t m_Origin = 0;
};

} // namespace ovra::engine
