#include "numik/NumIKLog.h"

#include "common/PrintMessage.h"

#include <atomic>

namespace velk::numik {

namespace {

const char* LevelName(int level)
{
    static const char* const kNames[] = { "Success", "Log", "Warning", "Error", "Critical" };
    return level >= 0 && level <= 4 ? kNames[level] : "Unknown";
}

void ConsoleLogLine(const std::string& text, int level)
{
    common::PrintMessage(1, "%s -> %s\n", LevelName(level), text.c_str());
}

void ConsoleReport(const std::string& what, const std::string& solution, int level)
{
    common::PrintMessage(1, "%s -> %s %s\n", LevelName(level), what.c_str(), solution.c_str());
}

std::atomic<LogLineWriter> gLogLineWriter { &ConsoleLogLine };
std::atomic<LogReporter> gLogReporter { &ConsoleReport };

} // namespace

LogLineWriter SetLogLineWriter(LogLineWriter writer)
{
    return gLogLineWriter.exchange(writer != nullptr ? writer : &ConsoleLogLine);
}

LogReporter SetLogReporter(LogReporter reporter)
{
    return gLogReporter.exchange(reporter != nullptr ? reporter : &ConsoleReport);
}

void WriteLogLine(const std::string& text, int level)
{
    gLogLineWriter.load()(text, level);
}

void Report(const std::string& what, const std::string& solution, int level)
{
    gLogReporter.load()(what, solution, level);
}

} // namespace velk::numik
