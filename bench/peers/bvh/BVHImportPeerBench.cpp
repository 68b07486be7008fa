// BVH import against Assimp's BVH importer, on generated takes shaped like the CMU library's: 31 joints,
// 6 channels at the root and 3 at every other joint (96 values per frame), 120 frames per second, values
// written with four decimals as motion-capture software writes them, 2,000 to 44,032 frames.
//
// Each iteration imports the same file with both libraries (in alternating order) and the counters give
// both times, processor and wall, and the ratios (Assimp's time over ours: above 1 means we are faster).
// Beside them, the first import of each library in a fresh process started from nothing (median of five):
// wall time from the spawn to the loaded take, the child's processor time and its peak resident memory.
// A failed import by either library fails the benchmark; it is never reported as a time.

#include "CmuTake.h"

#include "motionedit/Animation.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

class Takes {
public:
    Takes()
    {
        char folder[] = "/tmp/velk-bvh-peer-XXXXXX";
        if (mkdtemp(folder))
            m_Folder = folder;
    }
    ~Takes()
    {
        if (!m_Folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
        }
    }
    const std::string& Path(int frames)
    {
        std::string& path = m_Paths[frames];
        if (path.empty() && !m_Folder.empty())
            path = velk::bench::WriteCmuTake(m_Folder + "/take" + std::to_string(frames) + ".bvh", frames);
        return path;
    }

private:
    std::string m_Folder;
    std::map<int, std::string> m_Paths;
};

Takes& GeneratedTakes()
{
    static Takes takes;
    return takes;
}

bool ImportWithVelk(const std::string& path)
{
    velk::motionedit::Animation animation;
    return animation.Load(path) && animation.GetNbFrames() > 0;
}

bool ImportWithAssimp(Assimp::Importer& importer, const std::string& path)
{
    const aiScene* scene = importer.ReadFile(path, 0);
    const bool imported = scene && scene->mNumAnimations == 1 && scene->mAnimations[0]->mNumChannels > 0;

    importer.FreeScene();
    return imported;
}

double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The first import in a fresh process: a child program started from nothing that imports the take and
// reports once it is loaded. Wall time runs from just before the child is spawned to its report, and so holds
// the exec, the loading of the importer's libraries and the import; processor time and peak resident memory
// are the child's own at that point. Negative figures when the child fails or cannot be started.
struct ColdImport {
    double wallSeconds = -1.0;
    double cpuSeconds = -1.0;
    long peakKB = -1;
};

ColdImport ImportInFreshProcess(const char* program, const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    char* const argv[] = { const_cast<char*>(program), const_cast<char*>(path.c_str()), nullptr };
    ColdImport result;
    pid_t child = -1;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    close(fds[1]);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        char line[128] = {};
        size_t length = 0;
        for (ssize_t got = 0;
             length + 1 < sizeof(line) && (got = read(fds[0], line + length, sizeof(line) - 1 - length)) > 0;) {
            length += static_cast<size_t>(got);
            if (std::memchr(line, '\n', length))
                break;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int status = 0;
        waitpid(child, &status, 0);
        double cpu = 0.0;
        long peak = 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(line, "%lf %ld", &cpu, &peak) == 2) {
            result.wallSeconds = wall;
            result.cpuSeconds = cpu;
            result.peakKB = peak;
        }
    }
    close(fds[0]);
    return result;
}

// Median of each figure, taken on its own.
ColdImport Median(std::vector<ColdImport> runs)
{
    const size_t middle = runs.size() / 2;
    auto median = [&](auto field) {
        std::nth_element(runs.begin(), runs.begin() + middle, runs.end(),
            [&](const ColdImport& a, const ColdImport& b) { return a.*field < b.*field; });
        return runs[middle].*field;
    };
    ColdImport result;
    result.wallSeconds = median(&ColdImport::wallSeconds);
    result.cpuSeconds = median(&ColdImport::cpuSeconds);
    result.peakKB = median(&ColdImport::peakKB);
    return result;
}

