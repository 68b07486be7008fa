/*
 * Times what the scene object does when its keyframe and animation layer models are rebuilt, and
 * what reading the selection from QML costs. Each benchmark starts from a new scene with one small
 * character and adds its own keys, layers or nodes before the loop. The two rebuilds count the
 * deletion of dropped wrappers as part of their time; the selection query does its clean-up with
 * the timer paused.
 */
#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperScene.h"
#include "maths/Real3.h"
#include "scenegraph/SceneGraph.h"
#include "support/ImportedCharacter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

#include <mutex>
#include <string>
#include <vector>

namespace bridge_bench {
// The one host of the benchmark binary (BridgeBench.cpp): the program never makes a second one.
velk::jsengine::JSEngine* Host();
} // namespace bridge_bench

namespace scene_queries_bench {

using namespace velk;

jsengine::JSWrapperScene* SceneObject()
{
    return bridge_bench::Host()->GetApplicationObject()->GetCurrentSceneObject();
}

// A new scene with one small character; its root joint.
std::string NewSceneWithCharacter()
{
    // Called for its effect alone: the application and the engine must exist before the scene is
    // used, also when a filter runs just one of these benchmarks.
    bridge_bench::Host();
    command::Scene::CreateNew();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return test::ImportSmallCharacter(*scenegraph::SceneGraph::GetInstance())->GetUuid();
}

// Wrappers replaced by a rebuild, or dropped by QML, are deleted once the event loop runs: that is part of the
// cost of a rebuild in the program.
void RunDeferredDeletes()
{
    // The benchmark loops do not return to an event loop, so without this call objects given to
    // deleteLater() would pile up from pass to pass. The null receiver means the objects of this
    // thread, whichever they are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_KeyframesModelRebuild(benchmark::State& state)
{
    const std::string hips = NewSceneWithCharacter();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        // One key per frame: 1000 gives frames 0 to 999, with y rising from 1.0 to 1.999, so no
        // two keys share a frame or a value.
        for (int frame = 0; frame < state.range(0); ++frame)
            command::AnimLayerImpl::AddTKey(
                hips, "LocalTranslation", frame, maths::Real3(0.0, 1.0 + frame * 1e-3, 0.0));
    }
    jsengine::JSWrapperScene* scene = SceneObject();
    for (auto _ : state) {
        scene->resetKeyframesModel();
        RunDeferredDeletes();
    }
    state.counters["keyframes"] = static_cast<double>(command::AnimLayer::GetKeyframes().size());
}
BENCHMARK(BM_KeyframesModelRebuild)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AnimLayersModelRebuild(benchmark::State& state)
{
    NewSceneWithCharacter();
    command::AnimLayer::GetCurrent();
    // Counts the layers already there, so the argument is the total and not the number added.
    while (static_cast<int>(command::AnimLayer::GetAll().size()) < state.range(0))
        command::AnimLayer::CreateNew("Layer");
    jsengine::JSWrapperScene* scene = SceneObject();
    for (auto _ : state) {
        scene->resetAnimLayersModel();
        RunDeferredDeletes();
    }
    state.counters["layers"] = static_cast<double>(command::AnimLayer::GetAll().size());
}
BENCHMARK(BM_AnimLayersModelRebuild)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_SelectedNodesFromQml(benchmark::State& state)
{
    NewSceneWithCharacter();
    std::vector<std::string> nodes;
    for (int i = 0; i < state.range(0); ++i)
        nodes.push_back(command::Scene::CreateNode("Transform", "Node" + std::to_string(i)));
    command::Scene::SelectByUuids(nodes, true, false);
    QQmlEngine* engine = bridge_bench::Host()->GetQmlEngine();
    QQmlExpression qml(engine->rootContext(), nullptr, QStringLiteral("currentScene.getSelectedNodes().length"));
    int selected = 0;
    for (auto _ : state) {
        selected = qml.evaluate().toInt();
        state.PauseTiming();
        // The collection has to come first: it lets go of the wrappers the last evaluation left
        // behind, and the deferred deletes then destroy them.
        engine->collectGarbage();
        RunDeferredDeletes();
        state.ResumeTiming();
    }
    // A failed evaluation also reads as 0 through toInt(), so the error is looked at before the
    // count, to report the real cause.
    if (qml.hasError())
        state.SkipWithError(qml.error().toString().toUtf8().constData());
    else if (selected != state.range(0))
        state.SkipWithError("the selection was not read whole");
    state.counters["selected"] = selected;
}
BENCHMARK(BM_SelectedNodesFromQml)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace scene_queries_bench
