#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CurveEdit.h"
#include "command/CurveEditImpl.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "numik/IKManager.h"
#include "numik/NumIKOpenCL.h"
#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scene/Point.h"
#include "scene/Polyline.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "spline/TCBSpline.h"
#include "support/HarnessRenderer.h"
#include "support/ImportedCharacter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace curveeditbench {

using namespace velk;

// A wavy stroke of about 1000 pixels on the screen: one sample per 10 pixels, 102 samples.
void BM_FitStroke1000Pixels(benchmark::State& state)
{
    scene::Polyline stroke;
    for (int i = 0; i <= 200; ++i) {
        const double x = i * 0.05;
        stroke.AddPoint(scene::Point(maths::Real3(x, 0.8 * std::sin(x), 0.3 * std::cos(1.7 * x)), scene::Color()));
    }
    command::CurveEditImpl::SetProjectedStrokePolyline(scene::Polyline());
    std::size_t keys = 0;
    for (auto _ : state) {
        command::CurveEditImpl::SetStrokePolyline(stroke);
        if (command::CurveEditImpl::FitStrokeWithSampleCount(102) != 0) {
            state.SkipWithError("the fit refused the stroke");
            break;
        }
        keys = command::CurveEditImpl::GetFittedSpline().GetControlPoints().size();
    }
    state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_FitStroke1000Pixels)->Unit(benchmark::kMillisecond);

// The small character (17 joints) with its left elbow keyed every `step` frames from 0 to `last`, turning by
// `radiansPerFrame`, for a partial curve edit; the caller holds the scene mutex. Returns the left wrist.
std::string KeyTheLeftElbow(scenegraph::SceneGraph& graph, int last, int step, double radiansPerFrame)
{
    graph.Reset();
    graph.InitAnimLayers();
    test::ImportSmallCharacter(graph);
    test::AddDefaultPose(graph);
    const std::string elbow = command::SceneImpl::GetJointByName("LeftElbow");
    namespace T = scene::NodeTypes;
    const std::string curve = graph.CreateNode(T::ExpMapAnimCurve, "curve");
    graph.Connect(graph.GetDefaultTimeUuid(), "CurrentFrameOut", curve, "Frame");
    for (int frame = 0; frame <= last; frame += step) {
        const std::string key = graph.CreateNode(T::ExpMapKey, "key");
        graph.SetAttributeValue(key, "KnotValue", static_cast<double>(frame));
        graph.SetAttributeValue(
            key, "ParentRotation", maths::QuatExpMap(maths::Quaternion({ 0, 0, 1 }, radiansPerFrame * frame)));
        graph.Connect(key, "Self", curve, "ControlPoints");
    }
    graph.Connect(curve, "CurrentR", elbow, "LocalRotation");
    graph.SetAttributeValue(graph.GetDefaultTimeUuid(), "EndFrame", static_cast<double>(last));
    graph.SetAttributeValue(graph.GetDefaultTimeUuid(), "PlaybackEndFrame", static_cast<double>(last));
    command::SceneImpl::MarkPosesCacheStale();
    command::CurveEditImpl::SetPartialCurveEdit(true);
    return command::SceneImpl::GetJointByName("LeftWrist");
}

// Selects `joint` and shows its trail, from which a stroke is drawn; the edit's undo goes back to this version.
void ShowTheTrailOf(const std::string& joint)
{
    command::Scene::SelectByUuids({ joint }, true, false);
    command::Scene::CreateTrails();
    command::Scene::CreateVersion();
}

// Where the trail's point at `frame` stands on the screen.
maths::Vec2 TrailPixel(scenegraph::SceneGraph& graph, std::size_t frame)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scene::Polyline trail;
    graph.GetAttributeValue(graph.GetNodesOfType(scene::NodeTypes::Trail).front(), "Polyline", trail);
    return command::SceneImpl::NDCToScreen(trail.GetPoint(frame)->GetPosition());
}

