/*
 * Keeps a 64-bit clock reading taken at construction and at each reset, and narrows only the
 * difference to 32 bits, so a long-running clock itself loses nothing.
 */
#include "ovra/engine/Timer.h"

#include <chrono>

namespace ovra::engine {

namespace {

std::uint64_t steady_microseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

Timer::Timer(Clock clock)
    : m_Clock(clock ? clock : &steady_microseconds)
{
    reset();
}

void Timer::reset()
{
    m_Origin = m_Clock();
}

std::uint32_t Timer::get_microseconds() const
{
    return static_cast<std::uint32_t>(m_Clock() - m_Origin);
}

} // namespace ovra::engine
