/*
 * Times three paths between the QML side and the scene: an expression evaluated down to the
 * command layer, one selection signal sent while many node wrappers are alive, and a reset of the
 * scene viewer model. The benchmarks share the host that Host() builds on its first call, and with
 * it one process-wide scene graph. That scene carries over between benchmarks, so one that needs
 * known content has to fill it itself, as the model reset does.
 */
#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperNode.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "support/ImportedCharacter.h"
#include "support/SilencedStdout.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace bridge_bench {

using namespace velk;

// The host lives to the end of the process, as in the program; the folders are private to this run.
jsengine::JSEngine* Host()
{
    // The initialiser of a local static runs once, so later calls get the same pointer.
    static jsengine::JSEngine* host = [] {
        test::IsolateUserFolders();
        // Qt keeps referring to argc and argv for as long as the application object lives, so they
        // are static and not locals of the lambda.
        static int argc = 1;
        static char name[] = "velk_jsengine_bench";
        static char* argv[] = { name, nullptr };
        new QGuiApplication(argc, argv);
        jsonengine::ExecutionStatus status;
        jsonengine::ExecuteJsonText(QStringLiteral("{}"), status);
        auto* created = jsengine::JSEngine::Create(new QQmlApplicationEngine());
        created->PublishContextProperties();
        return created;
    }();
    return host;
}

// A forwarded call made from QML, through the host's log lines and the JSON engine to the command layer.
void RunFromQml(benchmark::State& state, const char* expression)
{
    jsengine::JSEngine* host = Host();
    QQmlExpression qml(host->GetQmlEngine()->rootContext(), nullptr, QString::fromLatin1(expression));
    test::SilencedStdout silenced;
    for (auto _ : state)
        benchmark::DoNotOptimize(qml.evaluate());
    // Asked once after the loop, since hasError() tells of the last evaluation and every pass
    // evaluates the same expression.
    if (qml.hasError())
        state.SkipWithError(qml.error().toString().toUtf8().constData());
}

// defaultCamera.name runs node.getName, one of the logger's unrecorded commands (two log lines).
void BM_ForwardedCallFromQmlUnrecorded(benchmark::State& state)
{
    RunFromQml(state, "defaultCamera.name");
}
BENCHMARK(BM_ForwardedCallFromQmlUnrecorded)->Unit(benchmark::kMicrosecond);

// A node wrapper's select sends scene.selectByUuid, which the logger records (three log lines).
void BM_ForwardedCallFromQmlRecorded(benchmark::State& state)
{
    RunFromQml(state, "defaultCamera.select(false, false)");
}
BENCHMARK(BM_ForwardedCallFromQmlRecorded)->Unit(benchmark::kMicrosecond);

void BM_SelectionChangeWithLiveWrappers(benchmark::State& state)
{
    // All the wrappers are made for the one default camera, so 1000 wrappers need no 1000 nodes in
    // the scene. The vector owns them and destroys them on return, so they do not weigh on later
    // benchmarks.
    jsengine::JSEngine* host = Host();
    const std::string camera = command::Scene::GetDefaultCamera();
    std::vector<std::unique_ptr<jsengine::JSWrapperNode>> wrappers;
    for (int i = 0; i < state.range(0); ++i)
        wrappers.push_back(std::make_unique<jsengine::JSWrapperNode>(host, camera));
    for (auto _ : state)
        emit jsengine::GlobalSignals::GetInstance()->sceneSelectionChanged();
    state.counters["wrappers"] = static_cast<double>(wrappers.size());
}
BENCHMARK(BM_SelectionChangeWithLiveWrappers)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_OutlinerResetOfCharacters(benchmark::State& state)
{
    jsengine::JSEngine* host = Host();
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    {
        // Held only while the graph is built: the block ends before the loop, so this thread does
        // not hold the scene mutex during the timed resets.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        graph->Reset();
        // Each character gets its own name prefix, C0_ to C11_ for the argument 12.
        for (int i = 0; i < state.range(0); ++i)
            test::ImportSmallCharacter(*graph, "C" + std::to_string(i) + "_");
    }
    auto& model = host->GetApplicationObject()->GetCurrentSceneObject()->GetSceneViewerModel();
    for (auto _ : state)
        model.observerResetModel();
    state.counters["joints"] = static_cast<double>(command::Scene::GetNodes(scene::NodeTypes::Joint).size());
}
BENCHMARK(BM_OutlinerResetOfCharacters)->Arg(12)->Unit(benchmark::kMillisecond);

} // namespace bridge_bench
