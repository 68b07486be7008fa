// The FBX, COLLADA and OBJ files of Assimp's public test models (Debian's assimp-testmodels, which
// scripts/install-deps installs): every file the same Assimp reads is imported with the scene Assimp reads, and
// the others are refused with their reason. The table names every refusal; a file it does not name must import.

#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/SceneBounds.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velk::platform::fbx {
namespace {

const std::filesystem::path kModels = "/usr/share/assimp/models";

// What a scene holds, as both readings count it.
struct Counts {
    std::uint64_t nodes = 0;
    std::uint64_t meshes = 0;
    std::uint64_t triangles = 0;

    bool operator==(const Counts& other) const
    {
        return nodes == other.nodes && meshes == other.meshes && triangles == other.triangles;
    }
};

std::ostream& operator<<(std::ostream& out, const Counts& counts)
{
    return out << counts.nodes << " nodes, " << counts.meshes << " meshes, " << counts.triangles << " triangles";
}

std::uint64_t Triangles(const aiMesh& mesh)
{
    std::uint64_t count = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        count += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
    }
    return count;
}

// Assimp's nodes below its root, without the steps it adds for pivots, and the meshes they hold; a mesh on the root
// becomes a node of its own in our scene.
void CountAssimp(const aiScene& scene, const aiNode& node, bool root, Counts& counts)
{
    const bool step = std::string(node.mName.C_Str()).find("_$AssimpFbx$_") != std::string::npos;
    counts.nodes += root ? node.mNumMeshes : (step ? 0 : 1);
    counts.meshes += node.mNumMeshes;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        counts.triangles += Triangles(*scene.mMeshes[node.mMeshes[i]]);
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c) {
        CountAssimp(scene, *node.mChildren[c], false, counts);
    }
}

void CountOurs(const FbxNode& node, Counts& counts)
{
    counts.meshes += node.meshes.size();
    for (const FbxMesh& mesh : node.meshes) {
        counts.triangles += static_cast<std::uint64_t>(mesh.GetPolygonCount());
    }
    for (const auto& child : node.children) {
        ++counts.nodes;
        CountOurs(*child, counts);
    }
}

// Assimp's own reading, set up as the import sets it up (the same post-processing, pivots folded, no animations,
// no stand-in meshes for skeletons): false with its error when it reads no scene.
bool ReadWithAssimp(const std::string& path, Counts& counts, std::string& error)
{
    Assimp::Importer importer;
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_ValidateDataStructure);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        error = importer.GetErrorString();
        return false;
    }
    CountAssimp(*scene, *scene->mRootNode, true, counts);
    return true;
}

// The import's reading: the reader's importer, then the bounds the scene builder takes.
bool ReadAsImported(const std::string& path, Counts& counts, std::string& error)
{
    FbxScene scene;
    if (!FbxImporter::Import(path, scene, error) || !SceneBounds().Check(scene, error)) {
        return false;
    }
    CountOurs(*scene.root, counts);
    return true;
}

std::vector<std::filesystem::path> PublicModels()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : { "FBX", "Collada", "OBJ", "invalid" }) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kModels / folder)) {
            std::string suffix = entry.path().extension().string();
            std::transform(
                suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && (suffix == ".fbx" || suffix == ".dae" || suffix == ".obj")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every file the import refuses, with a part of its reason; the reader's Assimp reads none of them. Two hold text
// in UTF-16, which Assimp's XML and OBJ readers do not decode; one writes its matrices with blanks Assimp's number
// reader stops at; an OBJ of points alone has no face to keep; the header of transparentTest.fbx names no FBX
// version (Assimp stops a little further, at its first element).
const std::map<std::string, std::string> kRefusals = {
    { "Collada/cube_UTF16LE.dae", "malformed XML" },
    { "Collada/library_animation_clips.dae", "as a real number" },
    { "FBX/transparentTest.fbx", "the header names no known version" },
    { "OBJ/box_UTF16BE.obj", "At least one mesh must be there" },
    { "OBJ/point_cloud.obj", "contains no faces" },
    { "invalid/empty.obj", "the file is empty" },
    { "invalid/malformed.obj", "Invalid face index" },
};

TEST(PublicModelsTest, EveryModelAssimpReadsIsImportedWithItsSceneAndEveryOtherIsRefusedWithItsReason)
{
    ASSERT_TRUE(std::filesystem::is_directory(kModels / "FBX"))
        << kModels << " is missing: scripts/install-deps installs assimp-testmodels";
    const std::vector<std::filesystem::path> files = PublicModels();
    EXPECT_GE(files.size(), 69U);
    std::ostringstream table;
    for (const std::filesystem::path& file : files) {
        const std::string name = std::filesystem::relative(file, kModels).string();
        SCOPED_TRACE(name);
        Counts theirs, ours;
        std::string theirError, ourError;
        const bool assimpReads = ReadWithAssimp(file.string(), theirs, theirError);
        const bool imported = ReadAsImported(file.string(), ours, ourError);
        table << name << ": Assimp " << (assimpReads ? "reads " : "refuses (" + theirError + ")");
        if (assimpReads) {
            table << theirs;
        }
        table << "; ours " << (imported ? "imports " : "refuses (" + ourError + ")");
        if (imported) {
            table << ours;
        }
        table << "\n";
        const auto refusal = kRefusals.find(name);
        if (refusal == kRefusals.end()) {
            EXPECT_TRUE(imported) << ourError;
            EXPECT_TRUE(assimpReads) << theirError;
            EXPECT_EQ(ours, theirs);
        } else {
            EXPECT_FALSE(assimpReads);
            EXPECT_FALSE(imported);
            EXPECT_FALSE(ourError.empty());
            EXPECT_NE(ourError.find(refusal->second), std::string::npos) << ourError;
        }
    }
    std::cout << table.str();
}

} // namespace
} // namespace velk::platform::fbx
