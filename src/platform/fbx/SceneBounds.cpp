/*
 * Measures a scene by walking its node tree with a stack that pairs a node with its depth. Running
 * totals of nodes, joints, corners and weights grow as nodes are popped, and are compared with
 * their bounds before a node's children are pushed. The first bound passed ends the walk, and only
 * then is `reason` written.
 */
#include "platform/fbx/SceneBounds.h"

#include <utility>
#include <vector>

namespace velk::platform::fbx {

namespace {

std::string MoreThan(std::uint64_t bound, const char* what)
{
    return "the scene holds more than " + std::to_string(bound) + " " + what + ", the most it can build";
}

} // namespace

bool SceneBounds::Check(const FbxScene& scene, std::string& reason) const
{
    if (scene.root == nullptr) {
        return true;
    }
    std::uint64_t nodes = 0;
    std::uint64_t joints = 0;
    std::uint64_t corners = 0;
    std::uint64_t weights = 0;
    std::vector<std::pair<const FbxNode*, std::uint64_t>> stack { { scene.root.get(), 0 } };
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        // Counting comes before comparing, so a scene of exactly maxNodes passes: with 50000, the
        // 50001st node popped is refused.
        if (++nodes > maxNodes) {
            reason = MoreThan(maxNodes, "nodes");
            return false;
        }
        if (depth > maxDepth) {
            reason = "the scene's nodes nest more than " + std::to_string(maxDepth)
                + " levels deep, the most it can build";
            return false;
        }
        // The joint counter stands last in the && chain so that only skeleton nodes raise it.
        if (node->hasAttribute && node->type == AttributeType::Skeleton && ++joints > maxJoints) {
            reason = MoreThan(maxJoints, "joints");
            return false;
        }
        for (const FbxMesh& mesh : node->meshes) {
            corners += mesh.polygonVertices.size();
            for (const FbxSkin& skin : mesh.skins) {
                for (const FbxCluster& cluster : skin.clusters) {
                    weights += cluster.controlPoints.size();
                }
            }
        }
        if (corners > maxCorners) {
            reason = MoreThan(maxCorners, "mesh corners");
            return false;
        }
        if (weights > maxSkinWeights) {
            reason = MoreThan(maxSkinWeights, "skin weights");
            return false;
        }
        for (const auto& child : node->children) {
            // The last child is popped first, which can decide the bound reported when a scene
            // passes several.
            stack.emplace_back(child.get(), depth + 1);
        }
    }
    return true;
}

} // namespace velk::platform::fbx
