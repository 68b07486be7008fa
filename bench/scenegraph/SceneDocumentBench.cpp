#include "KeyedCharacter.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGAttributeRegistry.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGDiffOperation.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>

#include <malloc.h>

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

// The heap's bytes in use, in every arena and in mapped blocks.
double HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// 1,000 commits of one attribute each on the character. history_bytes is the JSON the history's steps hold or
// write when undone or redone; heap_bytes is what the history keeps in memory, taken before that JSON is read,
// since a step may make its JSON only when first read; step_node_heap_bytes is what a bare step node takes.
void BM_UndoHistoryAfterSingleAttributeChanges(benchmark::State& state)
{
    constexpr int kCommits = 1000;
    SceneGraph& graph = *SceneGraph::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        BuildCharacter(graph);
        const std::vector<std::string> joints = graph.GetNodesOfType(T::Joint);
        const double heapBefore = HeapBytesInUse();
        state.ResumeTiming();
        for (int i = 0; i < kCommits; ++i) {
            graph.SetAttributeValue<double>(
                joints[static_cast<size_t>(i) % joints.size()], "RotWeight", static_cast<double>(i));
            graph.CommitDiff();
        }
        state.PauseTiming();
        const double heapBytes = HeapBytesInUse() - heapBefore;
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
        state.counters["history_bytes_per_change"] = bytes / kCommits;
        state.counters["heap_bytes"] = heapBytes;
        state.counters["heap_bytes_per_change"] = heapBytes / kCommits;
        // The share of a change that is the step's graph node itself, with its attributes and registry entries.
        const double stepsBefore = HeapBytesInUse();
        for (int i = 0; i < kCommits; ++i) {
            graph.CreateNode(T::Diff, std::string());
        }
        state.counters["step_node_heap_bytes"] = (HeapBytesInUse() - stepsBefore) / kCommits;
        graph.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoHistoryAfterSingleAttributeChanges)->Unit(benchmark::kMillisecond)->Iterations(1);

// The heap the graph's registry of attributes takes for the registered attributes of every node in the graph, as a
// registry grown from empty for them holds it. The graph's own registry keeps its room through a clear, so the room it
// needs shows in the heap only when a scene first outgrows every earlier one.
double RegistryBytes(const SceneGraph& graph)
{
    const double heapBefore = HeapBytesInUse();
    double bytes = 0.0;
    {
        velk::scenegraph::SGAttributeRegistry registry;
        for (const std::string& uuid : graph.GetAllNodeUuids()) {
            for (const auto& entry : graph.GetNode(uuid)->Attributes()) {
                if (graph.GetAttribute(std::string(entry.second->UuidText())) == entry.second) {
                    registry.insert(entry.second);
                }
            }
        }
        bytes = HeapBytesInUse() - heapBefore;
        registry.clear();
    }
    return bytes;
}

// The heap one node takes once made and registered, and its share per attribute, for the nodes an import makes
// by the million (keys), a character's joints and a history step; then what the undo baseline adds per attribute.
// The registry's slots are counted in the node's heap: their room is made before the nodes, so that whether the
// graph's registry grows on the way (which depends on the scenes before) changes nothing, and the slots these
// nodes' attributes fill are measured apart and added; registry_bytes_per_attribute is that share alone.
void BM_NodeHeapBytes(benchmark::State& state)
{
    constexpr int kNodes = 2000;
    const int nodeType = static_cast<int>(state.range(0));
    SceneGraph& graph = *SceneGraph::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        graph.Clear();
        // Whatever one node brings along, nodes of its own included, tells the room to make.
        graph.CreateNode(nodeType, std::string());
        std::size_t probeAttributes = 0;
        for (const std::string& uuid : graph.GetAllNodeUuids()) {
            probeAttributes += graph.GetNode(uuid)->Attributes().size();
        }
        graph.Clear();
        graph.ReserveAttributes((kNodes + 1) * probeAttributes);
        const double heapBefore = HeapBytesInUse();
        state.ResumeTiming();
        std::string last;
        for (int i = 0; i < kNodes; ++i) {
            last = graph.CreateNode(nodeType, std::string());
        }
        state.PauseTiming();
        const double registryBytes = RegistryBytes(graph) / kNodes;
        const double bytes = (HeapBytesInUse() - heapBefore) / kNodes + registryBytes;
        const velk::scenegraph::SGBaseNode* node = graph.GetNode(last);
        const double attributes = node != nullptr ? static_cast<double>(node->Attributes().size()) : 1.0;
        state.counters["node_heap_bytes"] = bytes;
        state.counters["attributes"] = attributes;
        state.counters["heap_bytes_per_attribute"] = bytes / attributes;
        state.counters["registry_bytes_per_attribute"] = registryBytes / attributes;
        // What the undo baseline keeps of each attribute: its identities, connections and a copy of its value.
        const double heapBeforeBaseline = HeapBytesInUse();
        graph.ResetUndoBaseline();
        state.counters["baseline_bytes_per_attribute"]
            = (HeapBytesInUse() - heapBeforeBaseline) / (kNodes * attributes);
        graph.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NodeHeapBytes)->Arg(T::TKey)->Arg(T::Joint)->Arg(T::Diff)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
