#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/KeyedCharacter.h"
#include "scenegraph/SceneGraph.h"
#include "support/HarnessRenderer.h"

#include <benchmark/benchmark.h>

#include <QObject>

#include <memory>
#include <vector>

namespace {

using namespace velk;

constexpr int kReceivers = 20;

// Receivers of the frame signal, as the interface's panels and the outliner listen to it.
class Receivers {
public:
    Receivers()
    {
        for (int i = 0; i < kReceivers; ++i) {
            m_Objects.push_back(std::make_unique<QObject>());
            QObject::connect(jsengine::GlobalSignals::GetInstance(),
                &jsengine::GlobalSignals::timelineCurrentFrameChanged, m_Objects.back().get(), [this] { ++m_Heard; });
        }
    }

    long Heard() const { return m_Heard; }

private:
    std::vector<std::unique_ptr<QObject>> m_Objects;
    long m_Heard = 0;
};

// A timeline setter through the facade: lock, worker, unlock, the reference-pose step, the signal to 20
// receivers. Each call changes the frame, so every step of the shape runs.
void BM_SetCurrentFrameThroughTheFacade(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    scenegraph::SceneGraph::GetInstance()->Reset();
    Receivers receivers;
    double frame = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::Scene::SetCurrentFrame(frame));
        frame = frame == 1.0 ? 2.0 : 1.0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["heard"] = static_cast<double>(receivers.Heard()) / static_cast<double>(state.iterations());
    scenegraph::SceneGraph::GetInstance()->Clear();
}
BENCHMARK(BM_SetCurrentFrameThroughTheFacade);

// A locked query, for comparison: the mutex and the worker alone.
void BM_GetCurrentFrameThroughTheFacade(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    scenegraph::SceneGraph::GetInstance()->Reset();
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::Scene::GetCurrentFrame());
    }
    state.SetItemsProcessed(state.iterations());
    scenegraph::SceneGraph::GetInstance()->Clear();
}
BENCHMARK(BM_GetCurrentFrameThroughTheFacade);

// One playback tick on the 60-joint keyed character: the step to the next frame, then the render update,
// which solves the character's IK manager under the scene mutex. Items are frames. The argument 0 leaves
// the update out, to tell the step's own cost from the solve's.
void BM_PlaybackStep(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    bench::BuildKeyedCharacter(graph, true);
    const double last = bench::kKeyedCharacterKeysPerJoint - 1;
    graph.SetAttributeValue<double>(graph.GetDefaultTimeUuid(), "EndFrame", last);
    graph.SetAttributeValue<double>(graph.GetDefaultTimeUuid(), "PlaybackEndFrame", last);
    test::HarnessRenderer renderer;
    command::CommandImpl::SetRenderer(&renderer);
    renderer.RenderUpdate();
    const bool update = state.range(0) != 0;
    for (auto _ : state) {
        const double frame = command::Scene::GoToNextFrame();
        if (update) {
            renderer.RenderUpdate();
        }
        if (frame >= last) {
            command::Scene::GoToPlaybackStartFrame();
        }
    }
    state.SetItemsProcessed(state.iterations());
    command::CommandImpl::SetRenderer(nullptr);
    graph.Clear();
}
BENCHMARK(BM_PlaybackStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
