// The humanoid's skeleton and skin as data: the triangle budget, skin weights a renderer can use, and
// triangles that face outwards.

#include "humanoid/HumanoidSkin.h"
#include "humanoid/HumanoidSkeleton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk::humanoid {

namespace {

TEST(HumanoidSkinTest, TriangleBudgetRoundsDownToWholeBands)
{
    const std::vector<HumanoidJoint> joints = MakeHumanoidSkeleton(Proportions::Qnvro(), "");
    const std::size_t bones = joints.size() - 1;
    const struct {
        int requested;
        std::size_t made;
    } rows[] = {
        { 20000, 20000 },
        { 20039, 20000 },
        { 20040, 20040 },
        // Every bone keeps two bands, whatever is asked.
        { 0, bones * 2 * 2 * kHumanoidRingSides },
    };
    for (const auto& row : rows) {
        const HumanoidSkin skin = MakeHumanoidSkin(joints, scene::Color(1, 1, 1, 1), row.requested);
        EXPECT_EQ(skin.TriangleCount(), row.made) << row.requested;
        EXPECT_EQ(skin.normals.size(), skin.positions.size());
        EXPECT_EQ(skin.colors.size(), skin.positions.size());
        EXPECT_EQ(skin.uvs.size(), skin.positions.size());
        EXPECT_EQ(skin.weights.size(), skin.VertexCount());
    }
}

TEST(HumanoidSkinTest, EveryVertexHasFourWeightsSummingToOneOnKnownJoints)
{
    for (const Proportions& proportions : { Proportions::Qnvro(), Proportions::Viza() }) {
        const std::vector<HumanoidJoint> joints = MakeHumanoidSkeleton(proportions, "");
        const HumanoidSkin skin = MakeHumanoidSkin(joints, proportions.skinColor, 20000);
        std::vector<bool> used(joints.size(), false);
        for (std::size_t v = 0; v < skin.weights.size(); ++v) {
            const scene::Mesh::WeightsInfos& record = skin.weights[v];
            ASSERT_EQ(record.weights.size(), 4U);
            ASSERT_EQ(record.boneIndices.size(), 4U);
            EXPECT_EQ(record.vertexID, static_cast<std::int32_t>(v));
            double sum = 0.0;
            for (int i = 0; i < 4; ++i) {
                EXPECT_GE(record.weights[i], 0.0f);
                ASSERT_GE(record.boneIndices[i], 0.0f);
                ASSERT_LT(record.boneIndices[i], static_cast<float>(joints.size()));
                sum += record.weights[i];
                if (record.weights[i] > 0.0f) {
                    used[static_cast<std::size_t>(record.boneIndices[i])] = true;
                }
            }
            EXPECT_NEAR(sum, 1.0, 1e-5) << "vertex " << v;
        }
        // Every joint but the end joints moves some of the skin.
        for (std::size_t j = 0; j < joints.size(); ++j) {
            EXPECT_EQ(used[j], joints[j].hasChildren) << joints[j].name;
        }
    }
}

// Each ring's vertices are consecutive: a normal that points away from its ring's centre faces outwards, and the
// normals are made from the triangles, so their winding faces outwards too.
TEST(HumanoidSkinTest, NormalsPointOutOfEveryRing)
{
    const std::vector<HumanoidJoint> joints = MakeHumanoidSkeleton(Proportions::Viza(), "");
    const HumanoidSkin skin = MakeHumanoidSkin(joints, scene::Color(1, 1, 1, 1), 20000);
    std::size_t inwards = 0;
    for (std::size_t ring = 0; ring * kHumanoidRingSides < skin.VertexCount(); ++ring) {
        maths::Real3 centre(0, 0, 0);
        const std::size_t first = ring * kHumanoidRingSides;
        for (std::size_t v = first; v < first + kHumanoidRingSides; ++v) {
            centre += maths::Real3(skin.positions[4 * v], skin.positions[4 * v + 1], skin.positions[4 * v + 2]);
        }
        centre = centre / kHumanoidRingSides;
        for (std::size_t v = first; v < first + kHumanoidRingSides; ++v) {
            const maths::Real3 out
                = maths::Real3(skin.positions[4 * v], skin.positions[4 * v + 1], skin.positions[4 * v + 2]) - centre;
            const maths::Real3 normal(skin.normals[4 * v], skin.normals[4 * v + 1], skin.normals[4 * v + 2]);
            EXPECT_NEAR(normal.Length(), 1.0, 1e-4) << "vertex " << v;
            // The closed ends' pole rings have collapsed to a point: only their normals' length is checked.
            if (out.Length() > 1e-6 && normal.Dot(out) <= 0.0) {
                ++inwards;
            }
        }
    }
    EXPECT_EQ(inwards, 0U);
}

TEST(HumanoidSkinTest, ProportionsSetHeightAndWidths)
{
    const std::vector<HumanoidJoint> tall = MakeHumanoidSkeleton(Proportions::Qnvro(), "A_");
    const std::vector<HumanoidJoint> short_ = MakeHumanoidSkeleton(Proportions::Viza(), "B_");
    const auto world = [](const std::vector<HumanoidJoint>& joints, const std::string& prefix, const char* name) {
        const int index = FindHumanoidJoint(joints, prefix, name);
        EXPECT_GE(index, 0) << name;
        return index >= 0 ? joints[index].world : maths::Real3(0, 0, 0);
    };
    EXPECT_EQ(tall.size(), 27U);
    EXPECT_NEAR(world(tall, "A_", "HeadEnd").y, Proportions::Qnvro().height, 1e-9);
    EXPECT_NEAR(world(short_, "B_", "HeadEnd").y, Proportions::Viza().height, 1e-9);
    // Broader shoulders, narrower hips: relative to the height, Qnvro's arms start further out and legs closer in.
    EXPECT_GT(world(tall, "A_", "LeftArm").x / Proportions::Qnvro().height,
        world(short_, "B_", "LeftArm").x / Proportions::Viza().height);
    EXPECT_LT(world(tall, "A_", "LeftUpLeg").x / Proportions::Qnvro().height,
        world(short_, "B_", "LeftUpLeg").x / Proportions::Viza().height);
    // The sides mirror each other, and the feet stand on the ground.
    EXPECT_NEAR(world(tall, "A_", "RightHandEnd").x, -world(tall, "A_", "LeftHandEnd").x, 1e-12);
    EXPECT_NEAR(world(tall, "A_", "LeftToeBase").y, 0.01 * Proportions::Qnvro().height, 1e-9);
}

} // namespace

} // namespace velk::humanoid
