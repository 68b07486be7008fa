// The bone pass for 200 joints (goal: under 2 ms of CPU) and the curve view with three curves of 1,000 keys
// (goal: under 5 ms), on the real renderer over Mesa (llvmpipe) with a surfaceless EGL context; and the bone
// records alone.
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "renderer/AncurveClass.h"
#include "renderer/BoneRecords.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererState.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/GlTestContext.h"
#include "support/SilencedStdout.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace {

using namespace velk;
using renderer::BoneIcon;
using renderer::BoneJoint;
using renderer::BoneRecord;
using renderer::BoneRecordBuilder;
using renderer::BoneView;
using renderer::OVRARenderer;
using renderer::PaletteColour;
namespace T = scene::NodeTypes;

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// The command layer started once with a private log folder, a fresh default scene, and the real renderer
// started on the test context and installed behind the command layer.
class RendererScene {
public:
    RendererScene()
    {
        if (!test::GlTestContext::make_current())
            return;
        if (!command::Command::IsInitialized()) {
            command::gLogger.SetLogFolder(m_LogFolder.path());
            command::Command::InitializeOnce();
        }
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            Graph()->Reset();
            Graph()->InitAnimLayers();
        }
        m_Renderer = std::make_unique<OVRARenderer>(QStringLiteral(VELK_APP_DIR));
        m_Renderer->Init(1280, 720);
        command::CommandImpl::SetRenderer(m_Renderer.get());
        m_Renderer->AddPendings(Graph()->GetAllNodeUuids());
        Update();
    }
    ~RendererScene()
    {
        if (!m_Renderer)
            return;
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Renderer->Cleanup();
        command::CommandImpl::SetRenderer(nullptr);
        Graph()->Clear();
    }
    bool Ready() const { return m_Renderer != nullptr; }

    void Update()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        Graph()->SetChanged(true);
        m_Renderer->UpdateRenderer();
    }

    OVRARenderer& Renderer() { return *m_Renderer; }
    renderer::ViewportClass* MainView() { return m_Renderer->GetViewports().front(); }

private:
    QTemporaryDir m_LogFolder;
    std::unique_ptr<OVRARenderer> m_Renderer;
};

// A chain of joints winding in front of the default camera, queued for the renderer as an import queues it.
void AddWindingChain(OVRARenderer& renderer, int count)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    auto* root = new scene::Transform("Character", T::Transform);
    scene::BaseNode* parent = root;
    for (int j = 0; j < count; ++j) {
        auto* joint = new skeleton::Joint("Joint" + std::to_string(j));
        joint->SetAnatomicalType(j == 0 ? 7 : 5);
        const double a = 0.3 * j;
        joint->SetCenter(maths::Real3(0.1 * std::cos(a), 0.05, 0.1 * std::sin(a)));
        parent->AddChild(joint);
        parent = joint;
    }
    std::vector<scenegraph::SGBaseNode*> created;
    Graph()->ImportNodeTree(root, created, nullptr);
    renderer.AddPendings(Graph()->GetNodesOfType(T::Joint));
}