// Whole edits at release, each undone outside the timing: the elbow of the small character keyed over 0 to `last`
// every `step` frames, a stroke pressed on the wrist's trail at frame `from` and released on it at frame `to`, solved
// by the multi-frame solve on the OpenCL device (PoCL on the CPU) and written as keys. Each undo goes through the
// user's command and the trail is drawn again, so that the next stroke is pressed on the take as it stands; the
// window still varies a little from edit to edit, so the time a frame divides the edits' time by all their windows'
// frames. Counters per edit: the window's frames, the solve's passes, and the time per frame of the window.
void RunEdits(benchmark::State& state, int last, int step, int from, int to)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    test::HarnessRenderer renderer;
    command::CommandImpl::InstallServices();
    command::CommandImpl::SetRenderer(&renderer);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    std::string wrist;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        wrist = KeyTheLeftElbow(*graph, last, step, 1.2 / last);
    }
    if (command::Scene::SetPFIKMode(1) != 1) {
        state.SkipWithError("no OpenCL device for the multi-frame solve");
        return;
    }
    ShowTheTrailOf(wrist);
    auto pixel = [graph](std::size_t frame) { return TrailPixel(*graph, frame); };
    const maths::Vec2 start = pixel(static_cast<std::size_t>(from));
    const maths::Vec2 end = pixel(static_cast<std::size_t>(to));
    scenegraph::SGNumIKManager* manager = nullptr;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        manager = dynamic_cast<scenegraph::SGNumIKManager*>(
            graph->GetNode(command::SceneImpl::GetNumIKManager(command::SceneImpl::ManagerLookup::Quiet)));
    }
    double frames = 0.0;
    double passes = 0.0;
    double milliseconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        command::CurveEdit::StartCurveEdit(static_cast<int>(start.x), static_cast<int>(start.y));
        for (int i = 1; i < 50; ++i) {
            const double u = i / 50.0;
            command::CurveEdit::AddLineCurveEdit(static_cast<int>(start.x + (end.x - start.x) * u),
                static_cast<int>(start.y + (end.y - start.y) * u + 30.0 * u * (1.0 - u)));
        }
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const int status = command::CurveEdit::EndCurveEdit(static_cast<int>(end.x), static_cast<int>(end.y));
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        if (status != 0) {
            state.SkipWithError("the edit was not applied");
            break;
        }
        if (manager != nullptr) {
            frames += manager->GetIKManager()->GetFrameCount();
            passes += manager->GetIterationCount();
        }
        command::Scene::Undo();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            command::SceneImpl::UpdateTrails();
        }
        state.ResumeTiming();
    }
    const double edits = static_cast<double>(state.iterations());
    if (frames > 0.0 && edits > 0.0) {
        state.counters["frames"] = frames / edits;
        state.counters["passes"] = passes / edits;
        state.counters["ms_per_frame"] = milliseconds / frames;
    }
    command::CommandImpl::SetRenderer(nullptr);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        graph->Clear();
    }
    numik::NumIKOpenCL::Release();
}

// The elbow keyed every 10 frames over 0 to 100, the stroke from frame 5 to frame 95.
void BM_EndCurveEdit100Frames(benchmark::State& state)
{
    RunEdits(state, 100, 10, 5, 95);
}
BENCHMARK(BM_EndCurveEdit100Frames)->Unit(benchmark::kMillisecond)->Iterations(5);

// The multi-frame solve of a long take beside a short one: the elbow keyed at every frame of takes of 100 and 400
// frames, the stroke over the whole take but its first and last five frames. Each frame the solve starts from is
// sampled from the curves and costs what a frame of the shorter take costs, so ms_per_frame stays flat.
void BM_EndCurveEditOverATake(benchmark::State& state)
{
    const int last = static_cast<int>(state.range(0));
    RunEdits(state, last, 1, 5, last - 5);
}
BENCHMARK(BM_EndCurveEditOverATake)
    ->ArgName("last_frame")
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A long edit at release: the small character's elbow keyed every 20 frames over 0 to 200, effectors pinned on
// `pinned` at priorities 2, 3, ... below the edited wrist's, and a stroke from the wrist's trail at frame 5 to frame
// 195 bowed by `bow` pixels. Counters per edit: the window's frames, the frames at rest when the passes ended and
// the passes; a failed edit is an error, never a time.
struct LongEdit {
    std::vector<const char*> pinned;
    double bow = 0.0;
    int maxIterations = 25;
    double maxDamping = 18.0;
};

