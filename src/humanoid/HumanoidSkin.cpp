/*
 * Builds one mesh out of a separate stack of rings for each bone, then adds normals and colours
 * over the whole. The triangle budget becomes a number of bands, shared out by skin size; each
 * bone then gets one ring more than its bands, and neighbouring rings are joined by quads of two
 * triangles. The stacks share no vertices: they overlap at the joints and move together because
 * their weights agree there. Every index comes from the current vertex count, so vertices must be
 * appended in order.
 */
#include "humanoid/HumanoidSkin.h"

#include "maths/MathsConstants.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velk::humanoid {

namespace {

// Eases from 0 to 1 with zero slope at both ends. The two bounds must differ, since their distance
// is the divisor.
double SmoothStep(double from, double to, double x)
{
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

struct Bone {
    int joint; // the joint the bone ends at
    maths::Real3 from;
    maths::Real3 direction; // unit
    double length;
};

// The bands of each bone: at least two, the rest by the size of the bone's skin, the total exactly `bands`.
std::vector<int> SpreadBands(const std::vector<HumanoidJoint>& joints, const std::vector<Bone>& bones, int bands)
{
    std::vector<double> sizes;
    for (const Bone& bone : bones) {
        const BoneShape& shape = joints[bone.joint].bone;
        // Girth times extended length stands in for surface area, so bands go where there is more
        // skin to cover.
        const double girth = shape.startRadii[0] + shape.startRadii[1] + shape.endRadii[0] + shape.endRadii[1];
        sizes.push_back(bone.length * (1.0 + shape.extendStart + shape.extendEnd) * girth);
    }
    const double total = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    // 20000 triangles give 500 bands; 26 bones take 52 of them, leaving 448 to share. When the
    // budget is below the minimum nothing is spare and each bone still gets its two, so the result
    // can exceed the request.
    const int spare = std::max(0, bands - 2 * static_cast<int>(bones.size()));
    std::vector<int> counts(bones.size(), 2);
    std::vector<std::pair<double, std::size_t>> remainders;
    int given = 0;
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const double share = total > 0.0 ? spare * sizes[b] / total : 0.0;
        const int whole = static_cast<int>(std::floor(share));
        counts[b] += whole;
        given += whole;
        remainders.emplace_back(share - whole, b);
    }
    // Rounding down leaves some bands over, fewer than there are bones, and the largest fractions
    // take one each. Mirrored bones tie here, so left and right may differ by a band.
    std::sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; given < spare && i < remainders.size(); ++i, ++given) {
        ++counts[remainders[i].second];
    }
    return counts;
}

// Two unit axes across the bone; with the bone they form a right-handed frame, so that the rings' triangles
// face outwards. Across a vertical or sideways bone the first axis is sideways or vertical, across a bone
// that points forwards (a foot) it is sideways.
void CrossAxes(const maths::Real3& direction, maths::Real3& first, maths::Real3& second)
{
    // The reference must not be near parallel to the bone, or the cross product would shrink
    // towards zero and give no usable axis.
    const maths::Real3 reference
        = std::fabs(direction.z) < 0.7 ? maths::Real3(0.0, 0.0, 1.0) : maths::Real3(0.0, 1.0, 0.0);
    first = reference.Cross(direction);
    first.Normalize();
    // Two perpendicular unit vectors already give a unit result, so this one needs no normalizing,
    // provided the first was normalized before.
    second = direction.Cross(first);
}

// The weights of a vertex at `t` along the bone (0 at its parent joint, 1 at its own joint).
scene::Mesh::WeightsInfos SkinWeights(const std::vector<HumanoidJoint>& joints, int joint, double t, int vertex)
{
    // The joint must not be the root, as its parent is used as an index.
    const int parent = joints[joint].parent;
    const int above = joints[parent].parent;
    // At the joint itself the weight is split in half with the parent, and the next bone starts
    // with the same two joints at half each, so both skins move alike there. At t = 0.875 the step
    // is 0.5, giving 0.25 below and 0.75 own. An end joint takes no weight.
    const double below = joints[joint].hasChildren ? 0.5 * SmoothStep(0.75, 1.0, t) : 0.0;
    const double upper = above >= 0 ? 0.5 * (1.0 - SmoothStep(0.0, 0.25, t)) : 0.0;
    const float own = static_cast<float>(1.0 - below - upper);
    // Without a joint above, index 0 fills the slot with a weight of zero.
    return scene::Mesh::WeightsInfos(vertex, { own, static_cast<float>(below), static_cast<float>(upper), 0.0f },
        { static_cast<float>(parent), static_cast<float>(joint), static_cast<float>(std::max(above, 0)), 0.0f });
}

