#pragma once

#include <cstdio>
#include <string>

namespace ovra::engine {

// A text log: each line goes to its file (when open) and to its trace callback
// (when set). Levels: 1 debug, 2 warning, 3 information, 4 error.
class Log {
public:
    using Callback = void (*)(const char* line, void* user);
    enum Level { Debug = 1, Warning = 2, Info = 3, Error = 4 };

    ~Log();

    bool open(const std::string& path);
    void set_trace_callback(Callback callback, void* user);
    void enable(bool on) { m_Enabled = on; }

    void tracef(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void write(int level, const char* text);

private:
    std::FILE* m_File = nullptr;
    Callback m_Callback = nullptr;
    void* m_User = nullptr;
    bool m_Enabled = false;
};

// The engine's log channel: the default log made by log_start, if any. Engine
// errors go there; without a log they are dropped.
class LogMgr {
public:
    static LogMgr& get();

    bool log_start(const std::string& path, Log::Callback callback, void* user);
    void log_stop();
    Log* get_default_log() const { return m_Default; }

    void tracef(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void tracef_error(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    Log* m_Default = nullptr;
};

} // namespace ovra::engine
