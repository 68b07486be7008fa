// FBX import against Assimp's own ReadFile, on a skinned humanoid generated in memory and written by Assimp's
// exporter at run time: 19 joints and one mesh wrapped around the bones, about 10 MB as binary FBX 7.5, and
// the same character as FBX text.
//
// Each iteration imports the file with both (in alternating order): ours is LoaderFBX's set-up and walk, which
// includes Assimp's ReadFile with the same post-processing, our own object-list reader and the scene-model tree
// (nodes created, materials and bind poses in the scene graph); Assimp's is ReadFile alone. The counters give
// both processor times and the ratio ours over Assimp's (the goal is at most 1.5). The whole importFile command
// (tree into the scene graph, renderer queue, default pose, mirror mapping) is timed on its own.
// A failed import fails the benchmark; it is never reported as a time.

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "importexport/fbx/FbxLoaders.h"
#include "importexport/fbx/LoaderFBX.h"
#include "platform/fbx/FbxImporter.h"
#include "scene/BaseNode.h"
#include "scene/Transform.h"
#include "support/BinaryFbx.h"
#include "support/GeneratedCharacter.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <mutex>
#include <string>
#include <time.h>

namespace {

// The importer as the imports' reader takes it, inside this process.
bool ReadInProcess(const std::string& path, velk::platform::fbx::FbxScene& scene, std::string& error)
{
    return velk::platform::fbx::FbxImporter::Import(path, scene, error);
}

using namespace velk;

double ProcessSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Rings and sides of the mesh: about 10 MB as binary FBX.
constexpr unsigned kRings = 64;
constexpr unsigned kSides = 48;

// The character written once per format into a folder that lives as long as the process.
const std::string& CharacterFile(bool binary)
{
    static QTemporaryDir folder;
    static std::string paths[2];
    std::string& path = paths[binary ? 1 : 0];
    if (path.empty()) {
        const std::unique_ptr<aiScene> scene = test::MakeGeneratedCharacter(kRings, kSides);
        const std::string candidate = folder.filePath(binary ? "humanoid.fbx" : "humanoid-text.fbx").toStdString();
        const bool written
            = binary ? test::ExportBinaryFbx(*scene, candidate) : test::ExportGenerated(*scene, "fbxa", candidate);
        path = written ? candidate : std::string();
    }
    return path;
}

int CountObjects(const scene::BaseNode* node)
{
    int count = 1;
    for (const scene::BaseNode* child : node->GetChildren()) {
        count += CountObjects(child);
    }
    return count;
}

// Our set-up and walk under the scene mutex, as the import command runs them; the number of objects made.
int ImportWithLoader(const std::string& path)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    importexport::LoaderFBX loader(path);
    if (!loader.Initialize()) {
        return 0;
    }
    scene::Transform* root = loader.ConvertScene(nullptr);
    const int objects = root != nullptr ? CountObjects(root) : 0;
    delete root;
    return objects;
}

bool ImportWithAssimp(const std::string& path)
{
    Assimp::Importer importer;
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
    return importer.ReadFile(path, aiProcess_Triangulate | aiProcess_ValidateDataStructure) != nullptr;
}

// While it lives, imports read their files inside this process.
struct InProcessReads {
    InProcessReads() { importexport::LoaderFBX::SetSceneReader(&ReadInProcess); }
    ~InProcessReads() { importexport::LoaderFBX::SetSceneReader(nullptr); }
    InProcessReads(const InProcessReads&) = delete;
    InProcessReads& operator=(const InProcessReads&) = delete;
};

void CompareWithAssimp(benchmark::State& state, bool binary)
{
    command::CommandImpl::InstallServices();
    // Our loader reads the file inside this process, as Assimp's ReadFile does: the reader process's processor
    // time is not this process's, and what the reader process adds has a benchmark of its own
    // (bench/peers/modelreader).
    const InProcessReads inProcess;
    const std::string& path = CharacterFile(binary);
    if (path.empty()) {
        state.SkipWithError("the generated character could not be written");
        return;
    }
    double ours = 0.0;
    double assimp = 0.0;
    int objects = 0;
    bool oursFirst = true;
    // Both have imported the file once before the timing starts: the first import of a process pays for the
    // heap's growth and the file's first read, and a run of one iteration (the text file) would charge them all to
    // whichever went first.
    command::Scene::CreateNew();
    if (ImportWithLoader(path) <= 0 || !ImportWithAssimp(path)) {
        state.SkipWithError("the warm-up import failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        command::Scene::CreateNew();
        state.ResumeTiming();
        for (int turn = 0; turn < 2; ++turn) {
            const bool ourTurn = (turn == 0) == oursFirst;
            const double start = ProcessSeconds();
            const bool ok = ourTurn ? (objects = ImportWithLoader(path)) > 0 : ImportWithAssimp(path);
            (ourTurn ? ours : assimp) += ProcessSeconds() - start;
            if (!ok) {
                state.SkipWithError(ourTurn ? "our import failed" : "Assimp's import failed");
                return;
            }
        }
        oursFirst = !oursFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["velk_cpu_ms"] = 1e3 * ours / n;
    state.counters["assimp_cpu_ms"] = 1e3 * assimp / n;
    state.counters["velk_over_assimp"] = ours / assimp;
    state.counters["objects"] = objects;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}

void BM_FbxBinaryImportVsAssimp(benchmark::State& state)
{
    CompareWithAssimp(state, true);
}
BENCHMARK(BM_FbxBinaryImportVsAssimp)->Unit(benchmark::kMillisecond);

void BM_FbxTextImportVsAssimp(benchmark::State& state)
{
    CompareWithAssimp(state, false);
}
BENCHMARK(BM_FbxTextImportVsAssimp)->Unit(benchmark::kMillisecond);

// The whole importFile command on the binary file.
void BM_ImportFileCommand(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    importexport::InstallFbxLoaders();
    const std::string& path = CharacterFile(true);
    if (path.empty()) {
        state.SkipWithError("the generated character could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        command::Scene::CreateNew();
        state.ResumeTiming();
        if (command::Scene::ImportFile(path) != "true") {
            state.SkipWithError("the import command failed");
            return;
        }
    }
}
BENCHMARK(BM_ImportFileCommand)->Unit(benchmark::kMillisecond);

} // namespace