void RunLongEdit(benchmark::State& state, const LongEdit& edit)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    test::HarnessRenderer renderer;
    command::CommandImpl::InstallServices();
    command::CommandImpl::SetRenderer(&renderer);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    std::string wrist;
    std::vector<std::string> pinned;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        wrist = KeyTheLeftElbow(*graph, 200, 20, 0.006);
        for (const char* name : edit.pinned) {
            pinned.push_back(command::SceneImpl::GetJointByName(name));
        }
    }
    if (command::Scene::SetPFIKMode(1) != 1) {
        state.SkipWithError("no OpenCL device for the multi-frame solve");
        return;
    }
    command::Scene::SetNumIKMaxIters(edit.maxIterations);
    command::Scene::SetNumIKMaxDamping(edit.maxDamping);
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        command::Scene::SelectByUuids({ pinned[i] }, true, false);
        const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& effector : effectors) {
            graph->SetAttributeValue(effector, "Priority", static_cast<int>(i) + 2);
        }
    }
    scenegraph::SGNumIKManager* manager = nullptr;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        manager = dynamic_cast<scenegraph::SGNumIKManager*>(
            graph->GetNode(command::SceneImpl::GetNumIKManager(command::SceneImpl::ManagerLookup::Quiet)));
    }
    if (manager == nullptr) {
        state.SkipWithError("no IK manager");
        return;
    }
    ShowTheTrailOf(wrist);
    auto pixel = [graph](std::size_t frame) { return TrailPixel(*graph, frame); };
    const maths::Vec2 from = pixel(5);
    const maths::Vec2 to = pixel(195);
    double solved = 0.0;
    double passes = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        command::CurveEdit::StartCurveEdit(static_cast<int>(from.x), static_cast<int>(from.y));
        for (int i = 1; i < 100; ++i) {
            const double u = i / 100.0;
            command::CurveEdit::AddLineCurveEdit(static_cast<int>(from.x + (to.x - from.x) * u),
                static_cast<int>(from.y + (to.y - from.y) * u + edit.bow * u * (1.0 - u)));
        }
        state.ResumeTiming();
        const int status = command::CurveEdit::EndCurveEdit(static_cast<int>(to.x), static_cast<int>(to.y));
        state.PauseTiming();
        if (status != 0) {
            state.SkipWithError("the edit was not applied");
            break;
        }
        solved += manager->GetSolvedFrameCount();
        passes += manager->GetIterationCount();
        frames = manager->GetIKManager()->GetFrameCount();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            graph->Undo();
        }
        state.ResumeTiming();
    }
    const double edits = static_cast<double>(state.iterations());
    if (edits > 0.0) {
        state.counters["solved_frames"] = solved / edits;
        state.counters["passes"] = passes / edits;
        state.counters["frames"] = frames;
    }
    command::CommandImpl::SetRenderer(nullptr);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        graph->Clear();
    }
    numik::NumIKOpenCL::Release();
}

// Effectors on the right wrist, the head and the left ankle, a stroke bowed far enough that the arm stretches, and
// the solver's maximum damping at 74.5. Argument: NumIKMaxIters.
void BM_EndCurveEdit200Frames4Layers(benchmark::State& state)
{
    RunLongEdit(state, { { "RightWrist", "Head", "LeftAnkle" }, 400.0, static_cast<int>(state.range(0)), 74.5 });
}
BENCHMARK(BM_EndCurveEdit200Frames4Layers)
    ->ArgNames({ "max_iters" })
    ->Arg(25)
    ->Arg(700)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every layer busy, as in a user's take: seven joints pinned below the edited wrist, eight layers. Arguments: how
// far the stroke bows from the trail in pixels (60: a stroke the arm follows; 400: one it cannot reach) and
// NumIKMaxIters (25, the default; 400, far above the solve's budget).
void BM_EndCurveEdit200Frames8Layers(benchmark::State& state)
{
    RunLongEdit(state,
        { { "RightWrist", "Chest", "LeftAnkle", "RightAnkle", "RightElbow", "Spine", "LeftBall" },
            static_cast<double>(state.range(0)), static_cast<int>(state.range(1)) });
}
BENCHMARK(BM_EndCurveEdit200Frames8Layers)
    ->ArgNames({ "bow", "max_iters" })
    ->Args({ 60, 25 })
    ->Args({ 400, 400 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace curveeditbench
