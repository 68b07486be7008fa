#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/KeyedCharacter.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/HarnessRenderer.h"
#include "support/ImportedCharacter.h"
#include "support/SmallCharacter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velk;
namespace T = scene::NodeTypes;

// The small character with three hinge joints per finger and a toe per foot, 49 joints as the solver's
// humanoid benchmark has, imported with its IK manager and "defaultPose".
void ImportHumanoid(scenegraph::SceneGraph& graph)
{
    auto* root = new scene::Transform("Character", T::Transform);
    std::map<std::string, skeleton::Joint*> joints;
    const auto add = [&joints](const std::string& name, scene::BaseNode* parent, const maths::Real3& offset, int type) {
        auto* joint = new skeleton::Joint(name);
        joint->SetAnatomicalType(type);
        joint->SetCenter(offset);
        parent->AddChild(joint);
        joints[name] = joint;
    };
    for (const auto& spec : test::SmallCharacter::Skeleton()) {
        add(spec.name, *spec.parent == '\0' ? static_cast<scene::BaseNode*>(root) : joints.at(spec.parent), spec.offset,
            spec.anatomicalType);
    }
    for (const std::string side : { "Left", "Right" }) {
        const double sign = side == "Left" ? 1.0 : -1.0;
        for (int finger = 0; finger < 5; ++finger) {
            std::string parent = side + "Wrist";
            for (int bone = 0; bone < 3; ++bone) {
                const std::string name = side + "Finger" + std::to_string(finger) + "_" + std::to_string(bone);
                add(name, joints.at(parent),
                    bone == 0 ? maths::Real3(sign * 0.08, 0.0, 0.02 * (finger - 2))
                              : maths::Real3(sign * 0.03, 0.0, 0.0),
                    1);
                parent = name;
            }
        }
        add(side + "Toe", joints.at(side + "Ankle"), maths::Real3(0.0, -0.05, 0.12), 1);
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph.ImportNodeTree(root, created, nullptr);
    test::AddDefaultPose(graph);
}

// A fresh scene with the humanoid, its left wrist selected and the translate-with-IK brush.
class DragScene {
public:
    DragScene()
    {
        command::CommandImpl::InstallServices();
        command::CommandImpl::SetRenderer(&m_Renderer);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        graph->Reset();
        graph->InitAnimLayers();
        ImportHumanoid(*graph);
        graph->ResetUndoBaseline();
        const std::string tool = command::SceneImpl::GetDefaultToolSettings();
        graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK);
        graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane);
        command::SceneImpl::SelectByUuid(command::SceneImpl::GetJointByName("LeftWrist"), true, false);
    }

    ~DragScene()
    {
        command::CommandImpl::SetRenderer(nullptr);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph::GetInstance()->Clear();
    }

    test::HarnessRenderer& Renderer() { return m_Renderer; }

private:
    test::HarnessRenderer m_Renderer;
};

// One mouse move of a drag of the left wrist: the command alone (the carrier moves; the solve waits).
void BM_DragStepCommand(benchmark::State& state)
{
    DragScene scene;
    command::Scene::StartNodesManipulation();
    double delta = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::Scene::ManipulateSelectedNodes(delta, -delta));
        delta = -delta;
    }
    command::Scene::EndNodesManipulation();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragStepCommand)->Unit(benchmark::kMicrosecond);

// The same move followed by the render thread's update step, which runs the IK solve.
void BM_DragStepWithSolve(benchmark::State& state)
{
    DragScene scene;
    command::Scene::StartNodesManipulation();
    double delta = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::Scene::ManipulateSelectedNodes(delta, -delta));
        scene.Renderer().RenderUpdate();
        delta = -delta;
    }
    command::Scene::EndNodesManipulation();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragStepWithSolve)->Unit(benchmark::kMillisecond);

// A drag that goes somewhere, as a user's does: the wrist led round a circle of 30 pixels in 24 moves a turn, each
// move followed by the update step's solve. The wrist stays about as far from where the drag started at every
// move, unlike the back-and-forth step above.
void BM_DragCircleStepWithSolve(benchmark::State& state)
{
    DragScene scene;
    command::Scene::StartNodesManipulation();
    constexpr double kRadius = 30.0;
    constexpr int kMovesPerTurn = 24;
    int move = 0;
    const auto at = [](int k) {
        const double angle = 6.283185307179586 * k / kMovesPerTurn;
        return std::make_pair(kRadius * std::cos(angle), kRadius * std::sin(angle));
    };
    for (auto _ : state) {
        const auto [x0, y0] = at(move);
        const auto [x1, y1] = at(move + 1);
        benchmark::DoNotOptimize(command::Scene::ManipulateSelectedNodes(x1 - x0, y1 - y0));
        scene.Renderer().RenderUpdate();
        move = (move + 1) % kMovesPerTurn;
    }
    command::Scene::EndNodesManipulation();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragCircleStepWithSolve)->Unit(benchmark::kMillisecond);

// The poses cache rebuilt from 60 keyed joints over 250 playback frames, as after every key change.
void BM_PosesCacheRebuild(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    bench::BuildKeyedCharacter(*graph, true);
    graph->SetAttributeValue(graph->GetDefaultTimeUuid(), "EndFrame", 249.0);
    graph->SetAttributeValue(graph->GetDefaultTimeUuid(), "PlaybackEndFrame", 249.0);
    std::size_t frames = 0;
    for (auto _ : state) {
        command::SceneImpl::MarkPosesCacheStale();
        frames = command::SceneImpl::GetPosesCache().size();
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = static_cast<double>(frames);
    graph->Clear();
}
BENCHMARK(BM_PosesCacheRebuild)->Unit(benchmark::kMillisecond);

} // namespace
