#pragma once

// A model's scene as Assimp reads it in this process and as the import reads it, counted alike (nodes, meshes,
// triangles), so that a test can hold the import to what Assimp itself reads of the same bytes.
//
// Header only; a test program using it links the FBX layer and Assimp.

#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/SceneBounds.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace velk::test {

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

inline std::ostream& operator<<(std::ostream& out, const Counts& counts)
{
    return out << counts.nodes << " nodes, " << counts.meshes << " meshes, " << counts.triangles << " triangles";
}

inline std::uint64_t Triangles(const aiMesh& mesh)
{
    std::uint64_t count = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        count += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
    }
    return count;
}

// Assimp's nodes below its root, without the steps it adds for pivots, and the meshes they hold; a mesh on the root
// becomes a node of its own in our scene.
inline void CountAssimp(const aiScene& scene, const aiNode& node, bool root, Counts& counts)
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

inline void CountOurs(const platform::fbx::FbxNode& node, Counts& counts)
{
    counts.meshes += node.meshes.size();
    for (const platform::fbx::FbxMesh& mesh : node.meshes) {
        counts.triangles += static_cast<std::uint64_t>(mesh.GetPolygonCount());
    }
    for (const auto& child : node.children) {
        ++counts.nodes;
        CountOurs(*child, counts);
    }
}

// Assimp's own reading, set up as the import sets it up (the same post-processing, pivots folded, no animations,
// no stand-in meshes for skeletons): false with its error when it reads no scene.
inline bool ReadWithAssimp(const std::string& path, Counts& counts, std::string& error)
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
inline bool ReadAsImported(const std::string& path, Counts& counts, std::string& error)
{
    platform::fbx::FbxScene scene;
    if (!platform::fbx::FbxImporter::Import(path, scene, error) || !platform::fbx::SceneBounds().Check(scene, error)) {
        return false;
    }
    CountOurs(*scene.root, counts);
    return true;
}

} // namespace velk::test
