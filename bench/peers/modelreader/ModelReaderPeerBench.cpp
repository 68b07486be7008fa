// The whole importFile command of a fresh scene with the file read by the reader process (the program's way),
// beside the same command with the file read inside the program by the same reader code (the way before the
// reader process): what the child's start-up, the transfer of the scene over its pipe and the bounded decoding
// add. The goal is at most 1.2 on a model of 1 MB or more.
//
// Files: the skinned humanoid generated in memory (19 joints, one mesh around the bones) written by Assimp's
// exporters at run time as binary FBX (about 10 MB) and as COLLADA, the largest public FBX and COLLADA models of
// Debian's assimp-testmodels that import (none of 1 MB or more does), when installed, and a flat grid of 300 x 300
// points in an OBJ file without normals (4.5 MB) and with one for every corner (6 MB), and one of 1000 x 1000 with
// normals (about 80 MB).
//
// Each iteration imports the file both ways in alternating order into a new scene. Times are wall-clock, as the
// user waits for the import, and processor time, which the machine's other work disturbs less: the program's and
// its readers' together (child_cpu_ms beside in_process_cpu_ms). A failed import fails the benchmark; it is never
// reported as a time. The reader kept between files is measured as it idles afterwards: its resident
// memory at once (idle_reader_MB) and once it has given its heap back (idle_reader_trimmed_MB).
//
// BM_FirstImport times one import only, the first of the process: run each of its cases alone in a fresh process
// (--benchmark_filter='BM_FirstImport/model:0/child:1/after_small:0/') to see what a user's first import of a
// session costs. With after_small:1, a small file of the same kind is imported first the same way: what remains is
// the large file's own first import, without the reader's start or any code's first use.

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "importexport/fbx/FbxLoaders.h"
#include "importexport/fbx/LoaderFBX.h"
#include "platform/fbx/FbxImporter.h"
#include "support/BinaryFbx.h"
#include "support/GeneratedCharacter.h"
#include "support/GridObj.h"
#include "support/SilencedStdout.h"

#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The importer as the imports' reader takes it, inside this process.
bool ReadInProcess(const std::string& path, velk::platform::fbx::FbxScene& scene, std::string& error)
{
    return velk::platform::fbx::FbxImporter::Import(path, scene, error);
}

using namespace velk;

// Rings and sides of the generated mesh: about 10 MB as binary FBX.
constexpr unsigned kRings = 64;
constexpr unsigned kSides = 48;

enum Model { GeneratedFbx = 0, GeneratedCollada, PublicFbx, PublicCollada, Grid, GridWithNormals, LargeGrid };

// Points along a side of the grids, and of the large one (with normals, about 80 MB).
constexpr int kGridSide = 300;
constexpr int kLargeGridSide = 1000;

const char* const kPublicFbx = "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx";
const char* const kPublicCollada = "/usr/share/assimp/models/Collada/COLLADA.dae";

// The model's path, written once into a folder that lives as long as the process; empty when it cannot be had.
std::string ModelFile(Model model)
{
    static QTemporaryDir folder;
    static std::string generated[2];
    static std::string grids[3];
    if (model == PublicFbx || model == PublicCollada) {
        const char* path = model == PublicFbx ? kPublicFbx : kPublicCollada;
        return std::filesystem::exists(path) ? std::string(path) : std::string();
    }
    if (model == Grid || model == GridWithNormals || model == LargeGrid) {
        const int which = model - Grid;
        static const char* const kNames[] = { "grid.obj", "grid-normals.obj", "large-grid.obj" };
        std::string& grid = grids[which];
        if (grid.empty() && folder.isValid()) {
            grid = test::WriteGrid(folder.filePath(kNames[which]).toStdString(),
                model == LargeGrid ? kLargeGridSide : kGridSide, model != Grid);
        }
        return grid;
    }
    std::string& path = generated[model];
    if (path.empty() && folder.isValid()) {
        const std::unique_ptr<aiScene> scene = test::MakeGeneratedCharacter(kRings, kSides);
        const bool fbx = model == GeneratedFbx;
        const std::string candidate = folder.filePath(fbx ? "humanoid.fbx" : "humanoid.dae").toStdString();
        const bool written
            = fbx ? test::ExportBinaryFbx(*scene, candidate) : test::ExportGenerated(*scene, "collada", candidate);
        path = written ? candidate : std::string();
    }
    return path;
}

// Milliseconds of processor time this process's reader children have used: those reaped, and the running ones' so
// far.
double ReadersMilliseconds()
{
    rusage reaped {};
    ::getrusage(RUSAGE_CHILDREN, &reaped);
    double milliseconds = (reaped.ru_utime.tv_sec + reaped.ru_stime.tv_sec) * 1e3
        + (reaped.ru_utime.tv_usec + reaped.ru_stime.tv_usec) / 1e3;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const std::string parent = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid", then nine fields before utime and stime.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(quenvar-model-r") == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        fields >> field >> field;
        if (field != parent) {
            continue;
        }
        for (int skipped = 0; skipped < 9; ++skipped) {
            fields >> field;
        }
        double user = 0.0;
        double system = 0.0;
        fields >> user >> system;
        milliseconds += (user + system) * 1e3 / tick;
    }
    return milliseconds;
}

