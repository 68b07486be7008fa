/*
 * Formats a failure message, cut to a fixed buffer if too long, prints it and passes it to a
 * handler kept in an atomic pointer.
 */
#include "common/FatalCheck.h"

#include "common/PrintMessage.h"

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace velk::common {

namespace {

void StopProgram(const char*, int, const char*)
{
    std::fflush(stdout);
    std::raise(SIGTRAP);
    // Reached when SIGTRAP is handled or a debugger continues.
    std::abort();
}

std::atomic<FatalHandler> gFatalHandler { &StopProgram };

} // namespace

FatalHandler SetFatalHandler(FatalHandler handler)
{
    // Null is never stored, so Fatal calls the pointer unchecked.
    return gFatalHandler.exchange(handler ? handler : &StopProgram);
}

void Fatal(const char* file, int line, const char* format, ...)
{
    char message[kPrintMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    PrintMessage(3, "%s(%d): ", file, line);
    PrintMessage(3, "%s", message);
    gFatalHandler.load()(file, line, message);
}

} // namespace velk::common
