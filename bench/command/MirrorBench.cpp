#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Mirror.h"
#include "command/MirrorImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/ImportedCharacter.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace mirrorbench {

using namespace velk;

// A character symmetric about x = 0: hips, a spine of four, and two arms and two legs of `limb` joints each
// (1 + 4 + 4 * limb joints), imported as a model file is, with its default pose, on a fresh default scene.
int BuildSymmetricCharacter(scenegraph::SceneGraph& graph, int limb)
{
    graph.Reset();
    graph.InitAnimLayers();
    auto* root = new scene::Transform("Character", scene::NodeTypes::Transform);
    auto* hips = new skeleton::Joint("Hips");
    hips->SetCenter(maths::Real3(0.0, 1.0, 0.0));
    root->AddChild(hips);
    skeleton::Joint* chest = hips;
    for (int i = 0; i < 4; ++i) {
        auto* spine = new skeleton::Joint("Spine" + std::to_string(i));
        spine->SetCenter(maths::Real3(0.0, 0.1, 0.0));
        chest->AddChild(spine);
        chest = spine;
    }
    const struct {
        skeleton::Joint* base;
        const char* name;
        maths::Real3 start;
        maths::Real3 step;
    } limbs[] = { { chest, "Arm", { 0.15, 0.05, 0.0 }, { 0.08, -0.01, 0.0 } },
        { hips, "Leg", { 0.1, -0.05, 0.0 }, { 0.0, -0.9 / limb, 0.005 } } };
    for (const auto& kind : limbs) {
        for (const double side : { 1.0, -1.0 }) {
            skeleton::Joint* parent = kind.base;
            for (int i = 0; i < limb; ++i) {
                auto* joint
                    = new skeleton::Joint(std::string(side > 0.0 ? "Left" : "Right") + kind.name + std::to_string(i));
                const maths::Real3 offset = i == 0 ? kind.start : kind.step;
                joint->SetCenter(maths::Real3(offset.x * side, offset.y, offset.z));
                parent->AddChild(joint);
                parent = joint;
            }
        }
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph.ImportNodeTree(root, created, nullptr);
    // The mapping resets the joints to the pose an import stores.
    test::AddDefaultPose(graph);
    graph.ResetUndoBaseline();
    return 5 + 4 * limb;
}

// The mapping that open, merge and import work out: three reflections of every joint, each against every
// joint, with the pose captured, reset and put back. Items are whole mappings.
void BM_MirrorMapping(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    const int joints = BuildSymmetricCharacter(graph, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        benchmark::DoNotOptimize(command::MirrorImpl::ComputeMirrorMapping());
    }
    const std::size_t mapped = command::MirrorImpl::GetMirrorMapping().size();
    state.SetItemsProcessed(state.iterations());
    state.counters["joints"] = joints;
    state.counters["mapped"] = static_cast<double>(mapped);
    graph.Clear();
    if (mapped != static_cast<std::size_t>(joints)) {
        state.SkipWithError("the mapping did not pair every joint");
    }
}
BENCHMARK(BM_MirrorMapping)->Arg(14)->Arg(49)->Unit(benchmark::kMillisecond);

// One mirror of the whole character (no selection), with the left arm bent between runs (outside the timing)
// so that each run turns joints: the command with its undo version and redraw request (second argument 0),
// or the worker alone under the lock (1).
void BM_MirrorPose(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    const int joints = BuildSymmetricCharacter(graph, static_cast<int>(state.range(0)));
    std::string elbow;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::MirrorImpl::ComputeMirrorMapping();
        for (const std::string& joint : graph.GetNodesOfType(scene::NodeTypes::Joint)) {
            std::string name;
            graph.GetAttributeValue(joint, "Name", name);
            if (name == "LeftArm2") {
                elbow = joint;
            }
        }
    }
    int failures = 0;
    double angle = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        angle = angle == 0.0 ? 0.4 : 0.0;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            graph.SetAttributeValue(elbow, "LocalRotation", maths::QuatExpMap(0.0, 0.0, angle));
        }
        state.ResumeTiming();
        if (state.range(1) == 0) {
            failures += command::Mirror::MirrorPose() != 0 ? 1 : 0;
        } else {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            failures += command::MirrorImpl::MirrorPose() != 0 ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["joints"] = joints;
    graph.Clear();
    if (elbow.empty() || failures != 0) {
        state.SkipWithError("the mirror failed");
    }
}
BENCHMARK(BM_MirrorPose)->Args({ 14, 0 })->Args({ 14, 1 })->Unit(benchmark::kMillisecond);

} // namespace mirrorbench
