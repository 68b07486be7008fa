#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velk::scenegraph;

// Out = In + 1, with the base attributes every node has.
class PassNode : public SGBaseNode {
public:
    explicit PassNode(const std::string& name)
        : SGBaseNode(velk::scene::NodeTypes::Node, name, false)
        , m_Name(name)
    {
        AddAttribute<double>("In", AttributeKind::Input, 0.0);
        AddAttribute<double>("Out", AttributeKind::Output, 0.0);
        m_In = dynamic_cast<SGAttribute<double>*>(GetAttribute("In"));
        m_Out = dynamic_cast<SGAttribute<double>*>(GetAttribute("Out"));
    }

    bool UpdateInternals() override { return true; }
    bool Process() override
    {
        m_Out->SetValue(m_In->GetValue() + 1.0);
        return true;
    }
    std::string GetName() override { return m_Name; }

    SGAttribute<double>* In() const { return m_In; }
    SGAttribute<double>* Out() const { return m_Out; }

private:
    std::string m_Name;
    SGAttribute<double>* m_In = nullptr;
    SGAttribute<double>* m_Out = nullptr;
};

// Nodes registered with the scene graph for one benchmark, all removed again at the end.
class Graph {
public:
    PassNode* Add(const std::string& name)
    {
        auto* node = new PassNode(name);
        SceneGraph::GetInstance()->RegisterNode(node);
        m_Nodes.push_back(node);
        return node;
    }

    ~Graph()
    {
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it) {
            SceneGraph::GetInstance()->UnregisterNode(*it);
            delete *it;
        }
    }

    const std::vector<PassNode*>& Nodes() const { return m_Nodes; }

private:
    std::vector<PassNode*> m_Nodes;
};

constexpr int kChainLength = 1000;
constexpr int kFanOut = 10000;

void BuildChain(Graph& graph)
{
    PassNode* previous = nullptr;
    for (int i = 0; i < kChainLength; ++i) {
        PassNode* node = graph.Add("chain" + std::to_string(i));
        if (previous != nullptr) {
            SceneGraph::GetInstance()->Connect(previous->Out(), node->In());
        }
        previous = node;
    }
    graph.Nodes().back()->Out()->GetValue();
}

void BuildFanOut(Graph& graph)
{
    PassNode* source = graph.Add("source");
    for (int i = 0; i < kFanOut; ++i) {
        SceneGraph::GetInstance()->Connect(source->Out(), graph.Add("leaf" + std::to_string(i))->In());
    }
}

// A change at the head of a 1,000-node chain marks every node downstream; nothing is computed.
void BM_ChainMarkDirty(benchmark::State& state)
{
    Graph graph;
    BuildChain(graph);
    double value = 0.0;
    for (auto _ : state) {
        graph.Nodes().front()->In()->SetValue(++value);
        state.PauseTiming();
        graph.Nodes().back()->Out()->GetValue();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChainMarkDirty)->Unit(benchmark::kMicrosecond);

// The change, then the read at the tail, which evaluates the 1,000 nodes one inside the other.
void BM_ChainMarkAndPull(benchmark::State& state)
{
    Graph graph;
    BuildChain(graph);
    double value = 0.0;
    for (auto _ : state) {
        graph.Nodes().front()->In()->SetValue(++value);
        benchmark::DoNotOptimize(graph.Nodes().back()->Out()->GetValue());
    }
}
BENCHMARK(BM_ChainMarkAndPull)->Unit(benchmark::kMicrosecond);

// One output feeding 10,000 inputs: marking reaches every one of them.
void BM_FanOutMarkDirty(benchmark::State& state)
{
    Graph graph;
    BuildFanOut(graph);
    PassNode* source = graph.Nodes().front();
    double value = 0.0;
    for (auto _ : state) {
        source->In()->SetValue(++value);
        state.PauseTiming();
        for (PassNode* node : graph.Nodes()) {
            node->Out()->GetValue();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FanOutMarkDirty)->Unit(benchmark::kMicrosecond);

// The change, then a read of every leaf: the source evaluates once, each leaf pulls and evaluates.
void BM_FanOutMarkAndPull(benchmark::State& state)
{
    Graph graph;
    BuildFanOut(graph);
    PassNode* source = graph.Nodes().front();
    double value = 0.0;
    for (auto _ : state) {
        source->In()->SetValue(++value);
        for (PassNode* node : graph.Nodes()) {
            benchmark::DoNotOptimize(node->Out()->GetValue());
        }
    }
}
BENCHMARK(BM_FanOutMarkAndPull)->Unit(benchmark::kMicrosecond);

} // namespace
