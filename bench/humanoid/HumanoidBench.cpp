#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "humanoid/Humanoid.h"
#include "scenegraph/SceneGraph.h"
#include "support/HarnessRenderer.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <mutex>
#include <string>

namespace {

using namespace velk;

void NewScene()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    command::CommandStatus status = command::status::NothingDone;
    command::SceneImpl::CreateNew(status);
}

// One humanoid into a new scene: the skin, the import, the smart feet and 1,500 keys. The sample-scene build
// step runs this twice, plus a save each.
void BM_BuildHumanoid(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    for (auto _ : state) {
        NewScene();
        humanoid::Humanoid built;
        std::string error;
        if (!humanoid::BuildHumanoid(humanoid::HumanoidOptions(), built, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    scenegraph::SceneGraph::GetInstance()->Clear();
}
BENCHMARK(BM_BuildHumanoid)->Unit(benchmark::kMillisecond);

// The open behind Ctrl+2, without the view: the sample scene read, checked and built into the graph.
void BM_OpenSampleScene(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("003_Qnvro.qnvr")).toStdString();
    std::string error;
    if (!humanoid::WriteHumanoidScene(humanoid::HumanoidOptions(), path, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (command::Scene::OpenFile(path) != "true") {
            state.SkipWithError("the sample scene did not open");
            break;
        }
    }
    scenegraph::SceneGraph::GetInstance()->Clear();
}
BENCHMARK(BM_OpenSampleScene)->Unit(benchmark::kMillisecond);

// One playback tick on the humanoid: the step to the next frame, then the render update, which solves the IK
// manager with both smart feet under the scene mutex. Items are frames; the argument 0 leaves the update out.
void BM_HumanoidPlaybackStep(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    NewScene();
    humanoid::Humanoid built;
    std::string error;
    if (!humanoid::BuildHumanoid(humanoid::HumanoidOptions(), built, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    test::HarnessRenderer renderer;
    command::CommandImpl::SetRenderer(&renderer);
    renderer.RenderUpdate();
    const bool update = state.range(0) != 0;
    const double last = humanoid::HumanoidOptions().keyedFrames - 1;
    for (auto _ : state) {
        const double frame = command::Scene::GoToNextFrame();
        if (update) {
            renderer.RenderUpdate();
        }
        if (frame >= last) {
            command::Scene::GoToPlaybackStartFrame();
        }
    }
    state.SetItemsProcessed(state.iterations());
    command::CommandImpl::SetRenderer(nullptr);
    scenegraph::SceneGraph::GetInstance()->Clear();
}
BENCHMARK(BM_HumanoidPlaybackStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
