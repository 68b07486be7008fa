#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Joint.h"
#include "command/RecordingRendererFacade.h"
#include "command/Scene.h"
#include "jsonengine/JsonEngine.h"
#include "jsonengine/StartEngineOnce.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/SilencedStdout.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace grapheditbench {

using namespace velk;

constexpr int kChains = 4;
constexpr int kChainLength = 6;
constexpr std::size_t kSelected = 20;

// A new scene with a character of four chains of six joints under a six-degrees-of-freedom root, imported as
// a file import brings a skeleton in, with its IK manager; returns 20 joints below the root, chain by chain.
std::vector<std::string> ImportChains()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    graph->Reset();
    graph->InitAnimLayers();
    auto* character = new scene::Transform("BenchCharacter", scene::NodeTypes::Transform);
    auto* root = new skeleton::Joint("Root");
    root->SetAnatomicalType(7);
    root->SetCenter(maths::Real3(0.0, 1.0, 0.0));
    character->AddChild(root);
    std::vector<std::string> names;
    for (int chain = 0; chain < kChains; ++chain) {
        skeleton::Joint* parent = root;
        for (int link = 0; link < kChainLength; ++link) {
            const std::string name = "Chain" + std::to_string(chain) + "_" + std::to_string(link);
            auto* joint = new skeleton::Joint(name);
            joint->SetAnatomicalType(5);
            joint->SetCenter(link == 0 ? maths::Real3(0.1 * (chain - 1.5), 0.0, 0.0) : maths::Real3(0.0, 0.15, 0.0));
            parent->AddChild(joint);
            parent = joint;
            names.push_back(name);
        }
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph->ImportNodeTree(character, created, nullptr);
    graph->ResetUndoBaseline();
    std::vector<std::string> joints;
    for (const std::string& name : names) {
        if (joints.size() < kSelected) {
            joints.push_back(graph->GetNodeUuidByName(scene::NodeTypes::Joint, name));
        }
    }
    return joints;
}

// On a freshly imported character, selects the joints and runs `attach`, which alone is measured, then checks
// that it made one effector per joint. A fresh scene each time: the undo history lives in the graph as nodes,
// so undoing the attach instead would leave a graph that grows with every iteration.
template <typename Attach> void RunAttach(benchmark::State& state, Attach&& attach)
{
    bench::StartEngineOnce();
    auto* recorder = dynamic_cast<command::RecordingRendererFacade*>(command::CommandImpl::GetRenderer());
    test::SilencedStdout silenced;
    std::size_t joints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> selection = ImportChains();
        joints = selection.size();
        command::Scene::SelectByUuids(selection, true, false);
        if (recorder != nullptr) {
            recorder->ClearCalls();
        }
        state.ResumeTiming();
        const std::size_t made = attach();
        if (made != kSelected || joints != kSelected) {
            state.SkipWithError("no effector for every selected joint");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(joints));
}

// The JSON path: parse, dispatch, the command layer's attach and the "[a,b,...]" reply.
void BM_AttachNumIKEffectorJson(benchmark::State& state)
{
    const QString text = QStringLiteral(R"({"object":"scene","command":"attachNumIKEffector","parameters":{}})");
    jsonengine::ExecutionStatus status;
    RunAttach(state, [&text, &status] {
        const QString response = jsonengine::ExecuteJsonText(text, status);
        return response.startsWith('[') && response.endsWith(']') && response.size() > 2
            ? static_cast<std::size_t>(response.count(',') + 1)
            : std::size_t { 0 };
    });
}
BENCHMARK(BM_AttachNumIKEffectorJson)->Unit(benchmark::kMicrosecond);

// The same attach called on the command layer directly: the baseline the JSON path adds to.
void BM_AttachNumIKEffectorCommandLayer(benchmark::State& state)
{
    RunAttach(state, [] { return command::Joint::AttachNumIKEffector().size(); });
}
BENCHMARK(BM_AttachNumIKEffectorCommandLayer)->Unit(benchmark::kMicrosecond);

} // namespace grapheditbench
