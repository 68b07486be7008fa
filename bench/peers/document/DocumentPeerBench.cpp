// The scene document of a 60-joint character with 6,000 keys, written and opened the ways a user waits for
// (the text, and the compressed file form the save command writes), through Qt's tree and through the text path,
// beside RapidJSON parsing and writing the same text and zlib on the same bytes. thread_ms is this thread's
// processor time per iteration and x_floor its ratio to the floor's: RapidJSON alone, plus zlib for the file form.

#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QByteArray>
#include <QJsonDocument>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using velk::scenegraph::SceneGraph;
namespace T = velk::scene::NodeTypes;

constexpr int kJoints = 60;
constexpr int kKeysPerJoint = 100;

// A chain of 60 joints, each driven by a translation curve of 100 keys, on a fresh default scene.
void BuildCharacter(SceneGraph& graph)
{
    graph.Reset();
    graph.InitAnimLayers();
    auto* root = new velk::scene::Transform("Character", T::Transform);
    velk::scene::BaseNode* parent = root;
    for (int j = 0; j < kJoints; ++j) {
        auto* joint = new velk::skeleton::Joint("Joint" + std::to_string(j));
        parent->AddChild(joint);
        parent = joint;
    }
    std::vector<velk::scenegraph::SGBaseNode*> created;
    graph.ImportNodeTree(root, created, nullptr);
    int j = 0;
    for (const std::string& joint : graph.GetNodesOfType(T::Joint)) {
        const std::string curve = graph.CreateNode(T::TAnimCurve, "Curve");
        for (int k = 0; k < kKeysPerJoint; ++k) {
            const std::string key = graph.CreateNode(T::TKey, "Key");
            // Key values as an animation has them: mostly not integral.
            graph.SetAttributeValue<double>(key, "KnotValue", 0.01 * k * (j + 1) + 0.1234567);
            graph.Connect(key, "Self", curve, "ControlPoints");
        }
        graph.Connect(curve, "CurrentT", joint, "LocalTranslation");
        ++j;
    }
    graph.ResetUndoBaseline();
}

// The character's compact text, written once through Qt's tree.
const QByteArray& CharacterText()
{
    static const QByteArray gText = [] {
        SceneGraph& graph = *SceneGraph::GetInstance();
        BuildCharacter(graph);
        QByteArray text = graph.ToJsonDocument().toJson(QJsonDocument::Compact);
        graph.Clear();
        return text;
    }();
    return gText;
}

// The calling thread's processor time: on a shared machine it is what the work itself costs.
double ThreadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double MedianMilliseconds(const std::function<void()>& work, int runs = 5)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadMilliseconds();
        work();
        times.push_back(ThreadMilliseconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void RapidJsonParse(const QByteArray& text)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(text.constData(), static_cast<std::size_t>(text.size()));
    if (document.HasParseError()) {
        std::abort();
    }
    benchmark::DoNotOptimize(document.IsObject());
}

// Writing needs a tree to write; it is parsed once outside the timing.
struct RapidJsonTree {
    rapidjson::Document document;
    RapidJsonTree() { document.Parse(CharacterText().constData(), static_cast<std::size_t>(CharacterText().size())); }
    std::size_t Write() const
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        return buffer.GetSize();
    }
};

double ParseFloorMs()
{
    static const double gFloor = MedianMilliseconds([] { RapidJsonParse(CharacterText()); });
    return gFloor;
}

double WriteFloorMs()
{
    static const RapidJsonTree gTree;
    static const double gFloor = MedianMilliseconds([] { benchmark::DoNotOptimize(gTree.Write()); });
    return gFloor;
}

// Per iteration, this thread's processor time and its ratio to the floor's.
void ReportAgainstFloor(benchmark::State& state, double totalMs, double floorMs)
{
    const double perIteration
        = totalMs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["thread_ms"] = perIteration;
    state.counters["floor_ms"] = floorMs;
    state.counters["x_floor"] = perIteration / floorMs;
}

double CompressFloorMs()
{
    static const double gFloor
        = MedianMilliseconds([] { benchmark::DoNotOptimize(qCompress(CharacterText()).size()); });
    return gFloor;
}

double UncompressFloorMs()
{
    static const QByteArray gCompressed = qCompress(CharacterText());
    static const double gFloor = MedianMilliseconds([] { benchmark::DoNotOptimize(qUncompress(gCompressed).size()); });
    return gFloor;
}

enum class Form { Text, File };

