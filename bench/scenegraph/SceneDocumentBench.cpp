#include "KeyedCharacter.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGDiffOperation.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>

#include <string>
#include <vector>

namespace {

using velk::scenegraph::SceneGraph;
namespace T = velk::scene::NodeTypes;

void BuildCharacter(SceneGraph& graph)
{
    velk::bench::BuildKeyedCharacter(graph);
}

void BM_WriteCharacterDocument(benchmark::State& state)
{
    SceneGraph& graph = *SceneGraph::GetInstance();
    BuildCharacter(graph);
    for (auto _ : state) {
        QJsonDocument document = graph.ToJsonDocument();
        benchmark::DoNotOptimize(document);
    }
    state.counters["bytes"] = static_cast<double>(graph.ToJsonDocument().toJson(QJsonDocument::Compact).size());
    graph.Clear();
}
BENCHMARK(BM_WriteCharacterDocument)->Unit(benchmark::kMillisecond);

void BM_OpenCharacterDocument(benchmark::State& state)
{
    SceneGraph& graph = *SceneGraph::GetInstance();
    BuildCharacter(graph);
    const QJsonDocument document = graph.ToJsonDocument();
    for (auto _ : state) {
        state.PauseTiming();
        graph.Reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(graph.FromJsonDocument(document, true));
    }
    graph.Clear();
}
BENCHMARK(BM_OpenCharacterDocument)->Unit(benchmark::kMillisecond);

// 1,000 commits of one attribute each on the character; the counter is the JSON kept by the history.
void BM_UndoHistoryAfterSingleAttributeChanges(benchmark::State& state)
{
    SceneGraph& graph = *SceneGraph::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        BuildCharacter(graph);
        const std::vector<std::string> joints = graph.GetNodesOfType(T::Joint);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            graph.SetAttributeValue<double>(
                joints[static_cast<size_t>(i) % joints.size()], "RotWeight", static_cast<double>(i));
            graph.CommitDiff();
        }
        state.PauseTiming();
        double bytes = 0.0;
        for (const std::string& diff : graph.GetNodesOfType(T::Diff)) {
            for (const char* list : { "Undos", "Redos" }) {
                std::vector<velk::scenegraph::SGDiffOperation> operations;
                graph.GetAttributeValue(diff, list, operations);
                for (const auto& operation : operations) {
                    bytes += QJsonDocument(operation.GetNodeData()).toJson(QJsonDocument::Compact).size();
                }
            }
        }
        state.counters["history_bytes"] = bytes;
        graph.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoHistoryAfterSingleAttributeChanges)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