void BM_BVHImportVsAssimp(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    const std::string& path = GeneratedTakes().Path(frames);
    if (path.empty()) {
        state.SkipWithError("cannot write the generated take");
        return;
    }
    // The machine may be shared: processor time of this thread tells the two libraries apart more steadily than
    // wall time, which is reported beside it.
    double velkCpu = 0.0, assimpCpu = 0.0, velkWall = 0.0, assimpWall = 0.0;
    // Both libraries have imported the file once before the timing starts (see ImportInChild for the first
    // import of a process).
    {
        Assimp::Importer importer;
        if (!ImportWithVelk(path) || !ImportWithAssimp(importer, path)) {
            state.SkipWithError("the warm-up import failed");
            return;
        }
    }
    bool velkFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool velkTurn = (turn == 0) == velkFirst;
            // One importer per file, as an application uses it: Assimp 5.2's BVH reader keeps the joints of
            // the previous file and fails a second read through the same importer.
            Assimp::Importer importer;
            const double cpuStart = ThreadSeconds();
            const auto wallStart = std::chrono::steady_clock::now();
            const bool imported = velkTurn ? ImportWithVelk(path) : ImportWithAssimp(importer, path);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            const double cpu = ThreadSeconds() - cpuStart;
            if (!imported) {
                state.SkipWithError(velkTurn ? "our import failed" : "Assimp's import failed");
                return;
            }
            (velkTurn ? velkCpu : assimpCpu) += cpu;
            (velkTurn ? velkWall : assimpWall) += wall;
        }
        velkFirst = !velkFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["velk_cpu_ms"] = 1e3 * velkCpu / n;
    state.counters["assimp_cpu_ms"] = 1e3 * assimpCpu / n;
    state.counters["assimp_over_velk_cpu"] = assimpCpu / velkCpu;
    state.counters["velk_wall_ms"] = 1e3 * velkWall / n;
    state.counters["assimp_wall_ms"] = 1e3 * assimpWall / n;
    state.counters["assimp_over_velk_wall"] = assimpWall / velkWall;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);

    // First imports vary much more than repeated ones: the median of five fresh processes per library, taken
    // in turn.
    std::vector<ColdImport> velkCold, assimpCold;
    for (int run = 0; run < 5; ++run) {
        velkCold.push_back(ImportInFreshProcess(VELK_BVH_COLD_IMPORT, path));
        assimpCold.push_back(ImportInFreshProcess(VELK_ASSIMP_BVH_COLD_IMPORT, path));
        if (velkCold.back().peakKB < 0 || assimpCold.back().peakKB < 0) {
            state.SkipWithError("the first import in a fresh process failed or could not be measured");
            return;
        }
    }
    const ColdImport velkOnce = Median(velkCold);
    const ColdImport assimpOnce = Median(assimpCold);
    state.counters["velk_first_wall_ms"] = 1e3 * velkOnce.wallSeconds;
    state.counters["assimp_first_wall_ms"] = 1e3 * assimpOnce.wallSeconds;
    state.counters["velk_over_assimp_first_wall"] = velkOnce.wallSeconds / assimpOnce.wallSeconds;
    state.counters["velk_first_cpu_ms"] = 1e3 * velkOnce.cpuSeconds;
    state.counters["assimp_first_cpu_ms"] = 1e3 * assimpOnce.cpuSeconds;
    state.counters["velk_over_assimp_first_cpu"] = velkOnce.cpuSeconds / assimpOnce.cpuSeconds;
    state.counters["velk_peak_MB"] = velkOnce.peakKB / 1024.0;
    state.counters["assimp_peak_MB"] = assimpOnce.peakKB / 1024.0;
}
// Largest take first: glibc gives back freed heap above a threshold set by the largest block freed so far, so
// after a smaller take both importers would keep paying to fault in fresh pages for a larger one, an effect
// of the order of the runs rather than of either library (run one size alone to check).
// 11,008 and 44,032 frames show the growth of both importers over four times the take.
BENCHMARK(BM_BVHImportVsAssimp)
    ->Arg(44032)
    ->Arg(11008)
    ->Arg(10000)
    ->Arg(5000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace
