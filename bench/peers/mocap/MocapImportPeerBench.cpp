// The motion import command as a user runs it (Import Animation: parse, skeleton, layer and every key through the
// scene graph, to the reply) on generated 31-joint takes of 2,750 and 11,000 frames written by the build, beside
// the same file parsed alone by our loader and read by Assimp's BVH importer, in the same run. Then the imported
// scene is saved and opened again. Each row runs once: the figures are of one whole command, as the user waits for
// it. Peak memory is the process's resident high-water mark during the command (reset just before it). A failed
// step fails the row; it is never reported as a time.

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "motionedit/Animation.h"
#include "scenegraph/SceneGraph.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace velk;

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "velk_peer_mocap_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    return application;
}

std::string TakePath(int frames)
{
    return std::string(VELK_MOCAP_TAKES_DIR) + "/take" + std::to_string(frames) + ".bvh";
}

long ResidentKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::char_traits<char>::length(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::strtol(line.c_str() + length, nullptr, 10);
    }
    return -1;
}

// The high-water mark starts again from the present resident size.
bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

double ProcessSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Timed {
    bool ok = false;
    double wallMs = 0.0;
    double cpuMs = 0.0;
    double peakMB = 0.0;
};

Timed Time(const std::function<bool()>& work)
{
    Timed timed;
    const bool reset = ResetPeakResident();
    const double cpuStart = ProcessSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    timed.ok = work();
    timed.wallMs = 1e3 * std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    timed.cpuMs = 1e3 * (ProcessSeconds() - cpuStart);
    timed.peakMB = reset ? static_cast<double>(ResidentKB("VmHWM:")) / 1024.0 : -1.0;
    return timed;
}

void Report(benchmark::State& state, const char* name, const Timed& timed)
{
    state.counters[std::string(name) + "_ms"] = timed.wallMs;
    state.counters[std::string(name) + "_cpu_ms"] = timed.cpuMs;
    state.counters[std::string(name) + "_peak_MB"] = timed.peakMB;
}

void BM_ImportAnimationCommand(benchmark::State& state)
{
    Application();
    command::CommandImpl::InstallServices();
    const int frames = static_cast<int>(state.range(0));
    const std::string take = TakePath(frames);
    QTemporaryDir folder;
    const std::string saved = QDir(folder.path()).filePath(QStringLiteral("imported.qnvr")).toStdString();
    if (!QFile::exists(QString::fromStdString(take)) || !folder.isValid()) {
        state.SkipWithError("the generated take or a temporary folder is missing");
        return;
    }
    for (auto _ : state) {
        command::Scene::CreateNew();
        const Timed parse = Time([&] {
            motionedit::Animation animation;
            return animation.Load(take) && static_cast<int>(animation.GetNbFrames()) == frames;
        });
        const Timed assimp = Time([&] {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(take, 0);
            return scene != nullptr && scene->mNumAnimations == 1 && scene->mAnimations[0]->mNumChannels > 0;
        });
        const Timed import = Time([&] { return command::Scene::ImportAnimation(take); });
        const double nodes = static_cast<double>(scenegraph::SceneGraph::GetInstance()->GetNodeCount());
        const Timed save = Time([&] { return command::Scene::Save(saved) == saved; });
        const Timed open = Time([&] { return command::Scene::OpenFile(saved) == "true"; });
        if (!parse.ok || !assimp.ok || !import.ok || !save.ok || !open.ok) {
            state.SkipWithError(!parse.ok ? "our parse failed"
                    : !assimp.ok          ? "Assimp's read failed"
                    : !import.ok          ? "the import command failed"
                    : !save.ok            ? "the save failed"
                                          : "the open failed");
            return;
        }
        Report(state, "import", import);
        Report(state, "parse", parse);
        Report(state, "assimp", assimp);
        Report(state, "save", save);
        Report(state, "open", open);
        state.counters["import_over_parse"] = import.wallMs / parse.wallMs;
        state.counters["import_over_assimp"] = import.wallMs / assimp.wallMs;
        state.counters["nodes"] = nodes;
        state.counters["opened_nodes"] = static_cast<double>(scenegraph::SceneGraph::GetInstance()->GetNodeCount());
        state.counters["file_MB"]
            = static_cast<double>(QFile(QString::fromStdString(saved)).size()) / (1024.0 * 1024.0);
        state.counters["take_MB"] = static_cast<double>(QFile(QString::fromStdString(take)).size()) / (1024.0 * 1024.0);
    }
    command::Scene::CreateNew();
}
// One run per size: the larger take shows whether the command grows linearly with the frames.
BENCHMARK(BM_ImportAnimationCommand)->Arg(2750)->Arg(11000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
