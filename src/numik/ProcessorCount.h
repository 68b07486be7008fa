#pragma once

namespace velk::numik {

// Number of logical processors the solver plans its threads for. One process-wide
// source, std::thread::hardware_concurrency (at least 1) unless replaced.
int GetProcessorCount();

using ProcessorCountSource = int (*)();
// Installs `source` (nullptr restores the default) and returns the previous one.
ProcessorCountSource SetProcessorCountSource(ProcessorCountSource source);

} // namespace velk::numik
