#pragma once

// A skinned humanoid built in memory as an Assimp scene and written by Assimp's own exporter, so that tests
// and benchmarks read real FBX (binary or text) and COLLADA files without committing any. The skeleton is a
// fixed table of joints under a "Character" null; the mesh "Body" wraps each bone in rings of vertices, each
// vertex shared between the bone's joint and its parent.
//
// Header only; link assimp.

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::test {

struct GeneratedJoint {
    const char* name;
    const char* parent; // "" for the top joint
    double x;
    double y;
    double z;
};

// Offsets from the parent joint in centimetres.
inline const std::vector<GeneratedJoint>& GeneratedSkeleton()
{
    static const std::vector<GeneratedJoint> joints = {
        { "Hips", "", 0, 100, 0 },
        { "Spine", "Hips", 0, 10, 0 },
        { "Chest", "Spine", 0, 20, 0 },
        { "Neck", "Chest", 0, 20, 0 },
        { "Head", "Neck", 0, 10, 0 },
        { "LeftShoulder", "Chest", 5, 15, 0 },
        { "LeftArm", "LeftShoulder", 15, 0, 0 },
        { "LeftForeArm", "LeftArm", 25, 0, 0 },
        { "LeftHand", "LeftForeArm", 25, 0, 0 },
        { "RightShoulder", "Chest", -5, 15, 0 },
        { "RightArm", "RightShoulder", -15, 0, 0 },
        { "RightForeArm", "RightArm", -25, 0, 0 },
        { "RightHand", "RightForeArm", -25, 0, 0 },
        { "LeftUpLeg", "Hips", 10, -5, 0 },
        { "LeftLeg", "LeftUpLeg", 0, -45, 0 },
        { "LeftFoot", "LeftLeg", 0, -45, 0 },
        { "RightUpLeg", "Hips", -10, -5, 0 },
        { "RightLeg", "RightUpLeg", 0, -45, 0 },
        { "RightFoot", "RightLeg", 0, -45, 0 },
    };
    return joints;
}

// `rings` rings of `sides` vertices around each bone; the file grows with rings × sides. `jointCount` keeps
// only the first joints of the table (the smallest useful character has two).
inline std::unique_ptr<aiScene> MakeGeneratedCharacter(
    unsigned rings = 2, unsigned sides = 6, std::size_t jointCount = GeneratedSkeleton().size())
{
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    auto* character = new aiNode("Character");
    auto* body = new aiNode("Body");
    scene->mRootNode->addChildren(1, &character);
    scene->mRootNode->addChildren(1, &body);

    const std::vector<GeneratedJoint> table(GeneratedSkeleton().begin(),
        GeneratedSkeleton().begin() + static_cast<std::ptrdiff_t>(std::min(jointCount, GeneratedSkeleton().size())));
    std::map<std::string, aiNode*> nodes;
    std::map<std::string, aiVector3D> world;
    for (const GeneratedJoint& joint : table) {
        auto* node = new aiNode(joint.name);
        aiMatrix4x4::Translation(aiVector3D(float(joint.x), float(joint.y), float(joint.z)), node->mTransformation);
        aiNode* parent = *joint.parent == '\0' ? character : nodes.at(joint.parent);
        parent->addChildren(1, &node);
        nodes[joint.name] = node;
        const aiVector3D above = *joint.parent == '\0' ? aiVector3D() : world.at(joint.parent);
        world[joint.name] = above + aiVector3D(float(joint.x), float(joint.y), float(joint.z));
    }

    auto* mesh = new aiMesh();
    mesh->mName = "Body";
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    std::vector<aiVector3D> positions;
    std::vector<aiVector3D> normals;
    std::vector<std::pair<unsigned, unsigned>> owners; // (joint, parent joint) per vertex
    std::vector<unsigned> faces;
    std::map<std::string, unsigned> index;
    for (unsigned j = 0; j < table.size(); ++j) {
        index[table[j].name] = j;
    }
    for (unsigned j = 0; j < table.size(); ++j) {
        if (*table[j].parent == '\0') {
            continue;
        }
        const unsigned parent = index.at(table[j].parent);
        const aiVector3D from = world.at(table[j].parent);
        const aiVector3D to = world.at(table[j].name);
        const unsigned first = static_cast<unsigned>(positions.size());
        for (unsigned r = 0; r < rings; ++r) {
            const float t = rings == 1 ? 0.0f : float(r) / float(rings - 1);
            const aiVector3D centre = from + (to - from) * t;
            for (unsigned s = 0; s < sides; ++s) {
                const double angle = 2.0 * 3.14159265358979 * s / sides;
                const aiVector3D n(float(std::cos(angle)), 0.0f, float(std::sin(angle)));
                positions.push_back(centre + n * 3.0f);
                normals.push_back(n);
                owners.emplace_back(j, parent);
            }
        }
        for (unsigned r = 0; r + 1 < rings; ++r) {
            for (unsigned s = 0; s < sides; ++s) {
                const unsigned a = first + r * sides + s;
                const unsigned b = first + r * sides + (s + 1) % sides;
                const unsigned c = a + sides;
                const unsigned d = b + sides;
                faces.insert(faces.end(), { a, b, d, a, d, c });
            }
        }
    }
    mesh->mNumVertices = static_cast<unsigned>(positions.size());
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    mesh->mNumUVComponents[0] = 2;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        mesh->mVertices[v] = positions[v];
        mesh->mNormals[v] = normals[v];
        mesh->mTextureCoords[0][v] = aiVector3D(float(v % sides) / sides, float(v / sides % rings) / rings, 0.0f);
    }
    mesh->mNumFaces = static_cast<unsigned>(faces.size() / 3);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3] { faces[3 * f], faces[3 * f + 1], faces[3 * f + 2] };
    }
    // Each vertex: 0.75 to its bone's joint, 0.25 to the parent joint.
    std::vector<std::vector<aiVertexWeight>> weights(table.size());
    for (unsigned v = 0; v < owners.size(); ++v) {
        weights[owners[v].first].emplace_back(v, 0.75f);
        weights[owners[v].second].emplace_back(v, 0.25f);
    }
    std::vector<aiBone*> bones;
    for (unsigned j = 0; j < table.size(); ++j) {
        if (weights[j].empty()) {
            continue;
        }
        auto* bone = new aiBone();
        bone->mName = table[j].name;
        aiMatrix4x4::Translation(-world.at(table[j].name), bone->mOffsetMatrix);
        bone->mNumWeights = static_cast<unsigned>(weights[j].size());
        bone->mWeights = new aiVertexWeight[bone->mNumWeights];
        std::copy(weights[j].begin(), weights[j].end(), bone->mWeights);
        bones.push_back(bone);
    }
    mesh->mNumBones = static_cast<unsigned>(bones.size());
    mesh->mBones = new aiBone*[mesh->mNumBones];
    std::copy(bones.begin(), bones.end(), mesh->mBones);

    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { mesh };
    body->mNumMeshes = 1;
    body->mMeshes = new unsigned[1] { 0 };
    auto* material = new aiMaterial();
    const aiString name("BodySkin");
    material->AddProperty(&name, AI_MATKEY_NAME);
    const aiColor3D diffuse(0.8f, 0.6f, 0.5f);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { material };
    return scene;
}

// Writes the scene with one of Assimp's exporters ("fbx", "fbxa", "collada", "obj"); false when it fails.
inline bool ExportGenerated(const aiScene& scene, const char* format, const std::string& path)
{
    Assimp::Exporter exporter;
    return exporter.Export(&scene, format, path) == AI_SUCCESS;
}

} // namespace velk::test
