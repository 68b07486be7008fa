/*
 * Measures two costs of a scene with a selection: gathering the selected nodes from overlapping
 * groups, and recomputing joint influences on an imported rig. Both benchmarks reset the one
 * shared graph, fill it, time a single call per iteration and clear the graph again. The graph is
 * touched under command::gSceneMutex: in the first benchmark the helpers lock for themselves and
 * the timed call runs with the mutex free, while the second holds the lock from its setup to its
 * end.
 */
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace selectionbench {

using namespace velk;
namespace T = scene::NodeTypes;

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

void FreshScene()
{
    command::CommandImpl::InstallServices();
    // The lock ends with this function, so a caller can take the mutex itself right after the
    // call.
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    Graph()->Reset();
}

void ClearScene()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    Graph()->Clear();
}

// 200 transforms selected through the default nodes group and two groups of the user's, a third each, with
// some overlap between the groups as a user's groups have.
void BuildSelectionOfTwoHundred()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    std::vector<std::string> nodes;
    for (int i = 0; i < 200; ++i) {
        nodes.push_back(Graph()->CreateNode(T::Transform, "Node" + std::to_string(i)));
    }
    // The loop below addresses the groups by these returned strings, not by name, since both
    // created groups ask for the same one.
    const std::string groups[] = { command::SceneImpl::GetDefaultNodesSelectionGroup(),
        Graph()->CreateNode(T::SelectionGroup, "SelectionGroup"),
        Graph()->CreateNode(T::SelectionGroup, "SelectionGroup") };
    // The ranges are nodes 0 to 69, 65 to 134 and 130 to 199, so 65 to 69 and 130 to 134 sit in
    // two groups: 210 entries for 200 nodes.
    for (int g = 0; g < 3; ++g) {
        const auto first = nodes.begin() + g * 65;
        const auto last = g == 2 ? nodes.end() : first + 70;
        Graph()->SetAttributeValue(groups[g], "Nodes", std::vector<std::string>(first, last));
    }
}

// GetSelectedNodes runs inside nearly every selection command and drag step.
void BM_GetSelectedNodesOfTwoHundredInThreeGroups(benchmark::State& state)
{
    FreshScene();
    BuildSelectionOfTwoHundred();
    const int filter = static_cast<int>(state.range(0));
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<std::string> selected = command::Scene::GetSelectedNodes(filter);
        count = selected.size();
        benchmark::DoNotOptimize(count);
    }
    // The size from the last pass is reported beside the time, so a change in what the filter lets
    // through is visible.
    state.counters["selected"] = static_cast<double>(count);
    ClearScene();
}
BENCHMARK(BM_GetSelectedNodesOfTwoHundredInThreeGroups)->Arg(0)->Arg(T::Transform)->Unit(benchmark::kMicrosecond);

// A 60-joint rig: a spine of 20 joints with two arms of 20 branching from its middle.
std::vector<std::string> ImportSixtyJointRig()
{
    // The tree is linked from plain nodes first and enters the graph in one import. No lock is
    // taken here, so the caller must hold the scene mutex.
    auto* root = new scene::Transform("Rig", T::Transform);
    std::vector<skeleton::Joint*> spine;
    for (int i = 0; i < 20; ++i) {
        auto* joint = new skeleton::Joint("Spine" + std::to_string(i));
        joint->SetAnatomicalType(5);
        joint->SetCenter(maths::Real3(0.0, 0.1, 0.0));
        (i == 0 ? static_cast<scene::BaseNode*>(root) : spine.back())->AddChild(joint);
        // Pushed only after AddChild, because spine.back() must still be the previous joint when
        // this one is attached.
        spine.push_back(joint);
    }
    for (const char* side : { "Left", "Right" }) {
        skeleton::Joint* parent = spine[10];
        for (int i = 0; i < 20; ++i) {
            auto* joint = new skeleton::Joint(std::string(side) + std::to_string(i));
            joint->SetAnatomicalType(5);
            joint->SetCenter(maths::Real3(0.1, 0.0, 0.0));
            parent->AddChild(joint);
            parent = joint;
        }
    }
    std::vector<scenegraph::SGBaseNode*> created;
    Graph()->ImportNodeTree(root, created, nullptr);
    return Graph()->GetNodesOfType(T::Joint);
}

// Ten selected joints and four pinned effectors: the recomputation after every selection or influence change.
void BM_UpdateInfluencesOnSixtyJoints(benchmark::State& state)
{
    FreshScene();
    // Taken after FreshScene, which locks the same mutex for itself.
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    const std::vector<std::string> joints = ImportSixtyJointRig();
    for (const std::string& joint : joints) {
        Graph()->SetAttributeValue(joint, "UpInfluence", 3);
        Graph()->SetAttributeValue(joint, "DownInfluence", 2);
    }
    std::vector<std::string> selected;
    // For 60 joints this picks indexes 0, 6, 12 and so on to 54, exactly ten; a shorter list ends
    // the loop early.
    for (std::size_t i = 0; i < joints.size() && selected.size() < 10; i += 6) {
        selected.push_back(joints[i]);
    }
    Graph()->SetAttributeValue(command::SceneImpl::GetDefaultNodesSelectionGroup(), "Nodes", selected);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string effector = Graph()->CreateNode(T::NumIKEffector, "Effector");
        // The indexes are 5, 18, 31 and 44, so the rig must yield at least 45 joints.
        Graph()->SetAttributeValue(effector, "AttachedJoint", joints[5 + i * 13]);
        Graph()->SetAttributeValue(effector, "PinningMode", scene::PinningMode::TR);
        Graph()->SetAttributeValue(effector, "UpInfluence", 4);
    }
    for (auto _ : state) {
        command::SceneImpl::UpdateInfluences();
    }
    state.counters["joints"] = static_cast<double>(joints.size());
    // Cleared directly, since ClearScene would lock the mutex this function already holds.
    Graph()->Clear();
}
BENCHMARK(BM_UpdateInfluencesOnSixtyJoints)->Unit(benchmark::kMicrosecond);

} // namespace selectionbench
