// The whole importFile command on skeletons of many joints and nothing else: COLLADA written by Assimp's exporter
// and FBX text written by the tests' writer, both at benchmark start. Two shapes: flat (every joint a child of one
// root joint) and chained (chains of 999 joints below the root joint: 1,000 levels with the root joint, as deep as
// the FBX reader accepts; 1,000 joints make one chain). Joints come in mirror pairs across x = 0 with a few on the
// plane, so the mirror mapping pairs them as it would a character. Items are imported joints; a failed import fails the
// benchmark.

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "importexport/fbx/FbxLoaders.h"
#include "support/FbxTextScene.h"
#include "support/GeneratedCharacter.h"

#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace velk;

constexpr int kChainDepth = 999;

struct FileJoint {
    int parent; // -1 for the root joint
    double x;
    double y;
    double z;
};

// Offsets from the parent, in file units (centimetres). Joint 0 is the root; mirror pairs follow each other.
std::vector<FileJoint> SkeletonTable(int joints, bool chained)
{
    std::vector<FileJoint> table { { -1, 0.0, 100.0, 0.0 } };
    if (!chained) {
        // A grid on the plane z = 0 behind the root, one column on the plane x = 0 for every ten pairs.
        for (int i = 1; i < joints; ++i) {
            const int cell = (i - 1) / 2;
            const double side = (i - 1) % 2 == 0 ? 1.0 : -1.0;
            const double x = cell % 11 == 10 ? 0.0 : side * (1.0 + cell % 11) * 3.0;
            table.push_back({ 0, x, 3.0 * (cell / 11), -5.0 });
        }
        return table;
    }
    // Pairs of chains side by side, each starting at the root and stepping up and outwards.
    int chain = 0;
    while (static_cast<int>(table.size()) < joints) {
        const int remaining = joints - static_cast<int>(table.size());
        const int length = std::min(kChainDepth, remaining);
        const double side = chain % 2 == 0 ? 1.0 : -1.0;
        const double lane = 4.0 * (1 + chain / 2);
        int parent = 0;
        for (int i = 0; i < length; ++i) {
            table.push_back({ parent, i == 0 ? side * lane : side * 0.5, 2.0, i == 0 ? 0.0 : 0.25 });
            parent = static_cast<int>(table.size()) - 1;
        }
        ++chain;
    }
    return table;
}

std::string JointName(int index)
{
    return "Joint" + std::to_string(index);
}

bool WriteCollada(const std::vector<FileJoint>& table, const std::string& path)
{
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    std::vector<aiNode*> nodes;
    std::vector<std::vector<aiNode*>> children(table.size());
    for (std::size_t j = 0; j < table.size(); ++j) {
        auto* node = new aiNode(JointName(static_cast<int>(j)));
        aiMatrix4x4::Translation(
            aiVector3D(float(table[j].x), float(table[j].y), float(table[j].z)), node->mTransformation);
        nodes.push_back(node);
        if (table[j].parent >= 0) {
            children[static_cast<std::size_t>(table[j].parent)].push_back(node);
        }
    }
    // Whole child arrays at once: adding one child at a time copies the array each time.
    for (std::size_t j = 0; j < table.size(); ++j) {
        if (!children[j].empty()) {
            nodes[j]->addChildren(static_cast<unsigned>(children[j].size()), children[j].data());
        }
    }
    scene->mRootNode->addChildren(1, &nodes[0]);
    return test::ExportGenerated(*scene, "collada", path);
}

bool WriteFbxText(const std::vector<FileJoint>& table, const std::string& path)
{
    test::FbxTextScene fbx;
    std::vector<std::int64_t> ids;
    for (std::size_t j = 0; j < table.size(); ++j) {
        const FileJoint& joint = table[j];
        const std::int64_t parent = joint.parent < 0 ? 0 : ids[static_cast<std::size_t>(joint.parent)];
        ids.push_back(fbx.Model(JointName(static_cast<int>(j)), "LimbNode", parent, { joint.x, joint.y, joint.z }));
    }
    return fbx.Write(path);
}

// Each file written once into a folder that lives as long as the process; empty when the writer failed.
const std::string& SkeletonFile(int joints, bool chained, bool fbx)
{
    static QTemporaryDir folder;
    static std::map<std::tuple<int, bool, bool>, std::string> paths;
    std::string& path = paths[{ joints, chained, fbx }];
    if (path.empty()) {
        const std::vector<FileJoint> table = SkeletonTable(joints, chained);
        const std::string candidate = folder
                                          .filePath(QString::fromStdString(std::to_string(joints)
                                              + (chained ? "-chained" : "-flat") + (fbx ? ".fbx" : ".dae")))
                                          .toStdString();
        const bool written = fbx ? WriteFbxText(table, candidate) : WriteCollada(table, candidate);
        path = written ? candidate : std::string();
    }
    return path;
}

// Arguments: joints, chained (0/1), FBX text (1) or COLLADA (0).
void BM_ImportSkeleton(benchmark::State& state)
{
    command::CommandImpl::InstallServices();
    importexport::InstallFbxLoaders();
    const int joints = static_cast<int>(state.range(0));
    const std::string& path = SkeletonFile(joints, state.range(1) != 0, state.range(2) != 0);
    if (path.empty()) {
        state.SkipWithError("the skeleton file could not be written");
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
    state.SetItemsProcessed(state.iterations() * joints);
}
BENCHMARK(BM_ImportSkeleton)
    ->ArgsProduct({ { 1000, 6000, 25000 }, { 0, 1 }, { 0, 1 } })
    ->ArgNames({ "joints", "chained", "fbx" })
    ->Unit(benchmark::kMillisecond);

} // namespace
