// Frames of the 3D view through the GL entry point, on an offscreen llvmpipe context: a character at 1280 × 720
// with multisampled views and shadows, the current frame advancing every frame so that each update evaluates the
// whole graph and solves the IK (goal: 30 frames per second or more), also with the bones, icons and gizmos of a
// selection drawn; the update of an unchanged graph (goal: under 50 µs); and the first frame after a start with its
// warm-up passes.
//
// The machine's core count changes both llvmpipe and the solver: for the two-core figure run the program under
// `taskset -c 0,1` with LP_NUM_THREADS=2.
#include "FrameScene.h"

#include "command/Command.h"
#include "command/Scene.h"
#include "scene/NodeType.h"

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

using velk::bench::FrameScene;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void PlaybackFrame1280x720(benchmark::State& state)
{
    FrameScene scene;
    if (!scene.Start(state))
        return;
    velk::command::Command::RenderGL(0); // the first frame's warm-up is measured on its own below
    double frame = 0.0, updateMs = 0.0, drawMs = 0.0;
    for (auto _ : state) {
        frame = frame >= scene.LastFrame() ? 0.0 : frame + 1.0;
        const Clock::time_point start = Clock::now();
        velk::command::Scene::SetCurrentFrame(frame);
        velk::command::Command::RenderGL(2);
        const Clock::time_point updated = Clock::now();
        velk::command::Command::RenderGL(1);
        glFinish();
        const Clock::time_point drawn = Clock::now();
        updateMs += Milliseconds(updated - start);
        drawMs += Milliseconds(drawn - updated);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["update_ms"] = updateMs / n;
    state.counters["draw_ms"] = drawMs / n;
    state.counters["triangles"] = static_cast<double>(scene.Character().triangles);
    const auto* renderer = dynamic_cast<velk::renderer::OVRARenderer*>(velk::command::CommandImpl::GetRenderer());
    state.counters["skinned_meshes"] = static_cast<double>(renderer->State().skinnedMeshes.size());
    scene.Stop();
}
BENCHMARK(PlaybackFrame1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// The playback frame with the posing overlays on screen: the bones and joint shapes, the light and effector
// icons, and the translate gizmos of three selected joints (goal: still 30 frames per second or more).
void PlaybackFrameWithBonesIconsAndGizmos1280x720(benchmark::State& state)
{
    FrameScene scene;
    if (!scene.Start(state))
        return;
    velk::command::Command::RenderGL(0);
    std::vector<std::string> selected;
    {
        std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
        for (const char* name : { "Hips", "LeftWrist", "RightKnee" })
            selected.push_back(
                velk::scenegraph::SceneGraph::GetInstance()->GetNodeUuidByName(velk::scene::NodeTypes::Joint, name));
    }
    velk::command::Scene::SelectByUuids(selected, true, false);
    velk::command::Scene::SetBrush(1);
    double frame = 0.0;
    for (auto _ : state) {
        frame = frame >= scene.LastFrame() ? 0.0 : frame + 1.0;
        velk::command::Scene::SetCurrentFrame(frame);
        velk::command::Command::RenderGL(2);
        velk::command::Command::RenderGL(1);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    auto* renderer = dynamic_cast<velk::renderer::OVRARenderer*>(velk::command::CommandImpl::GetRenderer());
    {
        const auto lock = renderer->LockRenderer();
        state.counters["bone_records"] = static_cast<double>(renderer->GetBoneRecords().size());
        state.counters["gizmos"] = static_cast<double>(renderer->GetGizmos().m_MainList.size());
    }
    if (renderer->GetGizmos().m_MainList.empty())
        state.SkipWithError("no gizmo was drawn at the selection");
    scene.Stop();
}
BENCHMARK(PlaybackFrameWithBonesIconsAndGizmos1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void UpdateOfAnUnchangedGraph(benchmark::State& state)
{
    FrameScene scene;
    if (!scene.Start(state))
        return;
    velk::command::Command::RenderGL(0);
    for (auto _ : state)
        velk::command::Command::RenderGL(2);
    scene.Stop();
}
BENCHMARK(UpdateOfAnUnchangedGraph)->Unit(benchmark::kMicrosecond);

void FirstFrameWithItsWarmUp(benchmark::State& state)
{
    FrameScene scene;
    if (!scene.Start(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Restart();
        velk::command::Command::RenderGL(2);
        glFinish();
        state.ResumeTiming();
        velk::command::Command::RenderGL(1);
        glFinish();
    }
    scene.Stop();
}
BENCHMARK(FirstFrameWithItsWarmUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The playback frame with ghosts shown at their default range (frames 0 to 25, every frame): sampled once when
// shown, then drawn at every frame on top of the character.
void PlaybackFrameWithGhosts1280x720(benchmark::State& state)
{
    FrameScene scene;
    if (!scene.Start(state))
        return;
    velk::command::Scene::SetGhostsVisibility(true);
    velk::command::Command::RenderGL(0); // the first frame and the sampling are not part of the figure
    double frame = 0.0;
    for (auto _ : state) {
        frame = frame >= scene.LastFrame() ? 0.0 : frame + 1.0;
        velk::command::Scene::SetCurrentFrame(frame);
        velk::command::Command::RenderGL(0);
        glFinish();
    }
    auto* renderer = dynamic_cast<velk::renderer::OVRARenderer*>(velk::command::CommandImpl::GetRenderer());
    {
        const auto lock = renderer->LockRenderer();
        state.counters["ghost_frames"] = static_cast<double>(renderer->GetGhostFrames().size());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    scene.Stop();
}
BENCHMARK(PlaybackFrameWithGhosts1280x720)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(30);

// One playback step of an imported motion-capture take (the generated 31-joint takes of the motion import
// benchmark, of 250, 1,000, 2,750 and 4,000 frames): the timer's next frame, then the update step that evaluates
// every curve of the take and runs the scene's solvers (goal: under 2.5 ms, whatever the take's length, as a step
// costs what the frame changes and the curves find their keys by search). The import takes a scene without a
// skeleton, so the take comes into a new scene, as a user brings one in. The import and the first update, which
// takes the imported nodes into the renderer, come before the figure; drawing is not part of it.
void PlaybackStepOfAnImportedTake(benchmark::State& state)
{
    const std::string take = std::string(VELK_MOCAP_TAKES_DIR) + "/take" + std::to_string(state.range(0)) + ".bvh";
    FrameScene scene;
    if (!scene.Start(state))
        return;
    velk::command::Scene::CreateNew();
    if (!velk::command::Scene::ImportAnimation(take)) {
        state.SkipWithError("the generated take could not be imported");
        scene.Stop();
        return;
    }
    velk::command::Command::RenderGL(2);
    const double nodes = static_cast<double>(velk::scenegraph::SceneGraph::GetInstance()->GetNodeCount());
    double last = velk::command::Scene::GetCurrentFrame();
    bool advanced = false;
    for (auto _ : state) {
        const double next = velk::command::Scene::GoToNextFrame();
        advanced = advanced || next != last;
        last = next;
        velk::command::Command::RenderGL(2);
    }
    // A short take wraps around, so the last frame may be the first again.
    if (!advanced && state.iterations() > 1)
        state.SkipWithError("the playback did not advance");
    state.counters["nodes"] = nodes;
    state.counters["last_frame"] = last;
    scene.Stop();
}
BENCHMARK(PlaybackStepOfAnImportedTake)
    ->ArgName("frames")
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2750)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
