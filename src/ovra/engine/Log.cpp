/*
 * Formats printf-style messages and passes each line to a log file and a callback. LogMgr owns at
 * most one default log: log_start replaces it, log_stop deletes it, and messages sent through
 * LogMgr while there is none are dropped before any formatting. Both routes end in Log::write,
 * which adds the error prefix and escapes the line for the file only, so the callback receives the
 * text unescaped.
 */
#include "ovra/engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace ovra::engine {

namespace {

// Formats into a stack buffer first and allocates the exact size only when the text does not fit.
// A formatting error gives an empty string.
std::string vformat(const char* format, va_list args)
{
    char buffer[1024];
    // vsnprintf uses up the list it is given, so the first pass works on a copy and leaves args
    // intact for the second.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n leaves out the terminating null: 1023 characters still fit the buffer, 1024 need the
    // second pass.
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    // Removes the extra place that held the terminating null.
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The line as the log file writes it: every byte that would break it or steer a terminal (C0 controls but the tab,
// DEL, and NEL and the Unicode line and paragraph separators in UTF-8) as an escape. File names and the plug-ins'
// reasons come from outside: none may add a line of its own.
std::string escaped_line(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool nel = byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85;
        const bool separator = byte == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
            && (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9);
        if (nel || separator) {
            out += nel ? "\\x85" : (static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029");
            // Skips the remaining bytes of the sequence, one for NEL and two for a separator; the
            // loop itself steps over the first.
            i += nel ? 1 : 2;
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            // Room for a backslash, an x, two hex digits and the null: byte 0x1b becomes \x1b.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace

Log::~Log()
{
    if (m_File)
        std::fclose(m_File);
}

bool Log::open(const std::string& path)
{
    if (m_File)
        std::fclose(m_File);
    // Mode "w" empties an existing file. If opening fails, the log has no file, since the previous
    // one is already closed.
    m_File = std::fopen(path.c_str(), "w");
    return m_File != nullptr;
}

void Log::set_trace_callback(Callback callback, void* user)
{
    m_Callback = callback;
    m_User = user;
}

void Log::tracef(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    write(level, text.c_str());
}

void Log::write(int level, const char* text)
{
    if (!m_Enabled || !text)
        return;
    const std::string line = level >= Error ? std::string("Error: ") + text : std::string(text);
    if (m_File) {
        std::fprintf(m_File, "%s\n", escaped_line(line).c_str());
        // Flushed line by line, so that what was logged reaches the system even if the process
        // then crashes.
        std::fflush(m_File);
    }
    // The pointer is valid only during the call; a callback that keeps the line must copy it.
    if (m_Callback)
        m_Callback(line.c_str(), m_User);
}

LogMgr& LogMgr::get()
{
    // Never destroyed, so code that runs during exit can still log.
    static LogMgr* instance = new LogMgr;
    return *instance;
}

bool LogMgr::log_start(const std::string& path, Log::Callback callback, void* user)
{
    // The old log goes first, so the same path can be opened again; if the new file cannot be
    // opened, there is no default log afterwards.
    log_stop();
    auto* log = new Log;
    if (!log->open(path)) {
        delete log;
        return false;
    }
    log->set_trace_callback(callback, user);
    // A new Log is disabled and would drop its lines without this.
    log->enable(true);
    m_Default = log;
    return true;
}

void LogMgr::log_stop()
{
    delete m_Default;
    m_Default = nullptr;
}

void LogMgr::tracef(int level, const char* format, ...)
{
    if (!m_Default)
        return;
    // Variable arguments cannot be passed on to Log::tracef, so the text is formatted here and
    // handed to write.
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    m_Default->write(level, text.c_str());
}

void LogMgr::tracef_error(const char* format, ...)
{
    if (!m_Default)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    m_Default->write(Log::Error, text.c_str());
}

} // namespace ovra::engine
