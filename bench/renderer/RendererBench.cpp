// The renderer's start-up on llvmpipe (goal: under 2 s), reading a 1 MB engine mesh file, and laying the
// viewports out again for a 1280 × 720 window.
#include "maths/Sphere.h"
#include "renderer/EngineMeshFile.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererState.h"
#include "renderer/assetwriter/EngineMeshWriter.h"
#include "renderer/assetwriter/ShapeBuilder.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "support/GlTestContext.h"
#include "support/SilencedStdout.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace velk::renderer;

// Times Init alone on one renderer object that every iteration reuses; the constructor runs once,
// before the loop, and is not counted.
void RendererInit(benchmark::State& state)
{
    if (!velk::test::GlTestContext::make_current()) {
        state.SkipWithError("no GL context");
        return;
    }
    velk::test::SilencedStdout silenced;
    OVRARenderer renderer(QStringLiteral(VELK_APP_DIR));
    for (auto _ : state) {
        renderer.Init(1280, 720);
        // The clean-up stays off the clock and must come before the next Init, so that each pass
        // starts a renderer that has been cleaned up. The last pass cleans up too, so nothing is
        // left to do after the loop.
        state.PauseTiming();
        renderer.Cleanup();
        state.ResumeTiming();
    }
}
BENCHMARK(RendererInit)->Unit(benchmark::kMillisecond)->Iterations(5);

// Builds a sphere in memory, writes it once to a temporary folder, then times reading that file
// back.
void ReadOneMegabyteMeshFile(benchmark::State& state)
{
    QTemporaryDir folder;
    EngineMeshData data;
    ShapeBuilder builder(data);
    // The two counts set how large the file gets; file_bytes reports the size reached, so check it
    // after changing them.
    builder.Sphere(1.0f, 100, 140);
    builder.Finish();
    const QString path = folder.path() + QStringLiteral("/sphere.bin");
    WriteEngineMeshFile(path, data);
    const std::int64_t bytes = EngineMeshBytes(data).size();
    for (auto _ : state) {
        // A new mesh for each pass, so that no read finds the data of the one before; making and
        // destroying it is timed too.
        velk::scene::Mesh mesh("sphere", {}, {}, {}, {}, {});
        velk::maths::Sphere bounds;
        std::vector<velk::scene::Material*> materials;
        benchmark::DoNotOptimize(ReadEngineMeshFile(path.toStdString(), mesh, bounds, materials));
        // The materials come back as raw pointers that this loop owns, so they are deleted on each
        // pass, within the timing.
        for (velk::scene::Material* material : materials)
            delete material;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ReadOneMegabyteMeshFile)->Unit(benchmark::kMicrosecond);

// Each iteration changes the height by one pixel, so that both render targets of every viewport are made again.
void ResizeViewportsTo1280x720(benchmark::State& state)
{
    if (!velk::test::GlTestContext::make_current()) {
        state.SkipWithError("no GL context");
        return;
    }
    velk::test::SilencedStdout silenced;
    OVRARenderer renderer(QStringLiteral(VELK_APP_DIR));
    renderer.Init(1280, 720);
    bool odd = false;
    for (auto _ : state) {
        renderer.State().windowWidth = 1280;
        // The height runs 720, 719, 720 and so on, while the width stays at 1280.
        renderer.State().windowHeight = odd ? 719 : 720;
        odd = !odd;
        renderer.LayoutViewports(renderer.State().windowWidth, renderer.State().windowHeight);
    }
    renderer.Cleanup();
}
BENCHMARK(ResizeViewportsTo1280x720)->Unit(benchmark::kMillisecond);

} // namespace
