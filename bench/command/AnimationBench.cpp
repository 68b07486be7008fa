#include "command/AnimCurvesView.h"
#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/SceneImpl.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace velk;
namespace T = scene::NodeTypes;

constexpr int kSelectedJoints = 60;
constexpr int kDraggedKeys = 100;

scenegraph::SceneGraph* AnimationGraph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// A fresh scene with a chain of 60 joints, every one selected.
void SelectedChainScene()
{
    command::CommandImpl::InstallServices();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    AnimationGraph()->Reset();
    AnimationGraph()->InitAnimLayers();
    auto* root = new scene::Transform("Character", T::Transform);
    scene::BaseNode* parent = root;
    for (int j = 0; j < kSelectedJoints; ++j) {
        auto* joint = new skeleton::Joint("Joint" + std::to_string(j));
        joint->SetAnatomicalType(j == 0 ? 7 : 5);
        parent->AddChild(joint);
        parent = joint;
    }
    std::vector<scenegraph::SGBaseNode*> created;
    AnimationGraph()->ImportNodeTree(root, created, nullptr);
    command::SceneImpl::SelectByUuids(AnimationGraph()->GetNodesOfType(T::Joint), true, false);
    AnimationGraph()->ResetUndoBaseline();
}

void ClearAnimationScene()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    AnimationGraph()->Clear();
}

// The key click on a 60-joint selection that has no keys yet: 61 curves, keys and transforms made, the stack
// values read, one undo version. The scene is rebuilt outside the timing.
void BM_KeySelectedFirstKeys(benchmark::State& state)
{
    int keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SelectedChainScene();
        state.ResumeTiming();
        keys = command::AnimLayer::KeySelected();
    }
    state.counters["keys"] = keys;
    ClearAnimationScene();
}
BENCHMARK(BM_KeySelectedFirstKeys)->Unit(benchmark::kMillisecond);

// The same click on a frame already keyed: every key rewritten through the stack correction.
void BM_KeySelectedRewritesKeys(benchmark::State& state)
{
    SelectedChainScene();
    command::AnimLayer::KeySelected();
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::AnimLayer::KeySelected());
    }
    ClearAnimationScene();
}
BENCHMARK(BM_KeySelectedRewritesKeys)->Unit(benchmark::kMillisecond);

// The keying alone, under the lock, without the undo version that the click commits after it.
void BM_KeySelectedWorkerRewritesKeys(benchmark::State& state)
{
    SelectedChainScene();
    command::AnimLayer::KeySelected();
    for (auto _ : state) {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        benchmark::DoNotOptimize(command::AnimLayerImpl::KeySelected());
    }
    ClearAnimationScene();
}
BENCHMARK(BM_KeySelectedWorkerRewritesKeys)->Unit(benchmark::kMillisecond);

// One pointer movement of a curve-view drag with 100 selected translation keys, all three components each.
void BM_CurveViewDragStep(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        AnimationGraph()->Reset();
        AnimationGraph()->InitAnimLayers();
        std::vector<std::string> keys;
        for (int n = 0; n < kDraggedKeys / 10; ++n) {
            const std::string node = AnimationGraph()->CreateNode(T::Transform, "Node" + std::to_string(n));
            for (int frame = 0; frame < 10; ++frame) {
                command::AnimLayerImpl::AddTKey(node, "LocalTranslation", frame, maths::Real3(n, frame, 0.0));
            }
            const std::string curve = command::AnimLayerImpl::GetAnimCurve(node, "LocalTranslation", std::string());
            for (const std::string& key : command::AnimLayerImpl::GetKeys(curve)) {
                AnimationGraph()->SetAttributeValue(
                    key, "KeyManipulationMode", static_cast<scene::KeyManipulationMode>(7));
                keys.push_back(key);
            }
        }
        const std::string group = command::SceneImpl::GetDefaultKeysInACVSelectionGroup();
        AnimationGraph()->SetAttributeValue(group, "Nodes", keys);
        AnimationGraph()->SetAttributeValue(group, "Leader", keys.back());
        AnimationGraph()->ResetUndoBaseline();
    }
    double delta = -1.0;
    for (auto _ : state) {
        command::AnimCurvesView::ManipulateSelectedKeysAndTangents(0.0, delta);
        delta = -delta;
    }
    state.counters["keys"] = static_cast<double>(command::AnimCurvesView::GetSelectedKeys().size());
    ClearAnimationScene();
}
BENCHMARK(BM_CurveViewDragStep)->Unit(benchmark::kMillisecond);

} // namespace
