// The motion import command as a user runs it (Import Animation: parse, skeleton, layer and every key through the
// scene graph, to the reply) on generated 31-joint takes of 2,750 and 11,000 frames written by the build, beside
// the same file parsed alone by our loader and read by Assimp's BVH importer, in the same run. Then the imported
// scene is saved and opened again. Each row runs once: the figures are of one whole command, as the user waits for
// it. Peak memory is the process's resident high-water mark during the command (reset just before it). A failed
// step fails the row; it is never reported as a time.

#include "../bvh/CmuTake.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/MotionImport.h"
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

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

// The generated take with a translation on every joint: three more channels ahead of each joint's rotations.
bool TranslateEveryJoint(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::string line;
    bool motion = false;
    int row = 0;
    while (std::getline(in, line)) {
        const std::string rotations = "CHANNELS 3 Zrotation Yrotation Xrotation";
        const std::size_t at = line.find(rotations);
        if (at != std::string::npos) {
            line.replace(
                at, rotations.size(), "CHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation");
        }
        if (motion && !line.empty() && line.compare(0, 6, "Frame ") != 0) {
            std::istringstream values(line);
            std::string value;
            std::string widened;
            for (int column = 0; values >> value; ++column) {
                // Past the root's six channels, each joint's three rotations.
                if (column >= 6 && (column - 6) % 3 == 0) {
                    char position[64];
                    std::snprintf(position, sizeof(position), " %.4f %.4f %.4f", 1.0 + 0.0137 * row,
                        2.0 - 0.0071 * column, 0.5 + 0.0003 * row * column);
                    widened += position;
                }
                widened += (column == 0 ? "" : " ") + value;
            }
            line = widened;
            ++row;
        }
        motion = motion || line.compare(0, 7, "Frames:") == 0;
        out << line << '\n';
    }
    return static_cast<bool>(out);
}

// The length of the document text a save of the open scene writes.
double SceneTextBytes()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    double bytes = 0.0;
    const bool written = scenegraph::SceneGraph::GetInstance()->WriteJsonText(
        std::size_t(1) << 20, [&bytes](const char*, std::size_t size) { bytes += static_cast<double>(size); });
    return written ? bytes : -1.0;
}

// The document text of an imported take against frames, rotation and translation tracks, fitted to a line: the
// figures behind the import's estimate of a take's scene (MotionImport::EstimatedSceneText), which is shown for
// each take beside the measured text and must stay above it.
void BM_SceneTextOfATake(benchmark::State& state)
{
    Application();
    command::CommandImpl::InstallServices();
    QTemporaryDir folder;
    if (!folder.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int sizes[] = { 100, 200, 400 };
    constexpr double kRotationTracks = bench::kJointCount;
    for (auto _ : state) {
        command::Scene::CreateNew();
        const double empty = SceneTextBytes();
        state.counters["empty_scene_bytes"] = empty;
        double slope[2] = {};
        double intercept[2] = {};
        double worstRatio = 1e300;
        for (int every = 0; every < 2; ++every) {
            double text[3] = {};
            for (int i = 0; i < 3; ++i) {
                const std::string base = QDir(folder.path()).filePath(QStringLiteral("take.bvh")).toStdString();
                const std::string take = QDir(folder.path()).filePath(QStringLiteral("wide.bvh")).toStdString();
                if (bench::WriteCmuTake(base, sizes[i]).empty() || (every && !TranslateEveryJoint(base, take))) {
                    state.SkipWithError("the take could not be written");
                    return;
                }
                command::Scene::CreateNew();
                if (!command::Scene::ImportAnimation(every ? take : base)) {
                    state.SkipWithError("the import failed");
                    return;
                }
                text[i] = SceneTextBytes();
                const double translations = every ? bench::kJointCount : 1;
                const double estimate
                    = static_cast<double>(command::MotionImport::EstimatedSceneText(bench::kJointCount,
                        static_cast<std::uint64_t>(translations), static_cast<std::uint64_t>(sizes[i])));
                worstRatio = std::min(worstRatio, estimate / text[i]);
            }
            slope[every] = (text[2] - text[0]) / (sizes[2] - sizes[0]);
            intercept[every] = text[0] - slope[every] * sizes[0];
            const std::string kind = every ? "every_joint_translated" : "root_translated";
            state.counters[kind + "_bytes_per_frame"] = slope[every];
            state.counters[kind + "_fixed_bytes"] = intercept[every];
            state.counters[kind + "_bytes_per_joint_frame"] = slope[every] / kRotationTracks;
            // How far the middle size is off the line: the text is linear in the frames when this is small.
            state.counters[kind + "_line_error_bytes"] = text[1] - (intercept[every] + slope[every] * sizes[1]);
        }
        // slope = 31 r + t (root translated) and 31 r + 31 t (every joint).
        const double perTranslation = (slope[1] - slope[0]) / (kRotationTracks - 1.0);
        const double perRotation = (slope[0] - perTranslation) / kRotationTracks;
        state.counters["text_per_rotation_key"] = perRotation;
        state.counters["text_per_translation_key"] = perTranslation;
        state.counters["fixed_text_per_track"] = std::max(
            (intercept[0] - empty) / (kRotationTracks + 1.0), (intercept[1] - empty) / (2.0 * kRotationTracks));
        // Above 1 when the import's estimate exceeds every measured text.
        state.counters["estimate_over_text_min"] = worstRatio;
    }
    command::Scene::CreateNew();
}
BENCHMARK(BM_SceneTextOfATake)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
