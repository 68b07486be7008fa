// Picking latency: a click through the command layer's SelectByClick on the small character with the real
// renderer on the offscreen context, aimed at a joint, a light, a foot pivot and a gizmo axis, with the renderer
// idle between clicks (goal: median under 1 ms), and again while a render thread updates and draws the scene
// without pause, the clicks taking the scene mutex as the GUI thread's do (goal: 95th percentile under one frame,
// 35 ms). Each click's time is kept; the counters give the median and the 95th percentile.
#include "FrameScene.h"

#include "command/Command.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using velk::bench::FrameScene;
namespace command = velk::command;
namespace maths = velk::maths;
namespace T = velk::scene::NodeTypes;
using Clock = std::chrono::steady_clock;

std::string Named(int type, const std::string& name)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return velk::scenegraph::SceneGraph::GetInstance()->GetNodeUuidByName(type, name);
}

maths::Real3 PositionOf(const std::string& uuid)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    maths::Matrix4x4 world;
    velk::scenegraph::SceneGraph::GetInstance()->GetAttributeValue(uuid, "WorldTransform", world);
    return world.GetTranslation();
}

void Frames(int count)
{
    for (int i = 0; i < count; ++i) {
        command::Command::RenderGL(2);
        command::Command::RenderGL(1);
    }
}

// The window pixel of a world point in the main view.
maths::Vec2 PixelOf(const maths::Real3& point)
{
    auto* renderer = dynamic_cast<velk::renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    const auto lock = renderer->LockRenderer();
    return renderer->GetViewports().front()->ProjectToPixels(point);
}

// The character close to the camera with a smart foot and a light; the target's pixel, with what must be
// selected and the brush for it to be under the mouse.
bool Prepare(FrameScene& scene, benchmark::State& state, int kind, maths::Vec2& pixel)
{
    if (!scene.Start(state))
        return false;
    command::Command::RenderGL(0);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        velk::scenegraph::SceneGraph* graph = velk::scenegraph::SceneGraph::GetInstance();
        const std::string camera = command::SceneImpl::GetDefaultCamera();
        graph->SetAttributeValue(camera, "Position", maths::Real3(0.0, 0.8, 3.5));
        graph->SetAttributeValue(camera, "LookAt", maths::Real3(0.0, 0.8, 0.0));
        graph->SetChanged(true);
    }
    command::Scene::SelectByUuid(Named(T::Joint, "RightAnkle"), true, false);
    command::Scene::SelectByUuid(Named(T::Joint, "RightBall"), false, false);
    const std::string foot = command::Joint::AttachSmartFoot();
    const auto light = command::Scene::CreateLight("BenchLight");
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        velk::scenegraph::SceneGraph::GetInstance()->SetAttributeValue(
            light.first, "LocalTranslation", maths::Real3(1.2, 2.0, 0.0));
    }
    Frames(2);
    switch (kind) {
    case 0:
        pixel = PixelOf(PositionOf(Named(T::Joint, "LeftWrist")));
        break;
    case 1:
        command::Scene::DeselectAll();
        pixel = PixelOf(PositionOf(light.second));
        break;
    case 2:
        command::Scene::SelectByUuid(foot, true, false);
        pixel = PixelOf(PositionOf(Named(T::Pivot, "RightAnkle_HeelPivot")));
        break;
    default: {
        // The X arrow of the translate gizmo at the hips, a tenth of the eye distance to its right.
        const std::string hips = Named(T::Joint, "Hips");
        command::Scene::SelectByUuid(hips, true, false);
        command::Scene::SetBrush(1);
        auto* renderer = dynamic_cast<velk::renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
        const maths::Real3 at = PositionOf(hips);
        double distance = 0.0;
        {
            const auto lock = renderer->LockRenderer();
            distance = (renderer->GetViewports().front()->GetCameraPosition() - at).Length();
        }
        pixel = PixelOf(at + maths::Real3(0.84 * distance / 6.0, 0.0, 0.0));
        command::Scene::UpdateMousePosition(pixel.x, pixel.y);
        break;
    }
    }
    Frames(2);
    return true;
}

// The clicks of one run, timed one by one; the counters give their median and 95th percentile.
void Click(benchmark::State& state, const maths::Vec2& pixel)
{
    std::vector<double> times;
    std::size_t hits = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const std::string picked = command::Scene::SelectByClick(pixel.x, pixel.y, true, false, false);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        hits += picked.empty() ? 0 : 1;
        benchmark::DoNotOptimize(picked);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    }
    // The gizmo click selects nothing by design; the others must hit.
    if (state.range(0) != 3 && hits != times.size())
        state.SkipWithError("a click missed its target");
}

void SelectByClick(benchmark::State& state)
{
    FrameScene scene;
    maths::Vec2 pixel;
    if (!Prepare(scene, state, static_cast<int>(state.range(0)), pixel))
        return;
    Click(state, pixel);
    scene.Stop();
}
BENCHMARK(SelectByClick)
    ->ArgName("joint_light_pivot_gizmo")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The same clicks while a render thread, holding the context, runs the window's loop without pause: the update
// under the scene mutex (the scene marked changed, so that each one synchronises it all), then the drawing.
void SelectByClickWhileDrawing(benchmark::State& state)
{
    FrameScene scene;
    maths::Vec2 pixel;
    if (!Prepare(scene, state, static_cast<int>(state.range(0)), pixel))
        return;
    velk::test::GlTestContext::release();
    std::atomic<bool> stop { false }, started { false }, failed { false };
    std::atomic<long> frames { 0 };
    std::thread renderThread([&] {
        if (!velk::test::GlTestContext::make_current()) {
            failed = true;
            started = true;
            return;
        }
        started = true;
        while (!stop.load()) {
            {
                std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
                velk::scenegraph::SceneGraph::GetInstance()->SetChanged(true);
            }
            command::Command::RenderGL(2);
            command::Command::RenderGL(1);
            glFinish();
            ++frames;
        }
        velk::test::GlTestContext::release();
    });
    while (!started.load())
        std::this_thread::yield();
    const Clock::time_point begin = Clock::now();
    if (!failed.load())
        Click(state, pixel);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    stop = true;
    renderThread.join();
    velk::test::GlTestContext::make_current();
    if (failed.load())
        state.SkipWithError("the render thread could not make the context current");
    state.counters["frames_per_s"] = seconds > 0.0 ? static_cast<double>(frames.load()) / seconds : 0.0;
    scene.Stop();
}
BENCHMARK(SelectByClickWhileDrawing)
    ->ArgName("joint_light_pivot_gizmo")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace
