// The scene file layer (QSaveFile, container, progress steps, checks) on the 60-joint, 6,000-key character,
// beside the document work it wraps, timed alone in the same run: the text writer and the container's compression
// for a save, uncompressing, parsing and building for an open. The file layer's share is the difference. Saves
// compress on several threads: their CPU time is the whole process's.

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "importexport/SceneFile.h"
#include "scenegraph/KeyedCharacter.h"
#include "scenegraph/SceneGraph.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <string>

namespace {

using namespace velk;

scenegraph::SceneGraph& Graph()
{
    return *scenegraph::SceneGraph::GetInstance();
}

// The keyed character saved once into `folder`; returns the file's path, empty on failure.
std::string SavedCharacter(const QTemporaryDir& folder, int keysPerJoint = bench::kKeyedCharacterKeysPerJoint)
{
    command::CommandImpl::InstallServices();
    bench::BuildKeyedCharacter(Graph(), false, keysPerJoint);
    return command::Scene::Save(folder.filePath(QStringLiteral("character.qnvr")).toStdString());
}

void BM_SaveSceneFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    for (auto _ : state) {
        if (command::Scene::Save(path).empty()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(QFile(QString::fromStdString(path)).size());
    Graph().Clear();
}
BENCHMARK(BM_SaveSceneFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DocumentAndCompressAlone(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    bench::BuildKeyedCharacter(Graph());
    for (auto _ : state) {
        const QByteArray block = qCompress(Graph().ToJsonDocument().toJson(QJsonDocument::Compact));
        benchmark::DoNotOptimize(block.constData());
    }
    Graph().Clear();
}
BENCHMARK(BM_DocumentAndCompressAlone)->Unit(benchmark::kMillisecond);

// The same bytes by the document's text writer and the container the save writes, then in one stream as
// qCompress makes it.
void BM_TextAndCompressAlone(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    bench::BuildKeyedCharacter(Graph());
    int bytes = 0;
    for (auto _ : state) {
        const QByteArray block = importexport::SceneFile::Compress(Graph().ToJsonText());
        bytes = block.size();
        benchmark::DoNotOptimize(block.constData());
    }
    state.counters["bytes"] = bytes;
    Graph().Clear();
}
BENCHMARK(BM_TextAndCompressAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_TextAndOneStreamCompressAlone(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    bench::BuildKeyedCharacter(Graph());
    int bytes = 0;
    for (auto _ : state) {
        const QByteArray block = qCompress(Graph().ToJsonText());
        bytes = block.size();
        benchmark::DoNotOptimize(block.constData());
    }
    state.counters["bytes"] = bytes;
    Graph().Clear();
}
BENCHMARK(BM_TextAndOneStreamCompressAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Each open starts from a new default scene, as the document-only run does.
void OpenFromNewScenes(benchmark::State& state, int keysPerJoint)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder, keysPerJoint);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Graph().Reset();
        state.ResumeTiming();
        if (command::Scene::OpenFile(path) != "true") {
            state.SkipWithError("open failed");
            break;
        }
    }
    Graph().Clear();
}

void BM_OpenSceneFile(benchmark::State& state)
{
    OpenFromNewScenes(state, bench::kKeyedCharacterKeysPerJoint);
}
BENCHMARK(BM_OpenSceneFile)->Unit(benchmark::kMillisecond);

// Each open replaces the character the one before opened, as a user opening a scene over their work does.
void BM_OpenSceneFileOverTheCharacter(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    for (auto _ : state) {
        if (command::Scene::OpenFile(path) != "true") {
            state.SkipWithError("open failed");
            break;
        }
    }
    Graph().Clear();
}
BENCHMARK(BM_OpenSceneFileOverTheCharacter)->Unit(benchmark::kMillisecond);

// Open's growth with the scene: 6,000, 24,000 and 96,000 keys; keys_per_s should stay flat.
void BM_OpenSceneFileGrowth(benchmark::State& state)
{
    const int keysPerJoint = static_cast<int>(state.range(0));
    OpenFromNewScenes(state, keysPerJoint);
    const double keys = static_cast<double>(keysPerJoint) * bench::kKeyedCharacterJoints;
    state.counters["keys"] = keys;
    state.counters["keys_per_s"] = benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenSceneFileGrowth)
    ->Arg(bench::kKeyedCharacterKeysPerJoint)
    ->Arg(4 * bench::kKeyedCharacterKeysPerJoint)
    ->Arg(16 * bench::kKeyedCharacterKeysPerJoint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

void BM_UncompressAndReadAlone(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    QFile file(QString::fromStdString(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    const QByteArray block = file.readAll();
    for (auto _ : state) {
        state.PauseTiming();
        Graph().Reset();
        state.ResumeTiming();
        if (Graph().FromJsonText(qUncompress(block), true).empty()) {
            state.SkipWithError("the document built nothing");
            break;
        }
    }
    Graph().Clear();
}
BENCHMARK(BM_UncompressAndReadAlone)->Unit(benchmark::kMillisecond);

// The loader's part of an open: read, uncompress, parse, check, build; without the command's after-load steps
// (renderer queue, undo baseline), which the open adds.
void BM_ReadSceneFileLayer(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Graph().Reset();
        state.ResumeTiming();
        importexport::SceneFile file;
        if (!file.Read(path) || !file.CheckDocument() || file.Load(true).empty()) {
            state.SkipWithError("the file layer refused the file");
            break;
        }
    }
    Graph().Clear();
}
BENCHMARK(BM_ReadSceneFileLayer)->Unit(benchmark::kMillisecond);

// The round trip a user makes: save, then open what was saved.
void BM_SaveAndOpenRoundTrip(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    for (auto _ : state) {
        if (command::Scene::Save(path).empty() || command::Scene::OpenFile(path) != "true") {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    Graph().Clear();
}
BENCHMARK(BM_SaveAndOpenRoundTrip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
