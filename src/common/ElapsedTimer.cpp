/*
 * Measures time as the difference of two steady-clock counts, divided by the ticks per second that
 * InitFrequency stores in a shared atomic. The constructor takes the start, Elapsed reads the
 * counter anew at each call, and the destructor prints the result.
 */
#include "common/ElapsedTimer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

namespace velk::common {

namespace {

std::atomic<std::int64_t> gFrequency { 0 };

} // namespace

void ElapsedTimer::InitFrequency()
{
    if (gFrequency.load(std::memory_order_relaxed) == 0) {
        using Period = std::chrono::steady_clock::period;
        // A period of 1/1000000000 second gives 1000000000. Threads that race here store the same
        // value, so relaxed order is enough.
        gFrequency.store(static_cast<std::int64_t>(Period::den / Period::num), std::memory_order_relaxed);
    }
}

std::int64_t ElapsedTimer::GetFrequency()
{
    InitFrequency();
    return gFrequency.load(std::memory_order_relaxed);
}

std::int64_t ElapsedTimer::GetCounter()
{
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

ElapsedTimer::ElapsedTimer(const std::string& label)
    : m_Name(label)
{
    InitFrequency();
    m_Start = GetCounter();
    m_Last = m_Start;
}

ElapsedTimer::~ElapsedTimer()
{
    std::ostringstream line;
    // The classic locale keeps the decimal point whatever the program's locale.
    line.imbue(std::locale::classic());
    for (std::int64_t i = 0; i < m_Depth; ++i)
        line << "  ";
    line << m_Name << ": " << std::fixed << std::setprecision(6) << Elapsed(2) << " ms\n";
    const std::string text = line.str();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

double ElapsedTimer::Elapsed(int unit)
{
    m_Last = GetCounter();
    double scale = 1.0;
    switch (unit) {
    case 0:
        scale = 1e9;
        break;
    case 1:
        scale = 1e6;
        break;
    case 2:
        scale = 1000.0;
        break;
    default:
        break;
    }
    // At 1000000000 ticks per second, 2500000 ticks in unit 2 give 2500000 * 1000 / 1000000000 =
    // 2.5.
    return static_cast<double>(m_Last - m_Start) * scale / static_cast<double>(GetFrequency());
}

void ElapsedTimer::Stop()
{
    m_Last = GetCounter();
}

void ElapsedTimer::Restart()
{
    m_Start = GetCounter();
}

} // namespace velk::common
