// Load speed of a large BVH take: 60 joints x 10,000 frames (about 10 MB), parse alone and the whole
// load into skeleton and tracks, and the same at 11,008 and 44,032 frames to show how both grow with the take.
// Throughput is in bytes per second; peak_MB is the growth of the resident set's high-water mark during one load.

#include "motionedit/Animation.h"
#include "motionedit/grammars/MocapParsing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int kJoints = 60;

std::string WriteLargeTake(int frames)
{
    char folder[] = "/tmp/velk-bvh-bench-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string path = std::string(folder) + "/take.bvh";
    std::ofstream out(path);
    out << "HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n"
        << " CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    // Five limbs of eleven joints and four more on the hips make 60 joints.
    int written = 1;
    for (int limb = 0; limb < 5; ++limb) {
        for (int j = 0; j < 11; ++j, ++written)
            out << "JOINT L" << limb << "J" << j << "\n{\n OFFSET 0 3.5 0\n CHANNELS 3 Zrotation Xrotation Yrotation\n";
        out << "End Site\n{\n OFFSET 0 2 0\n}\n";
        for (int j = 0; j < 11; ++j)
            out << "}\n";
    }
    for (; written < kJoints; ++written)
        out << "JOINT Extra" << written << "\n{\n OFFSET 1 0 0\n CHANNELS 3 Zrotation Xrotation Yrotation\n}\n";
    out << "}\nMOTION\nFrames: " << frames << "\nFrame Time: 0.0333333\n";
    const int channels = 6 + 3 * (kJoints - 1);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-180.0, 180.0);
    char value[32];
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            std::snprintf(value, sizeof(value), c ? " %.1f" : "%.1f", angle(random));
            out << value;
        }
        out << '\n';
    }
    return path;
}

// A generated take, removed with its folder when the benchmark ends.
struct GeneratedTake {
    explicit GeneratedTake(int frames)
        : path(WriteLargeTake(frames))
    {
    }
    GeneratedTake(const GeneratedTake&) = delete;
    GeneratedTake& operator=(const GeneratedTake&) = delete;
    std::string path;
    ~GeneratedTake()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
        }
    }
};

const std::string& LargeTake(int frames)
{
    static std::map<int, std::unique_ptr<GeneratedTake>> takes;
    std::unique_ptr<GeneratedTake>& take = takes[frames];
    if (!take)
        take = std::make_unique<GeneratedTake>(frames);
    return take->path;
}

long FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<long>(in.tellg());
}

// Resident set high-water mark in kB, optionally reset first (Linux).
long HighWaterMarkKB(bool reset)
{
    if (reset) {
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

long ResidentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

template <typename Load> void RunLoad(benchmark::State& state, Load load)
{
    const std::string& path = LargeTake(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("cannot write the generated take");
        return;
    }
    long peakKB = 0;
    for (auto _ : state) {
        HighWaterMarkKB(true);
        const long before = ResidentKB();
        if (!load(path)) {
            state.SkipWithError("the generated take did not load");
            return;
        }
        peakKB = std::max(peakKB, HighWaterMarkKB(false) - before);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize(path));
    state.counters["peak_MB"] = static_cast<double>(peakKB) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(FileSize(path)) / (1024.0 * 1024.0);
}

void BM_ParseLargeBVH(benchmark::State& state)
{
    RunLoad(state, [](const std::string& path) { return static_cast<bool>(velk::motionedit::ParseBVHFile(path)); });
}
// Largest take first: glibc gives back freed heap above a threshold set by the largest block freed so far, so
// that the order of the runs does not decide which of them faults in fresh pages.
BENCHMARK(BM_ParseLargeBVH)->Arg(44032)->Arg(11008)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadLargeBVH(benchmark::State& state)
{
    RunLoad(state, [](const std::string& path) {
        velk::motionedit::Animation animation;
        return animation.Load(path);
    });
}
BENCHMARK(BM_LoadLargeBVH)->Arg(44032)->Arg(11008)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
