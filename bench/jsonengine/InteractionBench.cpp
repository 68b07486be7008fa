#include "../scenegraph/KeyedCharacter.h"
#include "command/Scene.h"
#include "jsonengine/JsonEngine.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <mutex>
#include <string>

namespace interaction_bench {

using namespace velk;

// The 60-joint keyed character on a started engine (its log in a private home), with its root selected as a
// drag in the view holds it; the root's uuid.
std::string SelectTheKeyedCharactersRoot()
{
    static std::once_flag once;
    std::call_once(once, [] {
        test::IsolateUserFolders();
        jsonengine::ExecutionStatus status;
        jsonengine::ExecuteJsonText(QStringLiteral("{}"), status);
    });
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    bench::BuildKeyedCharacter(graph, true);
    const std::string root = graph.GetNodeUuidByName(scene::NodeTypes::Transform, "Character");
    command::Scene::SelectByUuids({ root }, true, false);
    return root;
}

// One mouse move of a drag as the interface sends it: "translateSelectedNodes" as JSON text through the engine,
// back and forth by four pixels. Items are moves.
void BM_TranslateSelectedNodesThroughTheEngine(benchmark::State& state)
{
    const std::string root = SelectTheKeyedCharactersRoot();
    const QString right = QStringLiteral(
        R"({"object":"scene","command":"translateSelectedNodes","parameters":{"deltaX":"4","deltaY":"1"}})");
    const QString left = QStringLiteral(
        R"({"object":"scene","command":"translateSelectedNodes","parameters":{"deltaX":"-4","deltaY":"-1"}})");
    jsonengine::ExecutionStatus status;
    QString response;
    bool toTheRight = true;
    for (auto _ : state) {
        response = jsonengine::ExecuteJsonText(toTheRight ? right : left, status);
        toTheRight = !toTheRight;
    }
    if (response.toStdString() != root) {
        state.SkipWithError("the move did not answer the selected root");
    }
    state.SetItemsProcessed(state.iterations());
    bench::RestoreDefaultScene(*scenegraph::SceneGraph::GetInstance());
}
BENCHMARK(BM_TranslateSelectedNodesThroughTheEngine)->Unit(benchmark::kMicrosecond);

// The same move on the command layer alone, the baseline of the engine's share.
void BM_TranslateSelectedNodesThroughTheFacade(benchmark::State& state)
{
    const std::string root = SelectTheKeyedCharactersRoot();
    std::string answered;
    bool toTheRight = true;
    for (auto _ : state) {
        answered = toTheRight ? command::Scene::TranslateSelectedNodes(4.0, 1.0)
                              : command::Scene::TranslateSelectedNodes(-4.0, -1.0);
        toTheRight = !toTheRight;
    }
    if (answered != root) {
        state.SkipWithError("the move did not answer the selected root");
    }
    state.SetItemsProcessed(state.iterations());
    bench::RestoreDefaultScene(*scenegraph::SceneGraph::GetInstance());
}
BENCHMARK(BM_TranslateSelectedNodesThroughTheFacade)->Unit(benchmark::kMicrosecond);

} // namespace interaction_bench
