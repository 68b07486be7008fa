#pragma once

#include "platform/fbx/FbxScene.h"

#include <cstdint>
#include <string>

namespace velk::platform::fbx {

// What the scene builder takes from any model reader, and so what the model reader sends. Building costs time and
// memory by the node, the joint and the mesh corner long after the reader has finished (100,000 nodes took about 25 s
// and 1.7 GB), and the walk over the tree goes one call deeper per level, so a scene past these bounds is refused
// before anything is made.
//
// The defaults accept every model the test suite, the benchmarks and the public test models import: the largest
// is the benchmarks' flat skeleton of 25,000 joints, the deepest their chains of 1,000 joints below the file's
// root (the FBX reader's own limit of 1,000 model levels, plus the scene's root and COLLADA's scene node above).
struct SceneBounds {
    std::uint64_t maxNodes = 50000;
    std::uint64_t maxJoints = 30000;
    // Depth of the deepest node, the scene's root at depth 0.
    std::uint64_t maxDepth = 1024;
    // Triangle corners over all meshes, each mesh counted once per node that holds it.
    std::uint64_t maxCorners = 10000000;
    // Control point weights over all skin clusters.
    std::uint64_t maxSkinWeights = 10000000;

    // False with the user's reason ("the scene holds more than 50000 nodes, the most it can build") when the
    // scene goes past a bound. Walks the tree without recursion, so any depth is measured.
    bool Check(const FbxScene& scene, std::string& reason) const;
};

} // namespace velk::platform::fbx
