#pragma once

namespace velk::common {

// Called after a broken internal invariant has been printed. The default handler
// stops the program (SIGTRAP, which a debugger catches, then abort). Tests may
// install a handler that records the failure and returns; the failing code then
// carries on with the defined fallback value its caller documents.
using FatalHandler = void (*)(const char* file, int line, const char* message);

// Installs `handler` (nullptr restores the default) and returns the previous one.
FatalHandler SetFatalHandler(FatalHandler handler);

// Prints "<file>(<line>): " and the message at level 3, then calls the handler.
void Fatal(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace velk::common

// A check on an internal invariant. Outside input (files, commands, peers) must be
// rejected before it can reach one of these.
#define VELK_FATAL(...) ::velk::common::Fatal(__FILE__, __LINE__, __VA_ARGS__)
#define VELK_CHECK(condition, ...)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            VELK_FATAL(__VA_ARGS__);                                                                                   \
        }                                                                                                              \
    } while (0)
