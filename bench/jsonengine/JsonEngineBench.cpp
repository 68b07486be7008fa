#include "jsonengine/JsonEngine.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

using namespace velk;

// The first text creates the engine, whose one-time start opens the log: in a private home, not the user's.
void StartEngineOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        test::IsolateUserFolders();
        jsonengine::ExecutionStatus status;
        jsonengine::ExecuteJsonText(QStringLiteral("{}"), status);
    });
}

// Sends the developer trace to /dev/null while it lives, so that the terminal's speed is not measured.
class SilencedStdout {
public:
    SilencedStdout()
        : m_Saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        ::dup2(m_Saved, STDOUT_FILENO);
        ::close(m_Saved);
    }

private:
    int m_Saved;
};

// The engine's own share of every command: parse, re-serialise, parse again, look up, reply, re-parse the reply.
// The pair is not registered, so no command runs (its trace is written, to /dev/null).
void BM_ExecuteJsonTextUnregisteredPair(benchmark::State& state)
{
    StartEngineOnce();
    const QString text = QStringLiteral(R"({"object":"scene","command":"notACommand","parameters":{"a":"1"}})");
    jsonengine::ExecutionStatus status;
    SilencedStdout silenced;
    for (auto _ : state) {
        benchmark::DoNotOptimize(jsonengine::ExecuteJsonText(text, status));
    }
    if (status.level != 1) {
        state.SkipWithError("the text was not executed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteJsonTextUnregisteredPair);

// A command whose command-layer share is one locked query.
void BM_GetDefaultFbxOptionsSettings(benchmark::State& state)
{
    StartEngineOnce();
    const QString text = QStringLiteral(R"({"object":"scene","command":"getDefaultFbxOptionsSettings"})");
    jsonengine::ExecutionStatus status;
    QString response;
    for (auto _ : state) {
        response = jsonengine::ExecuteJsonText(text, status);
    }
    if (response.size() != 36) {
        state.SkipWithError("no settings node identity in the reply");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDefaultFbxOptionsSettings);

} // namespace
