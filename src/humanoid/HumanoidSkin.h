#pragma once

#include "humanoid/HumanoidSkeleton.h"
#include "scene/Color.h"
#include "scene/Mesh.h"

#include <cstdint>
#include <vector>

namespace velk::humanoid {

// The skin of a humanoid in its bind pose, in the layout a model import gives a mesh: four floats per vertex
// for positions, normals, colours and texture coordinates, three indices per triangle, and per vertex a record
// of four weights and four joint indices (each index is the joint's place in the skeleton).
struct HumanoidSkin {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> colors;
    std::vector<float> uvs;
    std::vector<std::uint32_t> faces;
    std::vector<scene::Mesh::WeightsInfos> weights;

    std::size_t VertexCount() const { return positions.size() / 4; }
    std::size_t TriangleCount() const { return faces.size() / 3; }
};

// Vertices around each ring of a bone's skin.
constexpr int kHumanoidRingSides = 20;

// Wraps every bone in rings of vertices. The triangle count is `triangles` rounded down to a multiple of
// 2 × kHumanoidRingSides (each bone gets at least two bands), spread over the bones by their skin's size. A
// vertex follows the bone's parent joint, blending into the joint below near the bone's end and into the
// joint above near its start, so that the skin bends smoothly at every joint.
HumanoidSkin MakeHumanoidSkin(const std::vector<HumanoidJoint>& joints, const scene::Color& color, int triangles);

} // namespace velk::humanoid
