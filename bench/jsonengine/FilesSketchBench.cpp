// Commands of files and of the drag through the engine, each beside the same command-layer call alone in the
// same run: the engine's share is the difference. Save and open work on the 60-joint, 6,000-key character; the
// drag moves that character's root with the translate brush, one mouse move per iteration.

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsonengine/JsonEngine.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/KeyedCharacter.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <mutex>
#include <string>

namespace files_sketch_bench {

using namespace velk;

scenegraph::SceneGraph& Graph()
{
    return *scenegraph::SceneGraph::GetInstance();
}

// The first text creates the engine, whose one-time start opens the log: in a private home, not the user's.
void StartEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        test::IsolateUserFolders();
        jsonengine::ExecutionStatus status;
        jsonengine::ExecuteJsonText(QStringLiteral("{}"), status);
    });
}

QString CommandText(const char* command, const QJsonObject& parameters)
{
    const QJsonObject text { { "object", "scene" }, { "command", command }, { "parameters", parameters } };
    return QString::fromUtf8(QJsonDocument(text).toJson(QJsonDocument::Compact));
}

// The keyed character on a fresh scene, saved once into `folder`; the file's path, empty on failure.
std::string SavedCharacter(const QTemporaryDir& folder)
{
    StartEngine();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        bench::BuildKeyedCharacter(Graph());
    }
    return command::Scene::Save(folder.filePath(QStringLiteral("character.qnvr")).toStdString());
}

void ResetScene()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    Graph().Reset();
}

void ClearScene()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    Graph().Clear();
}

void BM_SaveThroughEngine(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    const QString text = CommandText("save", { { "URL", QString::fromStdString(path) } });
    jsonengine::ExecutionStatus status;
    for (auto _ : state) {
        if (jsonengine::ExecuteJsonText(text, status).toStdString() != path) {
            state.SkipWithError("save failed");
            break;
        }
    }
    ClearScene();
}
BENCHMARK(BM_SaveThroughEngine)->Unit(benchmark::kMillisecond);

void BM_SaveCommandAlone(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    for (auto _ : state) {
        if (command::Scene::Save(path) != path) {
            state.SkipWithError("save failed");
            break;
        }
    }
    ClearScene();
}
BENCHMARK(BM_SaveCommandAlone)->Unit(benchmark::kMillisecond);

// Each open starts from a new default scene.
void BM_OpenFileThroughEngine(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    const QString text = CommandText("openFile", { { "URL", QString::fromStdString(path) } });
    jsonengine::ExecutionStatus status;
    for (auto _ : state) {
        state.PauseTiming();
        ResetScene();
        state.ResumeTiming();
        if (jsonengine::ExecuteJsonText(text, status) != QStringLiteral("true")) {
            state.SkipWithError("open failed");
            break;
        }
    }
    ClearScene();
}
BENCHMARK(BM_OpenFileThroughEngine)->Unit(benchmark::kMillisecond);

void BM_OpenFileCommandAlone(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ResetScene();
        state.ResumeTiming();
        if (command::Scene::OpenFile(path) != "true") {
            state.SkipWithError("open failed");
            break;
        }
    }
    ClearScene();
}
BENCHMARK(BM_OpenFileCommandAlone)->Unit(benchmark::kMillisecond);

// The keyed character with its root transform selected under the translate brush; the root's uuid.
std::string DragScene()
{
    StartEngine();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    bench::BuildKeyedCharacter(Graph());
    const std::string tool = command::SceneImpl::GetDefaultToolSettings();
    Graph().SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK);
    Graph().SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane);
    const std::string root = command::SceneImpl::GetNodeByName("Character");
    command::SceneImpl::SelectByUuid(root, true, false);
    return root;
}

// One mouse move: the step moves the root; the solve waits for the render thread's update.
void BM_ManipulateSelectedNodesThroughEngine(benchmark::State& state)
{
    const std::string root = DragScene();
    const QString texts[] = {
        CommandText("manipulateSelectedNodes", { { "deltaX", "1" }, { "deltaY", "-1" } }),
        CommandText("manipulateSelectedNodes", { { "deltaX", "-1" }, { "deltaY", "1" } }),
    };
    jsonengine::ExecutionStatus status;
    std::size_t next = 0;
    for (auto _ : state) {
        if (jsonengine::ExecuteJsonText(texts[next], status).toStdString() != root) {
            state.SkipWithError("the root did not move");
            break;
        }
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations());
    ClearScene();
}
BENCHMARK(BM_ManipulateSelectedNodesThroughEngine)->Unit(benchmark::kMicrosecond);

void BM_ManipulateSelectedNodesCommandAlone(benchmark::State& state)
{
    const std::string root = DragScene();
    double delta = 1.0;
    for (auto _ : state) {
        if (command::Scene::ManipulateSelectedNodes(delta, -delta) != root) {
            state.SkipWithError("the root did not move");
            break;
        }
        delta = -delta;
    }
    state.SetItemsProcessed(state.iterations());
    ClearScene();
}
BENCHMARK(BM_ManipulateSelectedNodesCommandAlone)->Unit(benchmark::kMicrosecond);

} // namespace files_sketch_bench
