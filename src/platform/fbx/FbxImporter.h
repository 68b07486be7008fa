#pragma once

#include "platform/fbx/FbxScene.h"

#include <string>

namespace velk::platform::fbx {

// Reads an FBX, COLLADA or OBJ file into an FbxScene through Assimp, triangulated and split per material, with
// pivots folded into each node's transform. FBX files are also read by our own object-list reader for what
// Assimp does not keep (node attribute types, light and material properties, texture channels, axes).
// Nothing is thrown: Assimp's own exceptions stop at this layer.
class FbxImporter {
public:
    // False with a reason in `error` when the file is missing, empty, cut short, garbled or holds no scene.
    static bool Import(const std::string& path, FbxScene& scene, std::string& error);
};

} // namespace velk::platform::fbx
