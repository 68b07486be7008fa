#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperScene.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/ImportedCharacter.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QUrl>

#include <string>
#include <vector>

namespace bridge_bench {
// The one host of the binary (BridgeBench.cpp): the host is created once per process.
velk::jsengine::JSEngine* Host();
} // namespace bridge_bench

namespace scene_object_drag_bench {

using namespace velk;

// Reads every IK manager's output under the scene mutex, as the render thread's update step does; that
// read runs the solve.
void SolveAsTheRendererDoes()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const std::string& manager : graph->GetNodesOfType(scene::NodeTypes::NumIKManager)) {
        bool value = false;
        graph->GetAttributeValue(manager, "ForceUpdate", value);
    }
}

// A fresh scene holding one character of 50 joints: a spine of 10 with four limbs of 10 under its top.
// Returns the uuid of the last joint of the first limb.
std::string FiftyJointCharacter()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    graph->Reset();
    graph->InitAnimLayers();
    auto* root = new scene::Transform("Character", scene::NodeTypes::Transform);
    skeleton::Joint* parent = nullptr;
    skeleton::Joint* chest = nullptr;
    auto add = [&](const std::string& name, skeleton::Joint* under, const maths::Real3& offset) {
        auto* joint = new skeleton::Joint(name);
        joint->SetAnatomicalType(5);
        joint->SetCenter(offset);
        (under ? static_cast<scene::BaseNode*>(under) : static_cast<scene::BaseNode*>(root))->AddChild(joint);
        return joint;
    };
    for (int i = 0; i < 10; ++i)
        parent = chest = add("Spine" + std::to_string(i), parent, maths::Real3(0.0, i == 0 ? 1.0 : 0.08, 0.0));
    const maths::Real3 directions[] = { { 0.1, 0.0, 0.0 }, { -0.1, 0.0, 0.0 }, { 0.0, 0.1, 0.0 }, { 0.0, 0.0, 0.1 } };
    for (int limb = 0; limb < 4; ++limb) {
        parent = chest;
        for (int i = 0; i < 10; ++i)
            parent = add("Limb" + std::to_string(limb) + "_" + std::to_string(i), parent, directions[limb]);
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph->ImportNodeTree(root, created, nullptr);
    graph->ResetUndoBaseline();
    return graph->GetNodeUuidByName(scene::NodeTypes::Joint, "Limb0_9");
}

// Press, 60 pointer moves and release from QML with the translate-with-IK brush. With the solve, each drag
// is one version, taken back (untimed) so that every iteration drags the same pose.
void BM_IkDragFromQmlOnFiftyJoints(benchmark::State& state)
{
    jsengine::JSEngine* host = bridge_bench::Host();
    const std::string hand = FiftyJointCharacter();
    command::Scene::SelectByUuid(hand, true, false);
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::TranslateIK));
    command::Scene::SetManipulationMode(static_cast<unsigned>(scene::ManipulationMode::CameraPlane));
    QQmlContext* context = host->GetQmlEngine()->rootContext();
    QQmlExpression start(context, nullptr, QStringLiteral("currentScene.startNodesManipulation()"));
    QQmlExpression move(context, nullptr, QStringLiteral("currentScene.manipulateSelectedNodes(2, -1)"));
    QQmlExpression end(context, nullptr, QStringLiteral("currentScene.endNodesManipulation()"));
    const bool solve = state.range(0) != 0;
    for (auto _ : state) {
        start.evaluate();
        for (int i = 0; i < 60; ++i) {
            move.evaluate();
            if (solve)
                SolveAsTheRendererDoes();
        }
        end.evaluate();
        if (!solve)
            continue;
        // Only a solved drag changes the pose, and so makes the one version of its release.
        state.PauseTiming();
        const bool undone = command::Scene::Undo();
        const bool again = command::Scene::Undo();
        state.ResumeTiming();
        if (!undone || again) {
            state.SkipWithError("a drag did not make exactly one version");
            break;
        }
    }
    if (start.hasError() || move.hasError() || end.hasError())
        state.SkipWithError("a QML call failed");
    state.counters["moves"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()));
    state.counters["perMove"] = benchmark::Counter(
        60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["joints"] = static_cast<double>(command::Scene::GetNodes(scene::NodeTypes::Joint).size());
}
// Arg 0: the GUI thread's share alone; arg 1: with the render thread's solve after every move.
BENCHMARK(BM_IkDragFromQmlOnFiftyJoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One playback tick through the timer's slot, on the small character.
void BM_PlaybackTickThroughTheTimerSlot(benchmark::State& state)
{
    jsengine::JSEngine* host = bridge_bench::Host();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        graph->Reset();
        graph->InitAnimLayers();
        test::ImportSmallCharacter(*graph);
        graph->ResetUndoBaseline();
    }
    jsengine::JSWrapperScene* scene = host->GetApplicationObject()->GetCurrentSceneObject();
    for (auto _ : state)
        scene->onPlaybackTimerTriggered();
    state.counters["frame"] = command::Scene::GetCurrentFrame();
}
BENCHMARK(BM_PlaybackTickThroughTheTimerSlot)->Unit(benchmark::kMicrosecond);

// mergeFiles of three scene files, each one small character, into an empty scene, with the context
// properties published again at the end. The scene is emptied again untimed.
void BM_MergeThreeSceneFilesAndPublish(benchmark::State& state)
{
    jsengine::JSEngine* host = bridge_bench::Host();
    const QString folder = QString::fromStdString(test::MakeTempDir("mergebench"));
    QVariantList urls;
    for (int i = 0; i < 3; ++i) {
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
            graph->Reset();
            graph->InitAnimLayers();
            test::ImportSmallCharacter(*graph, "C" + std::to_string(i) + "_");
            test::AddDefaultPose(*graph);
        }
        const QString path = folder + QStringLiteral("/character%1.qnvr").arg(i);
        if (command::Scene::Save(path.toStdString()) != path.toStdString()) {
            state.SkipWithError("the scene files could not be written");
            return;
        }
        urls.append(QUrl::fromLocalFile(path));
    }
    jsengine::JSWrapperScene* scene = host->GetApplicationObject()->GetCurrentSceneObject();
    const QVariant list = QVariant::fromValue(urls);
    for (auto _ : state) {
        state.PauseTiming();
        command::Scene::CreateNew();
        state.ResumeTiming();
        if (!scene->mergeFiles(list)) {
            state.SkipWithError("a merge failed");
            break;
        }
    }
    state.counters["joints"] = static_cast<double>(command::Scene::GetNodes(scene::NodeTypes::Joint).size());
}
BENCHMARK(BM_MergeThreeSceneFilesAndPublish)->Unit(benchmark::kMillisecond);

} // namespace scene_object_drag_bench
