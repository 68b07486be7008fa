// The textures of an imported model as the first frame after its import loads them: a 2048 x 2048 or 4096 x 4096
// picture, PNG or JPEG, decoded by the image reader (kept from the texture before, or started ahead by the import;
// or started for this one, as for the first texture of a scene opened), beside the same picture
// decoded in the program by the engine's codec, as the engine's own pictures are and every texture was before.
// Each load includes the upload to the GPU. Wall-clock time, since the reader's work is another process's, and the
// processor time of the program and its readers together (processor_ms, where every reader ends within the loop).
//
// And the open of a scene whose one mesh has such a texture (PNG), or four meshes one each, as the window shows it:
// the open through the command layer, then frames until every mesh is drawn with its texture. Each frame is the update
// under the scene mutex, which the window's thread waits for while the render thread runs it (Qt's synchronisation),
// then the drawing. longest_sync_ms is the longest of those updates, the longest the window was held, first_sync_ms the
// first frame's after the open and later_sync_ms the longest of the others'; longest_frame_ms adds the drawing,
// which the window's thread does itself under Qt's basic render loop; shown_ms runs from the end of the open to the
// frame that draws the texture. Each figure is the mean over the opens of each open's own. Each iteration opens a scene
// of its own naming a file of its own, so that no texture is known from the one before. Side 0 is the same scene
// without a texture, whose first frame alone is measured: what the open's first frame costs without any picture.
#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "ovra/ovra.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "renderer/OVRARenderer.h"
#include "renderer/ShapeInstance.h"
#include "renderer/Textures.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/GlTestContext.h"
#include "support/SilencedStdout.h"

#include <epoxy/gl.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace velk::renderer;

// A skin-like picture: smooth shading with grain, which neither codec makes trivially small.
QImage SkinPicture(int side)
{
    QImage picture(side, side, QImage::Format_RGB888);
    std::uint32_t grain = 12345;
    for (int y = 0; y < side; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < side; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise = static_cast<int>(grain >> 28) - 8;
            row[3 * x] = static_cast<uchar>(std::clamp(150 + (x * 80) / side + noise, 0, 255));
            row[3 * x + 1] = static_cast<uchar>(std::clamp(110 + (y * 60) / side + noise, 0, 255));
            row[3 * x + 2] = static_cast<uchar>(std::clamp(90 + noise, 0, 255));
        }
    }
    return picture;
}

enum Way { InTheProgram = 0, KeptReader = 1, FreshReader = 2 };

// Processor seconds of this process and of the children it has reaped: the readers' share of a load is theirs.
double ProcessorSeconds()
{
    double seconds = 0.0;
    for (const int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage {};
        ::getrusage(who, &usage);
        seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }
    return seconds;
}