void AddRing(HumanoidSkin& skin, const std::vector<HumanoidJoint>& joints, const Bone& bone, double u, double v)
{
    const BoneShape& shape = joints[bone.joint].bone;
    // As u runs from 0 to 1, t runs past both joints: extensions of 0.6 and 0.1 give -0.6 to 1.1.
    // Positions use t itself, while radii and weights use the clamped value and so hold steady
    // beyond the joints.
    const double t = -shape.extendStart + u * (1.0 + shape.extendStart + shape.extendEnd);
    const double along = std::clamp(t, 0.0, 1.0);
    double radii[2];
    for (int axis = 0; axis < 2; ++axis) {
        radii[axis] = shape.startRadii[axis] + (shape.endRadii[axis] - shape.startRadii[axis]) * along;
        if (shape.closed) {
            // The ellipse spans the extended length: s goes from -1 to 1, the radius is full
            // halfway and zero at both ends, which closes the skin without caps.
            const double s = 2.0 * u - 1.0;
            radii[axis] = shape.startRadii[axis] * std::sqrt(std::max(0.0, 1.0 - s * s));
        }
    }
    maths::Real3 first;
    maths::Real3 second;
    CrossAxes(bone.direction, first, second);
    const maths::Real3 centre = bone.from + bone.direction * (bone.length * t);
    const scene::Mesh::WeightsInfos ringWeights = SkinWeights(joints, bone.joint, along, 0);
    for (int side = 0; side < kHumanoidRingSides; ++side) {
        const double angle = 2.0 * maths::Pi * side / kHumanoidRingSides;
        const maths::Real3 p = centre + first * (radii[0] * std::cos(angle)) + second * (radii[1] * std::sin(angle));
        // The count is derived from the positions, so it must be read before this vertex is
        // appended.
        const int vertex = static_cast<int>(skin.VertexCount());
        skin.positions.insert(
            skin.positions.end(), { static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f });
        skin.uvs.insert(
            skin.uvs.end(), { static_cast<float>(side) / kHumanoidRingSides, static_cast<float>(v), 0.0f, 0.0f });
        scene::Mesh::WeightsInfos weights = ringWeights;
        weights.vertexID = vertex;
        skin.weights.push_back(weights);
    }
}

// Smooth normals: each vertex takes the area-weighted normals of its triangles.
void ComputeNormals(HumanoidSkin& skin)
{
    std::vector<maths::Real3> sums(skin.VertexCount(), maths::Real3(0.0, 0.0, 0.0));
    const auto point = [&skin](std::uint32_t v) {
        return maths::Real3(skin.positions[4 * v], skin.positions[4 * v + 1], skin.positions[4 * v + 2]);
    };
    for (std::size_t f = 0; f + 2 < skin.faces.size(); f += 3) {
        const std::uint32_t a = skin.faces[f];
        const std::uint32_t b = skin.faces[f + 1];
        const std::uint32_t c = skin.faces[f + 2];
        // The cross product is twice the triangle's area long; leaving it unnormalized is what
        // weights the sum by area.
        const maths::Real3 normal = (point(b) - point(a)).Cross(point(c) - point(a));
        sums[a] += normal;
        sums[b] += normal;
        sums[c] += normal;
    }
    skin.normals.clear();
    skin.normals.reserve(sums.size() * 4);
    for (maths::Real3 n : sums) {
        // The small triangles at a closed end sum to less than Normalize takes for a direction.
        const double length = n.Length();
        // A vertex whose triangles all have zero area keeps a zero normal rather than dividing by
        // zero.
        if (length > 0.0) {
            n = n / length;
        }
        skin.normals.insert(
            skin.normals.end(), { static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z), 1.0f });
    }
}

} // namespace

HumanoidSkin MakeHumanoidSkin(const std::vector<HumanoidJoint>& joints, const scene::Color& color, int triangles)
{
    std::vector<Bone> bones;
    for (std::size_t j = 0; j < joints.size(); ++j) {
        if (joints[j].parent < 0) {
            continue;
        }
        Bone bone { static_cast<int>(j), joints[joints[j].parent].world, joints[j].offset, joints[j].offset.Length() };
        bone.direction.Normalize();
        bones.push_back(bone);
    }
    // A band is 20 quads, hence 40 triangles.
    const std::vector<int> bands = SpreadBands(joints, bones, triangles / (2 * kHumanoidRingSides));

    HumanoidSkin skin;
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const std::uint32_t first = static_cast<std::uint32_t>(skin.VertexCount());
        for (int ring = 0; ring <= bands[b]; ++ring) {
            const double u = static_cast<double>(ring) / bands[b];
            AddRing(skin, joints, bones[b], u, u);
        }
        for (int band = 0; band < bands[b]; ++band) {
            for (int side = 0; side < kHumanoidRingSides; ++side) {
                const std::uint32_t a = first + band * kHumanoidRingSides + side;
                // The last side wraps round to the first vertex of the same ring, closing the
                // tube.
                const std::uint32_t next = first + band * kHumanoidRingSides + (side + 1) % kHumanoidRingSides;
                const std::uint32_t above = a + kHumanoidRingSides;
                const std::uint32_t aboveNext = next + kHumanoidRingSides;
                // This winding, with the right-handed frame of the rings, makes the normals point
                // outwards; swapping two indices would turn them inwards.
                skin.faces.insert(skin.faces.end(), { a, next, aboveNext, a, aboveNext, above });
            }
        }
    }
    ComputeNormals(skin);
    const std::size_t vertices = skin.VertexCount();
    skin.colors.reserve(vertices * 4);
    for (std::size_t v = 0; v < vertices; ++v) {
        // Alpha is fixed at 1, whatever the given colour holds.
        skin.colors.insert(skin.colors.end(),
            { static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b), 1.0f });
    }
    return skin;
}

} // namespace velk::humanoid
