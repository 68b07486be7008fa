#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "humanoid/Humanoid.h"
#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/HarnessRenderer.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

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

// The shipped sample 003 opened as a user opens it, with an effector on each hand (the feet have their smart feet),
// at frame 23 of its dance, the Translate IK brush in the camera's plane.
class SampleWithControls {
public:
    SampleWithControls()
    {
        command::CommandImpl::InstallServices();
        command::CommandImpl::SetRenderer(&m_Renderer);
        const std::string path = m_Folder.filePath(QStringLiteral("003_Qnvro.qnvr")).toStdString();
        std::string error;
        m_Ready = humanoid::WriteHumanoidScene(humanoid::HumanoidOptions(), path, &error)
            && command::Scene::OpenFile(path) == "true";
        if (!m_Ready) {
            return;
        }
        m_Renderer.RenderUpdate();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
            const std::string tool = graph->GetDefaultToolSettingsUuid();
            graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK);
            graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane);
        }
        for (const char* hand : { "LeftHand", "RightHand" }) {
            command::Scene::SelectByUuids(
                { command::CommandRunner::Query([hand] { return command::SceneImpl::GetJointByName(hand); }) }, true,
                false);
            const std::vector<std::string> made = command::Joint::AttachNumIKEffector();
            m_Ready = m_Ready && made.size() == 1;
            m_Hands.insert(m_Hands.end(), made.begin(), made.end());
        }
        command::Scene::DeselectAll();
        command::Scene::CreateVersion();
        command::Scene::SetCurrentFrame(23.0);
        m_Renderer.RenderUpdate();
    }
    ~SampleWithControls()
    {
        command::CommandImpl::SetRenderer(nullptr);
        scenegraph::SceneGraph::GetInstance()->Clear();
    }
    SampleWithControls(const SampleWithControls&) = delete;
    SampleWithControls& operator=(const SampleWithControls&) = delete;

    bool Ready() const { return m_Ready; }
    const std::string& LeftHand() const { return m_Hands.front(); }
    test::HarnessRenderer& Renderer() { return m_Renderer; }

    maths::Real3 Position(const std::string& node) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        maths::Matrix4x4 world;
        scenegraph::SceneGraph::GetInstance()->GetAttributeValue(node, "WorldTransform", world);
        return world.GetTranslation();
    }

private:
    QTemporaryDir m_Folder;
    test::HarnessRenderer m_Renderer;
    std::vector<std::string> m_Hands;
    bool m_Ready = false;
};

// A 50 cm drag of sample 003's left hand effector with the sample's controls on (both smart feet pinned, the other
// hand held), in 100 moves of 5 mm in the camera's plane, each followed by the update step's solve. Items are moves.
void BM_DragSampleHandWithItsControls(benchmark::State& state)
{
    SampleWithControls sample;
    if (!sample.Ready()) {
        state.SkipWithError("the sample did not open with its controls");
        return;
    }
    command::Scene::SelectByUuids({ sample.LeftHand() }, true, false);
    command::Scene::StartNodesManipulation();
    sample.Renderer().RenderUpdate();
    const maths::Real3 start = sample.Position(sample.LeftHand());
    command::Scene::ManipulateSelectedNodes(-10.0, 0.0);
    sample.Renderer().RenderUpdate();
    const double metresPerPixel = (sample.Position(sample.LeftHand()) - start).Length() / 10.0;
    if (!(metresPerPixel > 0.0)) {
        state.SkipWithError("the drag did not move the hand");
        return;
    }
    for (auto _ : state) {
        command::Scene::ManipulateSelectedNodes(-0.005 / metresPerPixel, 0.0);
        sample.Renderer().RenderUpdate();
    }
    command::Scene::EndNodesManipulation();
    state.counters["cm_dragged"] = 100.0 * (sample.Position(sample.LeftHand()) - start).Length();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragSampleHandWithItsControls)->Unit(benchmark::kMillisecond)->Iterations(100);

// Playback of sample 003 with an effector on each hand besides its smart feet: 100 frames, each stepped to and
// solved by the update step. Items are frames.
void BM_SamplePlaybackWithItsControls(benchmark::State& state)
{
    SampleWithControls sample;
    if (!sample.Ready()) {
        state.SkipWithError("the sample did not open with its controls");
        return;
    }
    for (auto _ : state) {
        for (int frame = 0; frame < 100; ++frame) {
            command::Scene::SetCurrentFrame(frame);
            sample.Renderer().RenderUpdate();
        }
    }
    state.SetItemsProcessed(100 * state.iterations());
}
BENCHMARK(BM_SamplePlaybackWithItsControls)->Unit(benchmark::kMillisecond);

} // namespace
