#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsonengine/JsonEngine.h"
#include "jsonengine/RequiredKeys.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <mutex>
#include <string>
#include <vector>

namespace cameranodequerybench {

using namespace velk;

constexpr std::size_t kSceneNodes = 2000;

// The first text creates the engine, whose one-time start opens the log: in a private home, not the user's.
QString Execute(const QString& text, jsonengine::ExecutionStatus& status)
{
    static std::once_flag once;
    std::call_once(once, [] { test::IsolateUserFolders(); });
    return jsonengine::ExecuteJsonText(text, status);
}

QString CommandText(const char* object, const char* command, const QString& parameters)
{
    return QStringLiteral(R"({"object":"%1","command":"%2","parameters":{%3}})")
        .arg(QLatin1String(object), QLatin1String(command), parameters);
}

// A fresh default scene, built the way the engine's one-time start builds it.
scenegraph::SceneGraph& FreshScene()
{
    jsonengine::ExecutionStatus status;
    Execute(QStringLiteral("{}"), status);
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    graph.Reset();
    graph.InitAnimLayers();
    graph.ResetUndoBaseline();
    return graph;
}

void ClearScene(scenegraph::SceneGraph& graph)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    graph.Reset();
    graph.ResetUndoBaseline();
}

// One mouse move of an orbit drag on the default camera, as the view's mouse handling sends it: the text
// parsed, dispatched, the camera turned under the mutex, the signal and redraw request, the reply. The
// deltas alternate so that the camera stays near where it started. Items are drag events.
void BM_CameraOrbitPerDragEvent(benchmark::State& state)
{
    FreshScene();
    jsonengine::ExecutionStatus status;
    const QString camera = Execute(CommandText("scene", "getDefaultCamera", QString()), status);
    const QString texts[] = {
        CommandText("camera", "orbit", QStringLiteral(R"("uuid":"%1","deltaX":"3","deltaY":"-2")").arg(camera)),
        CommandText("camera", "orbit", QStringLiteral(R"("uuid":"%1","deltaX":"-3","deltaY":"2")").arg(camera)),
    };
    std::size_t next = 0;
    QString response;
    for (auto _ : state) {
        response = Execute(texts[next], status);
        next = 1 - next;
    }
    if (camera.size() != 36 || response != QStringLiteral("done")) {
        state.SkipWithError("the orbit was not answered \"done\"");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraOrbitPerDragEvent)->Unit(benchmark::kMicrosecond);

// The default nodes and enough transforms to make 2,000 nodes.
scenegraph::SceneGraph& SceneOf2000Nodes()
{
    scenegraph::SceneGraph& graph = FreshScene();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    for (std::size_t i = graph.GetAllNodeUuids().size(); i < kSceneNodes; ++i) {
        graph.CreateNode(scene::NodeTypes::Transform, "Transform" + std::to_string(i));
    }
    graph.ResetUndoBaseline();
    return graph;
}

// Every node of a 2,000-node scene listed as one uuid list text, through the JSON text.
void BM_SceneGetNodes2000(benchmark::State& state)
{
    scenegraph::SceneGraph& graph = SceneOf2000Nodes();
    jsonengine::ExecutionStatus status;
    const QString text = CommandText("scene", "getNodes", QString());
    QString response;
    for (auto _ : state) {
        response = Execute(text, status);
    }
    // 36 characters and a separator per node, and the brackets.
    if (static_cast<std::size_t>(response.size()) != kSceneNodes * 37 + 1) {
        state.SkipWithError("the list does not hold every node");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["nodes"] = static_cast<double>(kSceneNodes);
    ClearScene(graph);
}
BENCHMARK(BM_SceneGetNodes2000)->Unit(benchmark::kMicrosecond);

// The same list without the JSON text: the locked lookup and the list text only, the command's own share.
void BM_SceneGetNodes2000LookupAndListOnly(benchmark::State& state)
{
    scenegraph::SceneGraph& graph = SceneOf2000Nodes();
    std::string response;
    for (auto _ : state) {
        response = jsonengine::UuidListResponse(command::Scene::GetNodes());
    }
    if (response.size() != kSceneNodes * 37 + 1) {
        state.SkipWithError("the list does not hold every node");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["nodes"] = static_cast<double>(kSceneNodes);
    ClearScene(graph);
}
BENCHMARK(BM_SceneGetNodes2000LookupAndListOnly)->Unit(benchmark::kMicrosecond);

// The JSON form of one joint of a ten-joint chain, as the properties panel asks for it: every attribute with
// its value brought up to date, written as indented text inside the reply.
void BM_NodeGetInfosOfAJoint(benchmark::State& state)
{
    scenegraph::SceneGraph& graph = FreshScene();
    std::string joint;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        auto* root = new scene::Transform("Character", scene::NodeTypes::Transform);
        scene::BaseNode* parent = root;
        for (int j = 0; j < 10; ++j) {
            auto* child = new skeleton::Joint("Joint" + std::to_string(j));
            child->SetAnatomicalType(5);
            child->SetCenter(maths::Real3(0.0, 0.1, 0.0));
            parent->AddChild(child);
            parent = child;
        }
        std::vector<scenegraph::SGBaseNode*> created;
        graph.ImportNodeTree(root, created, nullptr);
        graph.ResetUndoBaseline();
        joint = graph.GetNodeUuidByName(scene::NodeTypes::Joint, "Joint5");
    }
    jsonengine::ExecutionStatus status;
    const QString text
        = CommandText("node", "getInfos", QStringLiteral(R"("uuid":"%1")").arg(QString::fromStdString(joint)));
    QString response;
    for (auto _ : state) {
        response = Execute(text, status);
    }
    if (joint.empty() || !response.contains(QStringLiteral("\"AnatomicalType\""))) {
        state.SkipWithError("the joint's form was not answered");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(response.toUtf8().size());
    ClearScene(graph);
}
BENCHMARK(BM_NodeGetInfosOfAJoint)->Unit(benchmark::kMicrosecond);

} // namespace cameranodequerybench
