// JSON write and read of 10,000 nodes: the scene file's and the undo records' cost per node.

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velk::scenegraph;

// A transform-like node: the base attributes and a few typical inputs.
class BenchNode : public SGBaseNode {
public:
    // The four inputs have different value types, among them a vector of eight floats, so the JSON
    // measured covers more than plain numbers.
    explicit BenchNode(const std::string& name)
        : SGBaseNode(2, name, true)
        , m_Name(name)
    {
        AddAttribute<velk::maths::Real3>("LocalTranslation", AttributeKind::Input, velk::maths::Real3(1, 2, 3));
        AddAttribute<velk::maths::QuatExpMap>(
            "LocalRotation", AttributeKind::Input, velk::maths::QuatExpMap(velk::maths::Real3(0.1, 0.2, 0.3)));
        AddAttribute<double>("Weight", AttributeKind::Input, 0.5);
        AddAttribute<std::vector<float>>("Keys", AttributeKind::Input, std::vector<float>(8, 0.25f));
    }
    bool UpdateInternals() override { return true; }
    bool Process() override
    {
        CopyParentTransform();
        return true;
    }
    std::string GetName() override { return m_Name; }

private:
    std::string m_Name;
};

// Owns the benchmark's nodes and keeps them registered with the shared graph for as long as it
// lives. Each benchmark creates it ahead of its timed loop, so building the nodes is not measured.
class Nodes {
public:
    explicit Nodes(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* node = new BenchNode("Node" + std::to_string(i));
            SceneGraph::GetInstance()->RegisterNode(node);
            m_Nodes.push_back(node);
        }
    }
    ~Nodes()
    {
        for (BenchNode* node : m_Nodes) {
            SceneGraph::GetInstance()->UnregisterNode(node);
            delete node;
        }
    }
    const std::vector<BenchNode*>& Get() const { return m_Nodes; }

    // Builds the array of all node objects first and turns it into text in one go. Entries follow
    // the order of m_Nodes, which BM_ReadNodesJson relies on to match them to nodes.
    QByteArray Write() const
    {
        QJsonArray nodes;
        for (BenchNode* node : m_Nodes) {
            nodes.append(node->ToJson());
        }
        return QJsonDocument(nodes).toJson(QJsonDocument::Compact);
    }

private:
    std::vector<BenchNode*> m_Nodes;
};

constexpr int kNodeCount = 10000;

void BM_WriteNodesJson(benchmark::State& state)
{
    Nodes nodes(kNodeCount);
    // Declared outside the loop so that the size of the last text is still there for the counter.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = nodes.Write();
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    // This flag multiplies the count by the iterations and divides by the elapsed time: 10
    // iterations in 2 seconds would report 50,000 nodes per second.
    state.counters["nodes/s"] = benchmark::Counter(kNodeCount, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteNodesJson)->Unit(benchmark::kMillisecond);

// Parses the document and sets every attribute of every node from its "value".
void BM_ReadNodesJson(benchmark::State& state)
{
    Nodes nodes(kNodeCount);
    // Written once before the loop, so the timing covers parsing and setting values but not
    // writing. Every pass applies the same text to the same nodes.
    const QByteArray text = nodes.Write();
    for (auto _ : state) {
        const QJsonArray array = QJsonDocument::fromJson(text).array();
        for (int i = 0; i < array.size(); ++i) {
            // Entry i belongs to node i because Write appended them in this order; nothing in the
            // entry is used to find the node.
            SGBaseNode* node = nodes.Get()[static_cast<std::size_t>(i)];
            for (const QJsonValue& attribute : array.at(i).toObject().value("attributes").toArray()) {
                const QJsonObject object = attribute.toObject();
                SGBaseAttribute* target = node->GetAttribute(object.value("name").toString().toStdString());
                // A name the node does not have gives null, and that entry is skipped.
                if (target != nullptr) {
                    target->SetFromJson(object.value("value"));
                }
            }
        }
    }
    state.counters["nodes/s"] = benchmark::Counter(kNodeCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadNodesJson)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// Converts each node and drops the result, with no array and no text. Set against
// BM_WriteNodesJson, it shows how much of the write is spent in ToJson itself.
void BM_NodeToJsonOnly(benchmark::State& state)
{
    Nodes nodes(kNodeCount);
    for (auto _ : state) {
        for (BenchNode* node : nodes.Get()) {
            QJsonObject json = node->ToJson();
            benchmark::DoNotOptimize(json);
        }
    }
}
BENCHMARK(BM_NodeToJsonOnly)->Unit(benchmark::kMillisecond);
} // namespace

namespace {

// The same document text, joined from one compact text per node: Qt 5 copies each
// object into a growing array, which costs more than writing the nodes one by one.
void BM_WriteNodesJsonJoined(benchmark::State& state)
{
    Nodes nodes(kNodeCount);
    std::size_t bytes = 0;
    for (auto _ : state) {
        QByteArray text("[");
        for (BenchNode* node : nodes.Get()) {
            // The text starts as a single bracket, so a size above 1 means a node has already been
            // added. The comma thus goes before every node but the first: two nodes give [a,b],
            // and none would give [].
            if (text.size() > 1) {
                text.append(',');
            }
            // Each node's JSON object is a temporary that goes once its text is appended, so the
            // objects of all nodes are never held together as they are in Write.
            text.append(QJsonDocument(node->ToJson()).toJson(QJsonDocument::Compact));
        }
        text.append(']');
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["nodes/s"] = benchmark::Counter(kNodeCount, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteNodesJsonJoined)->Unit(benchmark::kMillisecond);

} // namespace
