#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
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

// One mouse move of a drag and the render thread's update step after it, which runs the IK solve. Not inlined, so that
// an instruction count can be taken of the moves alone:
//   valgrind --tool=callgrind --toggle-collect='*MoveAndSolve*' velk_command_bench --benchmark_filter=...
// gives the instructions of every move, to divide by the benchmark's iterations.
__attribute__((noinline)) void MoveAndSolve(DragScene& scene, double dx, double dy)
{
    benchmark::DoNotOptimize(command::Scene::ManipulateSelectedNodes(dx, dy));
    scene.Renderer().RenderUpdate();
}

// The same for the moves a benchmark makes before it measures; a body of its own, so that the compiler cannot fold
// the two into one function.
__attribute__((noinline)) void MoveUnmeasured(DragScene& scene, double dx, double dy)
{
    benchmark::DoNotOptimize(command::Scene::ManipulateSelectedNodes(dx, dy));
    benchmark::ClobberMemory();
    scene.Renderer().RenderUpdate();
}

maths::Real3 LeftWristPosition()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    maths::Matrix4x4 world;
    scenegraph::SceneGraph::GetInstance()->GetAttributeValue(
        command::SceneImpl::GetJointByName("LeftWrist"), "WorldTransform", world);
    return world.GetTranslation();
}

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
        MoveAndSolve(scene, x1 - x0, y1 - y0);
        move = (move + 1) % kMovesPerTurn;
    }
    command::Scene::EndNodesManipulation();
    state.SetItemsProcessed(state.iterations());
}
// Two turns: a fixed count, so that an instruction count of the moves divides by it.
BENCHMARK(BM_DragCircleStepWithSolve)->Unit(benchmark::kMillisecond)->Iterations(48);

// A drag of the left wrist over 50 cm, from the arm held out to the side in and down to in front of the hips, in 100
// moves of 5 mm, each followed by the update step's solve. The argument is how far the drag has gone (cm) before the
// 10 moves measured: a move should cost the same at the start of the drag as at its end. The pixels of 5 mm are taken
// from a first move of the wrist, made and taken back before the drag starts. Counters: where the wrist ended, from
// where it started and from the drag's end (cm).
void BM_DragHandFiftyCentimetres(benchmark::State& state)
{
    DragScene scene;
    command::Scene::StartNodesManipulation();
    const maths::Real3 start = LeftWristPosition();
    MoveUnmeasured(scene, 0.0, 10.0);
    const double metresPerPixel = (LeftWristPosition() - start).Length() / 10.0;
    MoveUnmeasured(scene, 0.0, -10.0);
    // In and down, as the screen shows the character: about (-0.35, -0.4) m.
    const double length = std::hypot(0.35, 0.4);
    const double dx = -0.35 / length * 0.005 / metresPerPixel;
    const double dy = 0.4 / length * 0.005 / metresPerPixel;
    const int before = static_cast<int>(state.range(0)) * 2;
    for (int move = 0; move < before; ++move) {
        MoveUnmeasured(scene, dx, dy);
    }
    for (auto _ : state) {
        MoveAndSolve(scene, dx, dy);
    }
    const int after = 100 - before - static_cast<int>(state.iterations());
    const maths::Real3 reached = LeftWristPosition();
    for (int move = 0; move < after; ++move) {
        MoveUnmeasured(scene, dx, dy);
    }
    const maths::Real3 end = LeftWristPosition();
    command::Scene::EndNodesManipulation();
    state.counters["cm_from_start"] = 100.0 * (reached - start).Length();
    state.counters["cm_at_end"] = 100.0 * (end - start).Length();
    state.counters["m_per_px"] = metresPerPixel;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragHandFiftyCentimetres)
    ->ArgName("cm_dragged")
    ->Arg(0)
    ->Arg(20)
    ->Arg(45)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A drag of the rotate tool turning the left elbow of an arm an effector on the wrist holds, one move of a pixel to
// and fro followed by the update step's solve: each move turns the elbow from the pose the view shows, which it keeps
// in the arm first.
void BM_DirectRotationStepWithSolve(benchmark::State& state)
{
    DragScene scene;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::SceneImpl::SelectByUuid(command::SceneImpl::GetJointByName("LeftWrist"), true, false);
    }
    const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        const std::string tool = command::SceneImpl::GetDefaultToolSettings();
        graph->SetAttributeValue(tool, "Brush", scene::Brush::RotateFK);
        graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::Z);
        command::SceneImpl::SelectByUuid(command::SceneImpl::GetJointByName("LeftElbow"), true, false);
    }
    scene.Renderer().RenderUpdate();
    command::Scene::StartNodeDrag();
    double delta = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::Scene::RotateSelectedNodes(delta, 0.0));
        scene.Renderer().RenderUpdate();
        delta = -delta;
    }
    command::Scene::EndNodeDrag();
    state.counters["effectors"] = static_cast<double>(effectors.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectRotationStepWithSolve)->Unit(benchmark::kMillisecond);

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
