// Commands of files and of the drag through the engine, each beside the same command-layer call alone, run by
// turns in the same benchmark: the engine's share is the difference. Save and open work on the 60-joint, 6,000-key
// character; the drag moves that character's root with the translate brush, one mouse move per iteration.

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

#include <chrono>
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

// Runs `engine` and `alone` by turns, each timed on its own, so that a loaded machine slows both alike; the
// iteration time is the engine's, the counters give both means and the engine's extra share in percent. A run
// whose step fails is reported as an error, not as a time.
template <typename Prepare, typename Engine, typename Alone>
void CompareByTurns(benchmark::State& state, Prepare&& prepare, Engine&& engine, Alone&& alone)
{
    using Clock = std::chrono::steady_clock;
    // One run of `step` after `prepare`, timed; false when the step failed.
    const auto timed = [&prepare](auto& step, double& seconds) {
        prepare();
        const Clock::time_point start = Clock::now();
        const bool ran = step();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return ran;
    };
    double engineSeconds = 0.0;
    double aloneSeconds = 0.0;
    bool engineFirst = true;
    for (auto _ : state) {
        double engineTime = 0.0;
        double aloneTime = 0.0;
        // Which goes first alternates, so that neither always finds the other's caches warm.
        const bool ran = engineFirst ? timed(engine, engineTime) && timed(alone, aloneTime)
                                     : timed(alone, aloneTime) && timed(engine, engineTime);
        if (!ran) {
            state.SkipWithError("a run failed");
            return;
        }
        engineFirst = !engineFirst;
        engineSeconds += engineTime;
        aloneSeconds += aloneTime;
        state.SetIterationTime(engineTime);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = 1e3 * engineSeconds / runs;
    state.counters["alone_ms"] = 1e3 * aloneSeconds / runs;
    state.counters["engine_extra_pct"]
        = aloneSeconds > 0.0 ? 100.0 * (engineSeconds - aloneSeconds) / aloneSeconds : 0.0;
}

void BM_SaveEngineBesideCommandLayer(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    const QString text = CommandText("save", { { "URL", QString::fromStdString(path) } });
    jsonengine::ExecutionStatus status;
    CompareByTurns(
        state, [] {}, [&] { return jsonengine::ExecuteJsonText(text, status).toStdString() == path; },
        [&] { return command::Scene::Save(path) == path; });
    ClearScene();
}
BENCHMARK(BM_SaveEngineBesideCommandLayer)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each open starts from a new default scene, made outside the timed part.
void BM_OpenFileEngineBesideCommandLayer(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = SavedCharacter(folder);
    if (path.empty()) {
        state.SkipWithError("the character could not be saved");
        return;
    }
    const QString text = CommandText("openFile", { { "URL", QString::fromStdString(path) } });
    jsonengine::ExecutionStatus status;
    CompareByTurns(
        state, &ResetScene, [&] { return jsonengine::ExecuteJsonText(text, status) == QStringLiteral("true"); },
        [&] { return command::Scene::OpenFile(path) == "true"; });
    ClearScene();
}
BENCHMARK(BM_OpenFileEngineBesideCommandLayer)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// One mouse move, back and forth: the step moves the root; the solve waits for the render thread's update.
void BM_ManipulateSelectedNodesEngineBesideCommandLayer(benchmark::State& state)
{
    const std::string root = DragScene();
    const QString texts[] = {
        CommandText("manipulateSelectedNodes", { { "deltaX", "1" }, { "deltaY", "-1" } }),
        CommandText("manipulateSelectedNodes", { { "deltaX", "-1" }, { "deltaY", "1" } }),
    };
    jsonengine::ExecutionStatus status;
    std::size_t next = 0;
    CompareByTurns(
        state, [] {}, [&] { return jsonengine::ExecuteJsonText(texts[next], status).toStdString() == root; },
        [&] {
            const double delta = next == 0 ? -1.0 : 1.0;
            next = 1 - next;
            return command::Scene::ManipulateSelectedNodes(delta, -delta) == root;
        });
    state.SetItemsProcessed(state.iterations());
    ClearScene();
}
BENCHMARK(BM_ManipulateSelectedNodesEngineBesideCommandLayer)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace files_sketch_bench