template <typename Write> void WriteDocument(benchmark::State& state, Form form, Write write)
{
    const double floorMs = WriteFloorMs() + (form == Form::File ? CompressFloorMs() : 0.0);
    SceneGraph& graph = *SceneGraph::GetInstance();
    BuildCharacter(graph);
    // The first writing evaluates the keys' outputs, which is curve evaluation's cost, not the writer's.
    benchmark::DoNotOptimize(write(graph).size());
    std::size_t bytes = 0;
    double totalMs = 0.0;
    for (auto _ : state) {
        const double start = ThreadMilliseconds();
        QByteArray text = write(graph);
        if (text.isEmpty()) {
            state.SkipWithError("the document was not written");
            break;
        }
        if (form == Form::File) {
            text = qCompress(text);
        }
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
        totalMs += ThreadMilliseconds() - start;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    ReportAgainstFloor(state, totalMs, floorMs);
    graph.Clear();
}

QByteArray WriteThroughQtTree(SceneGraph& graph)
{
    return graph.ToJsonDocument().toJson(QJsonDocument::Compact);
}

QByteArray WriteText(SceneGraph& graph)
{
    return graph.ToJsonText();
}

void BM_WriteText_QtTree(benchmark::State& state)
{
    WriteDocument(state, Form::Text, WriteThroughQtTree);
}
BENCHMARK(BM_WriteText_QtTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteText_TextPath(benchmark::State& state)
{
    WriteDocument(state, Form::Text, WriteText);
}
BENCHMARK(BM_WriteText_TextPath)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteFile_QtTree(benchmark::State& state)
{
    WriteDocument(state, Form::File, WriteThroughQtTree);
}
BENCHMARK(BM_WriteFile_QtTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteFile_TextPath(benchmark::State& state)
{
    WriteDocument(state, Form::File, WriteText);
}
BENCHMARK(BM_WriteFile_TextPath)->Unit(benchmark::kMillisecond)->Iterations(3);

template <typename Open> void OpenDocument(benchmark::State& state, Form form, Open open)
{
    SceneGraph& graph = *SceneGraph::GetInstance();
    const QByteArray input = form == Form::File ? qCompress(CharacterText()) : CharacterText();
    const double floorMs = ParseFloorMs() + (form == Form::File ? UncompressFloorMs() : 0.0);
    double totalMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        graph.Reset();
        state.ResumeTiming();
        const double start = ThreadMilliseconds();
        const QByteArray text = form == Form::File ? qUncompress(input) : input;
        const std::vector<std::string> read = open(graph, text);
        totalMs += ThreadMilliseconds() - start;
        if (read.empty()) {
            state.SkipWithError("the document was refused");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(input.size());
    ReportAgainstFloor(state, totalMs, floorMs);
    graph.Clear();
}

std::vector<std::string> OpenThroughQtTree(SceneGraph& graph, const QByteArray& text)
{
    return graph.FromJsonDocument(QJsonDocument::fromJson(text), true);
}

std::vector<std::string> OpenText(SceneGraph& graph, const QByteArray& text)
{
    return graph.FromJsonText(text, true);
}

void BM_OpenText_QtTree(benchmark::State& state)
{
    OpenDocument(state, Form::Text, OpenThroughQtTree);
}
BENCHMARK(BM_OpenText_QtTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenText_TextPath(benchmark::State& state)
{
    OpenDocument(state, Form::Text, OpenText);
}
BENCHMARK(BM_OpenText_TextPath)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenFile_QtTree(benchmark::State& state)
{
    OpenDocument(state, Form::File, OpenThroughQtTree);
}
BENCHMARK(BM_OpenFile_QtTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenFile_TextPath(benchmark::State& state)
{
    OpenDocument(state, Form::File, OpenText);
}
BENCHMARK(BM_OpenFile_TextPath)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floors: RapidJSON on the same text, and zlib on the same bytes (the file form's share of a save or an open).
void BM_Floor_RapidJsonParse(benchmark::State& state)
{
    const QByteArray& text = CharacterText();
    for (auto _ : state) {
        RapidJsonParse(text);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Floor_RapidJsonParse)->Unit(benchmark::kMillisecond);

void BM_Floor_RapidJsonWrite(benchmark::State& state)
{
    const RapidJsonTree tree;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = tree.Write();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Floor_RapidJsonWrite)->Unit(benchmark::kMillisecond);

void BM_Floor_Compress(benchmark::State& state)
{
    const QByteArray& text = CharacterText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qCompress(text).size());
    }
}
BENCHMARK(BM_Floor_Compress)->Unit(benchmark::kMillisecond);

void BM_Floor_Uncompress(benchmark::State& state)
{
    const QByteArray compressed = qCompress(CharacterText());
    for (auto _ : state) {
        benchmark::DoNotOptimize(qUncompress(compressed).size());
    }
}
BENCHMARK(BM_Floor_Uncompress)->Unit(benchmark::kMillisecond);

} // namespace
