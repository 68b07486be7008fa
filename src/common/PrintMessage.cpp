#include "common/PrintMessage.h"

#include <cstdarg>
#include <cstdio>

namespace velk::common {

int PrintMessage(int level, const char* format, ...)
{
    // One buffer per thread: concurrent callers never share it, and nothing is allocated.
    thread_local char buffer[kPrintMessageBufferSize];

    va_list args;
    va_start(args, format);
    const int formatted = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);

    if (formatted < 0) {
        buffer[0] = '\0';
    }
    const bool cut = formatted >= static_cast<int>(sizeof(buffer));
    if (level & 1) {
        const int length = formatted < 0 ? 0 : (cut ? static_cast<int>(sizeof(buffer)) - 1 : formatted);
        // One fwrite per call: stdio locks the stream for it, so lines do not interleave.
        std::fwrite(buffer, 1, static_cast<size_t>(length), stdout);
        std::fflush(stdout);
    }
    return cut ? -1 : formatted;
}

} // namespace velk::common
