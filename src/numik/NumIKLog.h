#pragma once

#include <string>

namespace velk::numik {

// The solver sits below the command layer that owns the application log, so the
// command layer installs these two writers at start-up. Levels: 0 Success, 1 Log,
// 2 Warning, 3 Error, 4 Critical.
using LogLineWriter = void (*)(const std::string& text, int level);
using LogReporter = void (*)(const std::string& what, const std::string& solution, int level);

// Installs the writers (nullptr restores the console default) and returns the previous ones.
LogLineWriter SetLogLineWriter(LogLineWriter writer);
LogReporter SetLogReporter(LogReporter reporter);

// One line of the log file only.
void WriteLogLine(const std::string& text, int level);
// A message for the user, with what to do about it.
void Report(const std::string& what, const std::string& solution, int level);

} // namespace velk::numik
