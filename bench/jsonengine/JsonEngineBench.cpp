#include "jsonengine/JsonEngine.h"
#include "jsonengine/StartEngineOnce.h"
#include "support/SilencedStdout.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

using namespace velk;

// The engine's own share of every command: parse, re-serialise, parse again, look up, reply, re-parse the reply.
// The pair is not registered, so no command runs (its trace is written, to /dev/null).
void BM_ExecuteJsonTextUnregisteredPair(benchmark::State& state)
{
    bench::StartEngineOnce();
    const QString text = QStringLiteral(R"({"object":"scene","command":"notACommand","parameters":{"a":"1"}})");
    jsonengine::ExecutionStatus status;
    test::SilencedStdout silenced;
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
    bench::StartEngineOnce();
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

// A setter that versions, signals and requests a redraw: each call changes the ambient colour.
void BM_SetAmbientColorAlternating(benchmark::State& state)
{
    bench::StartEngineOnce();
    const QString texts[] = {
        QStringLiteral(
            R"({"object":"scene","command":"setAmbientColor","parameters":{"r":"0.2","g":"0.3","b":"0.4"}})"),
        QStringLiteral(
            R"({"object":"scene","command":"setAmbientColor","parameters":{"r":"0.4","g":"0.3","b":"0.2"}})"),
    };
    jsonengine::ExecutionStatus status;
    std::size_t next = 0;
    QString response;
    for (auto _ : state) {
        response = jsonengine::ExecuteJsonText(texts[next], status);
        next = 1 - next;
    }
    if (response != QStringLiteral("0.2 0.3 0.4 1") && response != QStringLiteral("0.4 0.3 0.2 1")) {
        state.SkipWithError("the colour was not answered");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetAmbientColorAlternating);

} // namespace