double OwnMilliseconds()
{
    timespec own {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    return own.tv_sec * 1e3 + own.tv_nsec / 1e6;
}

struct ImportCost {
    // Negative when the import failed.
    double wallMilliseconds = -1.0;
    double cpuMilliseconds = 0.0;
};

// One import of `path` into a new scene.
ImportCost TimedImport(const std::string& path, bool inChild)
{
    command::Scene::CreateNew();
    importexport::LoaderFBX::SetSceneReader(inChild ? nullptr : &ReadInProcess);
    const test::SilencedStdout silenced;
    // The readers' figures are taken outside the program's, so that looking them up is not counted.
    const double readersBefore = ReadersMilliseconds();
    const double ownBefore = OwnMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    const bool imported = command::Scene::ImportFile(path) == "true";
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double own = OwnMilliseconds() - ownBefore;
    const double cpu = own + ReadersMilliseconds() - readersBefore;
    importexport::LoaderFBX::SetSceneReader(nullptr);
    return imported ? ImportCost { elapsed.count(), cpu } : ImportCost {};
}

// Resident megabytes of this process's reader children, idle between files.
double IdleReaderMegabytes()
{
    double megabytes = 0.0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        bool reader = false;
        bool ours = false;
        for (std::string line; std::getline(status, line);) {
            reader = reader || line.rfind("Name:\tquenvar-model-r", 0) == 0;
            ours = ours || line == "PPid:\t" + std::to_string(::getpid());
            if (reader && ours && line.rfind("VmRSS:", 0) == 0) {
                megabytes += std::stod(line.substr(6)) / 1024.0;
            }
        }
    }
    return megabytes;
}

void BM_ImportThroughReaderProcess(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    importexport::InstallFbxLoaders();
    const std::string path = ModelFile(static_cast<Model>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("the model file could not be written or is not installed");
        return;
    }
    // Both ways once before the timing: the first import of a process pays for the heap's growth and the file's
    // first read.
    if (TimedImport(path, true).wallMilliseconds < 0.0 || TimedImport(path, false).wallMilliseconds < 0.0) {
        state.SkipWithError("the warm-up import failed");
        return;
    }
    ImportCost child { 0.0, 0.0 };
    ImportCost inProcess { 0.0, 0.0 };
    bool childFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool childTurn = (turn == 0) == childFirst;
            const ImportCost cost = TimedImport(path, childTurn);
            if (cost.wallMilliseconds < 0.0) {
                state.SkipWithError(childTurn ? "the import through the reader process failed"
                                              : "the import inside the program failed");
                return;
            }
            ImportCost& sum = childTurn ? child : inProcess;
            sum.wallMilliseconds += cost.wallMilliseconds;
            sum.cpuMilliseconds += cost.cpuMilliseconds;
        }
        childFirst = !childFirst;
    }
    command::Scene::CreateNew();
    const double idle = IdleReaderMegabytes();
    state.counters["idle_reader_MB"] = idle;
    // The reader gives its heap back once it has idled a while (10 s): what it keeps after that.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    double trimmed = idle;
    while (trimmed > 0.9 * idle && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        trimmed = IdleReaderMegabytes();
    }
    state.counters["idle_reader_trimmed_MB"] = trimmed;
    const double n = static_cast<double>(state.iterations());
    state.counters["child_ms"] = child.wallMilliseconds / n;
    state.counters["in_process_ms"] = inProcess.wallMilliseconds / n;
    state.counters["child_over_in_process"] = child.wallMilliseconds / inProcess.wallMilliseconds;
    state.counters["child_cpu_ms"] = child.cpuMilliseconds / n;
    state.counters["in_process_cpu_ms"] = inProcess.cpuMilliseconds / n;
    state.counters["cpu_child_over_in_process"] = child.cpuMilliseconds / inProcess.cpuMilliseconds;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImportThroughReaderProcess)
    ->ArgName("model")
    ->Arg(GeneratedFbx)
    ->Arg(GeneratedCollada)
    ->Arg(PublicFbx)
    ->Arg(PublicCollada)
    ->Arg(Grid)
    ->Arg(GridWithNormals)
    ->Arg(LargeGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A small file of the same kind as `model`, written once: an import of it before the timed one pays for what any
// first import pays (the reader's start, Assimp's first use, the program's own), but not for the large file's heap.
std::string SmallFileLike(Model model)
{
    static QTemporaryDir folder;
    const bool fbx = model == GeneratedFbx || model == PublicFbx;
    const std::string path = folder.filePath(fbx ? "small.fbx" : "small.dae").toStdString();
    if (folder.isValid() && !std::filesystem::exists(path)) {
        const std::unique_ptr<aiScene> scene = test::MakeGeneratedCharacter(4, 4);
        if (!(fbx ? test::ExportBinaryFbx(*scene, path) : test::ExportGenerated(*scene, "collada", path))) {
            return std::string();
        }
    }
    return folder.isValid() ? path : std::string();
}

void BM_FirstImport(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    importexport::InstallFbxLoaders();
    const Model model = static_cast<Model>(state.range(0));
    const std::string path = ModelFile(model);
    if (path.empty()) {
        state.SkipWithError("the model file could not be written or is not installed");
        return;
    }
    const bool inChild = state.range(1) != 0;
    if (state.range(2) != 0) {
        const std::string small = SmallFileLike(model);
        if (small.empty() || TimedImport(small, inChild).wallMilliseconds < 0.0) {
            state.SkipWithError("the small file's import failed");
            return;
        }
    }
    double milliseconds = 0.0;
    for (auto _ : state) {
        milliseconds = TimedImport(path, inChild).wallMilliseconds;
        if (milliseconds < 0.0) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    command::Scene::CreateNew();
    state.counters["first_ms"] = milliseconds;
}
BENCHMARK(BM_FirstImport)
    ->ArgNames({ "model", "child", "after_small" })
    ->ArgsProduct({ { GeneratedFbx, GeneratedCollada, PublicFbx, PublicCollada }, { 0, 1 }, { 0, 1 } })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