void BonePass200Joints(benchmark::State& state)
{
    test::SilencedStdout silenced;
    RendererScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    AddWindingChain(scene.Renderer(), 200);
    scene.Update();
    renderer::ViewportClass* view = scene.MainView();
    for (auto _ : state) {
        const auto lock = scene.Renderer().LockRenderer();
        scene.Renderer().RenderBones(view->m_PerspectiveCamera, view, nullptr);
    }
    const auto lock = scene.Renderer().LockRenderer();
    state.counters["records"] = static_cast<double>(scene.Renderer().GetBoneRecords().size());
}
// The CPU time of the calling thread alone, and of the whole process (which on llvmpipe includes the software
// rasteriser's threads).
BENCHMARK(BonePass200Joints)->Unit(benchmark::kMillisecond);
BENCHMARK(BonePass200Joints)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Three transforms keyed in translation at 1,000 frames each, selected, in the curve view over those frames:
// the update step that reads them and the pass that draws them (range 0), or only one of the two (1: update,
// 2: drawing).
void CurveView3x1000Keys(benchmark::State& state)
{
    const int part = static_cast<int>(state.range(0));
    test::SilencedStdout silenced;
    RendererScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<std::string> nodes;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (int n = 0; n < 3; ++n) {
            const std::string node = Graph()->CreateNode(T::Transform, "Prop" + std::to_string(n));
            for (int frame = 0; frame < 1000; ++frame)
                command::AnimLayerImpl::AddTKey(node, "LocalTranslation", frame,
                    maths::Real3(std::sin(0.05 * frame), n + std::cos(0.03 * frame), 0.01 * frame));
            nodes.push_back(node);
        }
        Graph()->SetAttributeValue(command::SceneImpl::GetDefaultSceneSettings(), "SceneMode", 1);
        const std::string view = command::SceneImpl::GetDefaultAnimCurvesViewSettings();
        Graph()->SetAttributeValue(view, "AcvPlaybackStart", 0.0);
        Graph()->SetAttributeValue(view, "AcvPlaybackEnd", 999.0);
    }
    command::Scene::SelectByUuids(nodes, true, false);
    scene.Update();
    renderer::ViewportClass* view = scene.MainView();
    std::size_t keys = 0;
    int iconDraws = 0;
    for (auto _ : state) {
        if (part != 2)
            scene.Update();
        if (part != 1) {
            const auto lock = scene.Renderer().LockRenderer();
            scene.Renderer().RenderAncurves(640, 360, view);
        }
    }
    const auto lock = scene.Renderer().LockRenderer();
    for (const renderer::AncurveClass* curve : scene.Renderer().GetAncurves()) {
        keys += curve->m_Shown ? curve->m_Keys.size() : 0;
        iconDraws += curve->m_Shown ? curve->m_KeyIconDraws : 0;
    }
    state.counters["shown_keys"] = static_cast<double>(keys);
    // The draw calls of the key icons in the last frame.
    state.counters["icon_draws"] = iconDraws;
    if (keys != 3000)
        state.SkipWithError("the three curves are not all shown with their keys");
}
BENCHMARK(CurveView3x1000Keys)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveView3x1000Keys)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A chain of joints winding through the view of a 90° camera at the origin looking down −Z.
std::vector<BoneJoint> WindingJoints(int count)
{
    std::vector<BoneJoint> joints(static_cast<std::size_t>(count));
    maths::Real3 previous(0.0, 0.0, -5.0);
    for (int i = 0; i < count; ++i) {
        const double a = 0.15 * i;
        const maths::Real3 at(2.0 * std::cos(a), 0.02 * i - 2.0, -5.0 - std::sin(a));
        BoneJoint& j = joints[static_cast<std::size_t>(i)];
        j.world.SetTranslation(at);
        j.parentMatrix.SetTranslation(previous);
        j.hasParent = i > 0;
        j.parentObject = i > 0;
        j.selected = i % 7 == 0;
        j.influenced = i % 3 == 0;
        j.parentInfluenced = i % 3 == 1;
        j.meshCode = i == 0 ? 4 : 0;
        previous = at;
    }
    return joints;
}

void BoneRecords200Joints(benchmark::State& state)
{
    renderer::RendererState rendererState;
    rendererState.WritePalette();
    BoneView view;
    view.viewProjection = maths::Matrix4x4Gen(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2, 0);
    view.width = view.right = 1280.0;
    view.height = view.bottom = 720.0;
    view.fieldOfView = 90.0;
    view.windowWidth = 1280;
    const std::vector<BoneJoint> joints = WindingJoints(200);
    BoneRecordBuilder::Settings settings;
    settings.brush = 1;
    settings.selectedCount = 29;
    const BoneRecordBuilder builder(rendererState.palette, settings, view);
    std::vector<BoneRecord> records;
    std::vector<PaletteColour> colours;
    std::vector<BoneIcon> icons;
    for (auto _ : state) {
        records.clear();
        icons.clear();
        builder.Build(joints, records, colours);
        for (const BoneRecord& record : records)
            icons.push_back({ nullptr, &record.matrix, record.kind == BoneRecord::kClipSpaceBone ? 5 : 0, &record });
        BoneRecordBuilder::SortBackToFront(icons, view.eye);
        benchmark::DoNotOptimize(icons.data());
    }
    state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BoneRecords200Joints)->Unit(benchmark::kMicrosecond);

} // namespace
