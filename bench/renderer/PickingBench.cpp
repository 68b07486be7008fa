// Picking latency: a click through the command layer's SelectByClick on the shared humanoid with the real
// renderer on the offscreen context, aimed at a joint, an effector, a light, a foot pivot, a gizmo axis and a curve
// key, with the renderer idle between clicks (goal: median under 1 ms), and again while a render thread updates
// and draws the scene without pause, the clicks taking the scene mutex as the GUI thread's do (goal: 95th
// percentile under one frame, 35 ms). Each click's time is kept; the counters give the median and the 95th percentile.
#include "FrameScene.h"

#include "command/Command.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "renderer/AncurveClass.h"
#include "renderer/CurveViewMapping.h"
#include "renderer/CurveViewOverlay.h"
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

// The humanoid close to the camera with its smart feet, an effector on its left forearm and a light; the
// target's pixel (0 a joint, 1 the effector, 2 the light, 3 the right heel pivot, 4 the translate gizmo's X arrow,
// 5 a key in the curve view), with what must be selected and the brush or view for it to be under the mouse.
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
    command::Scene::SelectByUuid(Named(T::Joint, "LeftForeArm"), true, false);
    const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
    const auto light = command::Scene::CreateLight("BenchLight");
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        velk::scenegraph::SceneGraph::GetInstance()->SetAttributeValue(
            light.first, "LocalTranslation", maths::Real3(1.2, 2.0, 0.0));
    }
    command::Scene::DeselectAll();
    Frames(2);
    auto* renderer = dynamic_cast<velk::renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    switch (kind) {
    case 0:
        pixel = PixelOf(PositionOf(Named(T::Joint, "RightForeArm")));
        break;
    case 1:
        if (effectors.size() != 1) {
            state.SkipWithError("no effector could be attached");
            return false;
        }
        pixel = PixelOf(PositionOf(effectors.front()));
        break;
    case 2:
        pixel = PixelOf(PositionOf(light.second));
        break;
    case 3:
        command::Scene::SelectByUuid(Named(T::SmartFoot, "RightFoot_SmartFoot"), true, false);
        pixel = PixelOf(PositionOf(Named(T::Pivot, "RightFoot_HeelPivot")));
        break;
    case 4: {
        // The X arrow of the translate gizmo at the hips, a tenth of the eye distance to its right.
        const std::string hips = Named(T::Joint, "Hips");
        command::Scene::SelectByUuid(hips, true, false);
        command::Scene::SetBrush(1);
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
    default: {
        // The keyed hips in the curve view: the Y value of their second key inside the view's frames.
        command::Scene::SelectByUuid(Named(T::Joint, "Hips"), true, false);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            velk::scenegraph::SceneGraph::GetInstance()->SetAttributeValue(
                command::SceneImpl::GetDefaultSceneSettings(), "SceneMode", 1);
        }
        Frames(2);
        const auto lock = renderer->LockRenderer();
        const velk::renderer::ViewportClass& view = *renderer->GetViewports().front();
        const velk::renderer::CurveViewSettings& s = renderer->State().curveViewOverlay.settings;
        const velk::renderer::CurveViewMapping mapping(view.m_Width, view.m_Height, s.scale, s.offset, s.start, s.end);
        for (const velk::renderer::AncurveClass* curve : renderer->GetAncurves())
            if (curve->m_Shown && curve->IsTranslation() && curve->m_Keys.size() > 2 && curve->m_Keys[1].time < s.end) {
                const velk::renderer::AncurveClass::Key& key = curve->m_Keys[1];
                pixel = maths::Vec2(view.m_X + 0.5 * view.m_Width + mapping.TimeToX(key.time),
                    view.m_Y + 0.5 * view.m_Height - mapping.ValueToY(key.value[1]));
                break;
            }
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
    if (state.range(0) != 4 && hits != times.size())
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
    ->ArgName("joint_effector_light_pivot_gizmo_key")
    ->DenseRange(0, 5)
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
    ->ArgName("joint_effector_light_pivot_gizmo_key")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace
