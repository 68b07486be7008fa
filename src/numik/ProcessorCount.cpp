/*
 * Answers how many processors to plan for through one atomic function pointer, so the source can
 * be swapped while other threads ask.
 */
#include "numik/ProcessorCount.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace velk::numik {

namespace {

int HardwareProcessorCount()
{
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::atomic<ProcessorCountSource> gProcessorCountSource { &HardwareProcessorCount };

} // namespace

int GetProcessorCount()
{
    return std::max(1, gProcessorCountSource.load()());
}

ProcessorCountSource SetProcessorCountSource(ProcessorCountSource source)
{
    return gProcessorCountSource.exchange(source != nullptr ? source : &HardwareProcessorCount);
}

} // namespace velk::numik
