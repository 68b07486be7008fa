#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Joint.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "maths/Matrix3x3.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/KeyedCharacter.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace velk;

// The 60-joint character's joints, root first.
std::vector<std::string> Joints(scenegraph::SceneGraph& graph)
{
    return graph.GetNodesOfType(scene::NodeTypes::Joint);
}

// The streaming server's gather of one joint stream: for every joint its name, its selection and its
// streamed transform, each a locked call of its own. Items are whole gathers. With the argument 1 every
// joint's rotation changes before each gather (outside the timing), so the gather evaluates the pose too.
void BM_StreamingGather(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    bench::BuildKeyedCharacter(graph);
    graph.SetAttributeValue(graph.GetDefaultStreamingSettingsUuid(), "StreamingJointSpace", scene::Space::World);
    const std::vector<std::string> joints = Joints(graph);
    const bool changing = state.range(0) == 1;
    const maths::Matrix3x3 reference;
    double angle = 0.0;
    std::vector<command::StreamedJoint> gathered(joints.size());
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            angle = angle == 0.0 ? 0.01 : 0.0;
            {
                std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
                for (const std::string& joint : joints) {
                    graph.SetAttributeValue(joint, "LocalRotation", maths::QuatExpMap(0.0, 0.0, angle));
                }
            }
            state.ResumeTiming();
        }
        for (std::size_t i = 0; i < joints.size(); ++i) {
            benchmark::DoNotOptimize(command::Node::GetName(joints[i]));
            benchmark::DoNotOptimize(command::Node::IsSelected(joints[i]));
            gathered[i] = command::Joint::GetStreamingTransform(joints[i], maths::Quaternion(), reference);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["joints"] = static_cast<double>(joints.size());
    graph.Clear();
}
BENCHMARK(BM_StreamingGather)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A chain of 60 six-DoF joints imported as a model file is, without animation curves: a drag writes the
// joints' own translations.
void BuildFreeChain(scenegraph::SceneGraph& graph)
{
    graph.Reset();
    auto* root = new scene::Transform("Character", scene::NodeTypes::Transform);
    scene::BaseNode* parent = root;
    for (int j = 0; j < bench::kKeyedCharacterJoints; ++j) {
        auto* joint = new skeleton::Joint("Joint" + std::to_string(j));
        joint->SetAnatomicalType(7);
        joint->SetCenter(maths::Real3(0.0, 0.1, 0.0));
        parent->AddChild(joint);
        parent = joint;
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph.ImportNodeTree(root, created, nullptr);
    graph.ResetUndoBaseline();
}

// One mouse move of a drag with ten joints of the 60-joint chain selected (every sixth joint): the
// selection read, the carriers, the move under the mutex and the signal. Items are mouse moves.
void BM_TranslateSelectedNodesTenJoints(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    BuildFreeChain(graph);
    const std::vector<std::string> joints = Joints(graph);
    std::vector<std::string> selected;
    for (std::size_t i = 5; i < joints.size() && selected.size() < 10; i += 6) {
        selected.push_back(joints[i]);
    }
    graph.SetAttributeValue(graph.GetNodesSelectionGroupUuid(), "Nodes", selected);
    graph.SetAttributeValue(graph.GetNodesSelectionGroupUuid(), "Leader", selected.front());
    double delta = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::Scene::TranslateSelectedNodes(delta, 0.5 * delta));
        delta = -delta;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["nodes"] = static_cast<double>(selected.size());
    graph.Clear();
}
BENCHMARK(BM_TranslateSelectedNodesTenJoints)->Unit(benchmark::kMicrosecond);

} // namespace