void SceneTexture(benchmark::State& state)
{
    if (!velk::test::GlTestContext::make_current()) {
        state.SkipWithError("no GL context");
        return;
    }
    velk::test::SilencedStdout silenced;
    OVRARenderer renderer(QStringLiteral(VELK_APP_DIR));
    renderer.Init(1280, 720);
    QTemporaryDir folder;
    const int side = static_cast<int>(state.range(0));
    const bool jpeg = state.range(1) != 0;
    const QString path = folder.path() + (jpeg ? QStringLiteral("/skin.jpg") : QStringLiteral("/skin.png"));
    if (!SkinPicture(side).save(path, jpeg ? "JPG" : "PNG", jpeg ? 90 : -1)) {
        state.SkipWithError("no picture written");
        return;
    }
    const std::string file = path.toStdString();
    const auto way = static_cast<Way>(state.range(2));
    velk::platform::image::ImageReaderProcess::EndKeptReader();
    // A kept reader was started by the texture before.
    if (way == KeptReader) {
        ovra::texture_kill(LoadSceneTexture(file));
    }
    const double processorBefore = ProcessorSeconds();
    for (auto _ : state) {
        if (way == FreshReader) {
            state.PauseTiming();
            velk::platform::image::ImageReaderProcess::EndKeptReader();
            state.ResumeTiming();
        }
        const int id
            = way == InTheProgram ? ovra::texture_create_from_file(file.c_str(), "PF_U8_RGBA") : LoadSceneTexture(file);
        state.PauseTiming();
        if (id <= 0) {
            state.SkipWithError("the texture did not load");
        }
        ovra::texture_kill(id);
        state.ResumeTiming();
    }
    // Ended, a reader's processor time counts among the children's; a kept one's would count the load that started
    // it too, outside the loop, so it is left out.
    velk::platform::image::ImageReaderProcess::EndKeptReader();
    if (way != KeptReader) {
        state.counters["processor_ms"]
            = benchmark::Counter(1000.0 * (ProcessorSeconds() - processorBefore), benchmark::Counter::kAvgIterations);
    }
    renderer.Cleanup();
}
BENCHMARK(SceneTexture)
    ->ArgsProduct({ { 2048, 4096 }, { 0, 1 }, { InTheProgram, KeptReader, FreshReader } })
    ->ArgNames({ "side", "jpeg", "way" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kOpens = 5;

// A scene of one square for each of `textures`, each with a material of its own naming that texture (none when it is
// empty), saved as `path`.
bool SaveTexturedSquares(const std::vector<std::string>& textures, const std::string& path)
{
    using namespace velk;
    command::Scene::CreateNew();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        for (const std::string& texture : textures) {
            const std::string material = graph->CreateNode(scene::NodeTypes::Material, "skin");
            if (!texture.empty()) {
                graph->SetAttributeValue(material, "Textures", std::vector<std::string> { texture });
                graph->SetAttributeValue(material, "TexturesUsage", std::vector<int> { 1 });
            }
            const std::string mesh = graph->CreateNode(scene::NodeTypes::Mesh, "square");
            graph->SetAttributeValue(
                mesh, "Positions", std::vector<float> { -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1 });
            graph->SetAttributeValue(
                mesh, "Normals", std::vector<float> { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 });
            graph->SetAttributeValue(
                mesh, "UVs", std::vector<float> { 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0 });
            graph->SetAttributeValue(mesh, "FacesIndices", std::vector<unsigned int> { 0, 1, 2, 0, 2, 3 });
            graph->SetAttributeValue(mesh, "Material", material);
        }
        graph->CommitDiff();
    }
    return command::Scene::Save(path) == path;
}

// How many meshes of the scene are drawn with a texture.
std::size_t TexturedMeshes(const OVRARenderer& renderer)
{
    const auto lock = renderer.LockRenderer();
    std::size_t textured = 0;
    for (const ShapeInstance& mesh : renderer.State().opaqueMeshes)
        textured += !mesh.m_Name.empty() && mesh.m_Textures[0] > 0 ? 1 : 0;
    return textured;
}

void OpenTexturedScene(benchmark::State& state)
{
    using namespace velk;
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    if (!test::GlTestContext::make_current()) {
        state.SkipWithError("no GL context");
        return;
    }
    QTemporaryDir folder;
    if (!command::Command::IsInitialized()) {
        static QTemporaryDir logFolder;
        command::gLogger.SetLogFolder(logFolder.path());
        command::Command::InitializeOnce();
    }
    test::SilencedStdout silenced;
    command::CommandImpl::InstallServices();
    OVRARenderer renderer(QStringLiteral(VELK_APP_DIR));
    command::CommandImpl::SetRenderer(&renderer);
    command::Scene::CreateNew();
    command::CommandImpl::InitializeGL(1.0);
    command::Command::ResizeView(0, 0, 640, 480);
    const int side = static_cast<int>(state.range(0));
    const auto count = static_cast<std::size_t>(state.range(1));
    const QImage picture = side > 0 ? SkinPicture(side) : QImage();
    std::vector<std::string> scenes;
    for (int open = 0; open < kOpens; ++open) {
        std::vector<std::string> textures;
        for (std::size_t t = 0; t < count; ++t) {
            const QString texture = folder.path() + QStringLiteral("/skin-%1-%2.png").arg(open).arg(t);
            if (side > 0 && !picture.save(texture, "PNG")) {
                state.SkipWithError("the picture could not be written");
                return;
            }
            textures.push_back(side > 0 ? texture.toStdString() : std::string());
        }
        const std::string scene = folder.filePath(QStringLiteral("scene-%1.qnvr").arg(open)).toStdString();
        if (!SaveTexturedSquares(textures, scene)) {
            state.SkipWithError("the scene could not be written");
            return;
        }
        scenes.push_back(scene);
    }
    velk::platform::image::ImageReaderProcess::EndKeptReader();
    // Sums over the opens, of each open's figures.
    double longestSync = 0.0, firstSync = 0.0, laterSync = 0.0, longestFrame = 0.0, shown = 0.0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (command::Scene::OpenFile(scenes[next++]) != "true") {
            state.SkipWithError("the scene did not open");
            break;
        }
        const Clock::time_point opened = Clock::now();
        double syncs[2] = { 0.0, 0.0 };
        double frames = 0.0;
        for (int frame = 0;; ++frame) {
            const Clock::time_point start = Clock::now();
            command::Command::RenderGL(2);
            const Clock::time_point synchronised = Clock::now();
            command::Command::RenderGL(1);
            glFinish();
            const Clock::time_point drawn = Clock::now();
            double& sync = syncs[frame == 0 ? 0 : 1];
            sync = std::max(sync, milliseconds(synchronised - start));
            frames = std::max(frames, milliseconds(drawn - start));
            if (side == 0 || TexturedMeshes(renderer) == count) {
                shown += milliseconds(drawn - opened);
                break;
            }
            if (drawn - opened > std::chrono::minutes(1)) {
                state.SkipWithError("the texture was not drawn");
                break;
            }
        }
        firstSync += syncs[0];
        laterSync += syncs[1];
        longestSync += std::max(syncs[0], syncs[1]);
        longestFrame += frames;
    }
    const double opens = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["longest_sync_ms"] = longestSync / opens;
    state.counters["first_sync_ms"] = firstSync / opens;
    state.counters["later_sync_ms"] = laterSync / opens;
    state.counters["longest_frame_ms"] = longestFrame / opens;
    state.counters["shown_ms"] = shown / opens;
    command::Scene::CreateNew();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        renderer.Cleanup();
    }
    command::CommandImpl::SetRenderer(nullptr);
}
BENCHMARK(OpenTexturedScene)
    ->Args({ 0, 1 })
    ->Args({ 2048, 1 })
    ->Args({ 2048, 4 })
    ->Args({ 4096, 1 })
    ->ArgNames({ "side", "textures" })
    ->Iterations(kOpens)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
