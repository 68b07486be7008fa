// The whole importFile command on one large mesh: a flat grid of side x side points in an OBJ file, with one
// normal for every corner or without normals, written at benchmark start and read through the reader process as
// the user's import reads it. Items are the mesh's vertices; a failed import fails the benchmark.

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "importexport/fbx/FbxLoaders.h"
#include "support/GridObj.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>
#include <string>
#include <utility>

namespace {

using namespace velk;

// Each file written once into a folder that lives as long as the process; empty when it could not be written.
const std::string& GridFile(int side, bool normals)
{
    static QTemporaryDir folder;
    static std::map<std::pair<int, bool>, std::string> paths;
    std::string& path = paths[{ side, normals }];
    if (path.empty()) {
        const std::string candidate
            = folder.filePath(QStringLiteral("grid-%1%2.obj").arg(side).arg(normals ? "-normals" : "")).toStdString();
        path = test::WriteGrid(candidate, side, normals);
    }
    return path;
}

// Arguments: points along a side, normals (1) or none (0).
void BM_ImportMesh(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    importexport::InstallFbxLoaders();
    const int side = static_cast<int>(state.range(0));
    const std::string& path = GridFile(side, state.range(1) != 0);
    if (path.empty()) {
        state.SkipWithError("the mesh file could not be written");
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
    command::Scene::CreateNew();
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ImportMesh)
    ->ArgsProduct({ { 300 }, { 0, 1 } })
    ->ArgNames({ "side", "normals" })
    ->Unit(benchmark::kMillisecond);

} // namespace
