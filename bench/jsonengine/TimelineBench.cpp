#include "../scenegraph/KeyedCharacter.h"
#include "command/Scene.h"
#include "jsonengine/JsonEngine.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <mutex>

namespace timeline_bench {

using namespace velk;

// The engine's first text runs the one-time start, which opens the log: in a private home, not the user's. The
// 60-joint keyed character then replaces the default scene, with every curve following the current frame.
double StartOnTheKeyedCharacter()
{
    static std::once_flag once;
    std::call_once(once, [] {
        test::IsolateUserFolders();
        jsonengine::ExecutionStatus status;
        jsonengine::ExecuteJsonText(QStringLiteral("{}"), status);
    });
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    bench::BuildKeyedCharacter(graph, true);
    const double last = bench::kKeyedCharacterKeysPerJoint - 1;
    graph.SetAttributeValue<double>(graph.GetDefaultTimeUuid(), "EndFrame", last);
    graph.SetAttributeValue<double>(graph.GetDefaultTimeUuid(), "PlaybackEndFrame", last);
    return last;
}

// One playback tick as the scene object's timer sends it: "goToNextFrame" as JSON text through the engine, the
// current frame looping over the playback range. Items are ticks.
void BM_GoToNextFrameThroughTheEngine(benchmark::State& state)
{
    const double last = StartOnTheKeyedCharacter();
    const QString text = QStringLiteral(R"({"object":"scene","command":"goToNextFrame","parameters":{}})");
    jsonengine::ExecutionStatus status;
    QString response;
    for (auto _ : state) {
        response = jsonengine::ExecuteJsonText(text, status);
        if (response.toDouble() >= last) {
            state.PauseTiming();
            command::Scene::GoToPlaybackStartFrame();
            state.ResumeTiming();
        }
    }
    if (status.level != 1 || response.isEmpty()) {
        state.SkipWithError("the tick was not executed");
    }
    state.SetItemsProcessed(state.iterations());
    bench::RestoreDefaultScene(*scenegraph::SceneGraph::GetInstance());
}
BENCHMARK(BM_GoToNextFrameThroughTheEngine)->Unit(benchmark::kMicrosecond);

// The same tick on the command layer alone, the baseline of the engine's share.
void BM_GoToNextFrameThroughTheFacade(benchmark::State& state)
{
    const double last = StartOnTheKeyedCharacter();
    for (auto _ : state) {
        if (command::Scene::GoToNextFrame() >= last) {
            state.PauseTiming();
            command::Scene::GoToPlaybackStartFrame();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    bench::RestoreDefaultScene(*scenegraph::SceneGraph::GetInstance());
}
BENCHMARK(BM_GoToNextFrameThroughTheFacade)->Unit(benchmark::kMicrosecond);

} // namespace timeline_bench
