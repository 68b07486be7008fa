// The whole importFile command on one large mesh: a flat grid of side x side points in an OBJ file, with one
// normal for every corner or without normals, written at benchmark start and read through the reader process as
// the user's import reads it. Items are the mesh's vertices; a failed import fails the benchmark.

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "importexport/fbx/FbxLoaders.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

using namespace velk;

bool WriteGrid(int side, bool normals, const std::string& path)
{
    std::ostringstream text;
    text << "o Grid\n";
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            text << "v " << i << ' ' << j << " 0\n";
        }
    }
    if (normals) {
        text << "vn 0 0 1\n";
    }
    const char* const corner = normals ? "//1 " : " ";
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i + 1;
            text << "f " << a << corner << a + 1 << corner << a + side + 1 << corner << "\nf " << a << corner
                 << a + side + 1 << corner << a + side << corner << '\n';
        }
    }
    std::ofstream file(path);
    file << text.str();
    return static_cast<bool>(file);
}

// Each file written once into a folder that lives as long as the process; empty when it could not be written.
const std::string& GridFile(int side, bool normals)
{
    static QTemporaryDir folder;
    static std::map<std::pair<int, bool>, std::string> paths;
    std::string& path = paths[{ side, normals }];
    if (path.empty()) {
        const std::string candidate
            = folder.filePath(QStringLiteral("grid-%1%2.obj").arg(side).arg(normals ? "-normals" : "")).toStdString();
        path = WriteGrid(side, normals, candidate) ? candidate : std::string();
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
