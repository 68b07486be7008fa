// A playblast of the shared humanoid at 1280 × 720 on the offscreen llvmpipe context, in its two halves: the
// capture of 100 frames (each moves the scene, updates and draws it, reads the view back and writes the JPEG;
// goal: 10 pictures per second or more) and the encoding of those 100 pictures into the WebM video by the ffmpeg
// the build found (goal: 10 frames per second or more). Then the ghost sampling of 20 frames, each with its
// animation evaluation and IK solve, as the render thread runs it after a ghost command (goal: under 100 ms), on
// dances of 100, 1,000 and 4,000 frames side by side, at every frame and at the keyed frames: a ghost costs what
// its frame changes, so the figure stays flat as the take grows.
//
// For the two-core figures run the program under `taskset -c 0,1` with LP_NUM_THREADS=2.
#include "FrameScene.h"

#include "command/Command.h"
#include "command/PlayblastEncoder.h"
#include "command/PlayblastRequest.h"
#include "command/Scene.h"

#include <QFile>
#include <QFileInfo>

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

namespace {

using velk::bench::FrameScene;
namespace command = velk::command;
using Clock = std::chrono::steady_clock;

constexpr int kPlayblastFrames = 100;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// User and system time of the ended child processes.
double ChildCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The pictures of the capture benchmark, which the encoding benchmark reads; removed at exit.
QTemporaryDir& PictureFolder()
{
    static QTemporaryDir folder;
    return folder;
}

void PlayblastCapture100Frames1280x720(benchmark::State& state)
{
    if (!PictureFolder().isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    FrameScene scene;
    if (!scene.Start(state))
        return;
    command::Command::RenderGL(0);
    const QString previousFolder = command::gPlayblastFolder;
    command::gPlayblastFolder = PictureFolder().path();
    int pictures = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < kPlayblastFrames; ++frame)
            command::CommandImpl::CapturePlayblastFrame(frame, frame);
        seconds += Seconds(Clock::now() - start);
        pictures += kPlayblastFrames;
    }
    command::gPlayblastFolder = previousFolder;
    // The same frames without a picture: what the read-back and the JPEG add to each frame.
    const Clock::time_point framesStart = Clock::now();
    for (int frame = 0; frame < kPlayblastFrames; ++frame) {
        command::Scene::SetCurrentFrame(frame);
        command::Command::RenderGL(0);
        glFinish();
    }
    const double frameOnlyMs = 1000.0 * Seconds(Clock::now() - framesStart) / kPlayblastFrames;
    // A picture that was not written is a failed run, not a fast one.
    for (int frame = 0; frame < kPlayblastFrames; ++frame) {
        const QFileInfo picture(
            PictureFolder().path() + QStringLiteral("/Frame-%1.jpg").arg(frame, 5, 10, QLatin1Char('0')));
        if (!picture.exists() || picture.size() == 0) {
            state.SkipWithError("a playblast picture is missing");
            scene.Stop();
            return;
        }
    }
    state.counters["pictures_per_s"] = seconds > 0.0 ? pictures / seconds : 0.0;
    state.counters["ms_per_picture"] = pictures > 0 ? 1000.0 * seconds / pictures : 0.0;
    state.counters["ms_per_frame_without_picture"] = frameOnlyMs;
    scene.Stop();
}
BENCHMARK(PlayblastCapture100Frames1280x720)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(2);

void PlayblastEncode100Frames1280x720(benchmark::State& state)
{
    const QString folder = PictureFolder().path();
    if (!QFileInfo::exists(folder + QStringLiteral("/Frame-00099.jpg"))) {
        state.SkipWithError("no pictures: run the capture benchmark first");
        return;
    }
    const QString encoder = QStringLiteral(QUENVAR_FFMPEG);
    const QString video = folder + QStringLiteral("/playblast.webm");
    const QStringList arguments = command::PlayblastEncoder::Arguments(folder, video, 24.0);
    const int timeout = command::PlayblastEncoder::TimeoutMilliseconds(kPlayblastFrames);
    double seconds = 0.0;
    int frames = 0;
    // The encoder is a child process: its CPU time is what the load of the machine does not inflate.
    const double childCpuBefore = ChildCpuSeconds();
    for (auto _ : state) {
        QFile::remove(video);
        const Clock::time_point start = Clock::now();
        const command::PlayblastEncoder::Outcome outcome
            = command::PlayblastEncoder::Run(encoder, arguments, video, timeout);
        seconds += Seconds(Clock::now() - start);
        if (!outcome.succeeded) {
            state.SkipWithError(outcome.error.toStdString().c_str());
            return;
        }
        frames += kPlayblastFrames;
    }
    state.counters["frames_per_s"] = seconds > 0.0 ? frames / seconds : 0.0;
    state.counters["encoder_cpu_ms_per_frame"]
        = frames > 0 ? 1000.0 * (ChildCpuSeconds() - childCpuBefore) / frames : 0.0;
    state.counters["video_kib"] = QFileInfo(video).size() / 1024.0;
}
BENCHMARK(PlayblastEncode100Frames1280x720)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// A ghost command marks the ghosts out of date and the graph changed; the render thread's next update samples
// every ghost frame and then brings the scene back, while the thread waits. Argument: the dance's keyed frames.
void SampleGhosts(benchmark::State& state, velk::scene::GhostsViewMode mode)
{
    FrameScene scene;
    if (!scene.Start(state, static_cast<int>(state.range(0))))
        return;
    command::Scene::SetCurrentFrame(30.0);
    command::Scene::SetGhostsStartFrame(0.0);
    command::Scene::SetGhostsEndFrame(19.0);
    command::Scene::SetGhostsSnapping(1.0);
    command::Scene::SetGhostsViewMode(mode);
    command::Scene::SetGhostsVisibility(true);
    command::Command::RenderGL(0);
    auto* renderer = dynamic_cast<velk::renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    const int updatesBefore = renderer->GetUpdateCount();
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            velk::scenegraph::SceneGraph::GetInstance()->SetChanged(true);
        }
        renderer->RequestGhostsUpdate();
        state.ResumeTiming();
        command::Command::RenderGL(2);
    }
    {
        const auto lock = renderer->LockRenderer();
        state.counters["ghost_frames"] = static_cast<double>(renderer->GetGhostFrames().size());
        // 2 when every update sampled: the update itself and the one it runs after putting the frame back.
        state.counters["updates_per_sampling"]
            = static_cast<double>(renderer->GetUpdateCount() - updatesBefore) / static_cast<double>(state.iterations());
    }
    if (command::Scene::GetCurrentFrame() != 30.0)
        state.SkipWithError("the current frame was not put back");
    scene.Stop();
}

void GhostSampling20FramesWithIK(benchmark::State& state)
{
    SampleGhosts(state, velk::scene::GhostsViewMode::OnFrames);
}
BENCHMARK(GhostSampling20FramesWithIK)
    ->ArgName("dance_frames")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

// The same range with the ghosts at the keyed frames only (every fourth frame of the dance): each frame of the range
// asks every curve whether it has a key there.
void GhostSamplingAtKeysWithIK(benchmark::State& state)
{
    SampleGhosts(state, velk::scene::GhostsViewMode::OnKeys);
}
BENCHMARK(GhostSamplingAtKeysWithIK)
    ->ArgName("dance_frames")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

} // namespace
