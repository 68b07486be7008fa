// The textures of an imported model as the first frame after its import loads them: a 2048 x 2048 or 4096 x 4096
// picture, PNG or JPEG, decoded by the image reader (kept from the texture before, or started ahead by the import;
// or started for this one, as for the first texture of a scene opened), beside the same picture
// decoded in the program by the engine's codec, as the engine's own pictures are and every texture was before.
// Each load includes the upload to the GPU. Wall-clock time, since the reader's work is another process's, and the
// processor time of the program and its readers together (processor_ms, where every reader ends within the loop).
#include "ovra/ovra.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "renderer/OVRARenderer.h"
#include "renderer/Textures.h"
#include "support/GlTestContext.h"
#include "support/SilencedStdout.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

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

} // namespace
