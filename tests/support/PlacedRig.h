#pragma once

// A skeleton as exporters write one below a node that is no joint: a body mesh "Hips" lifted, scaled and turned,
// with three skeleton roots under it (the left and right hip joints and the lower back), as the CMU skeleton comes
// written as a character. Standing in a T-pose, knees and elbows a little bent, facing +z in its own frame, in metres.
//
// Header only; needs FbxTextScene.

#include "support/FbxTextScene.h"

#include <string>
#include <vector>

namespace velk::test::placed_rig {

// Where the "Hips" node stands in the file: lifted so that the feet stand near the ground, scaled, and turned about
// the vertical.
inline const FbxTextScene::Vec3 kLift { 0.3, 0.95, -0.2 };
inline const FbxTextScene::Vec3 kTurnDegrees { 0.0, 30.0, 0.0 };
inline const FbxTextScene::Vec3 kScale { 1.1, 1.1, 1.1 };

struct Bone {
    std::string name;
    std::string parent;
    FbxTextScene::Vec3 offset;
    // Its own rotation, Euler XYZ in degrees.
    FbxTextScene::Vec3 turn { 0.0, 0.0, 0.0 };
};

// Each bone's offset from its parent, in the parent's frame; the three roots sit at the origin of "Hips".
inline std::vector<Bone> Bones()
{
    std::vector<Bone> bones = {
        { "LowerBack", "", { 0.0, 0.0, 0.0 } },
        { "Spine", "LowerBack", { 0.0, 0.12, 0.0 } },
        { "Spine1", "Spine", { 0.0, 0.12, 0.0 } },
        { "Neck", "Spine1", { 0.0, 0.2, 0.0 } },
        { "Head", "Neck", { 0.0, 0.1, 0.0 } },
    };
    for (const auto& [side, sign] : { std::pair<std::string, double> { "Left", 1.0 }, { "Right", -1.0 } }) {
        const std::string hip = side == "Left" ? "LHipJoint" : "RHipJoint";
        bones.push_back({ hip, "", { 0.0, 0.0, 0.0 } });
        bones.push_back({ side + "UpLeg", hip, { sign * 0.09, -0.06, 0.0 } });
        // Knees and elbows bent the way they bend, so that the IK holds them as they stand.
        bones.push_back({ side + "Leg", side + "UpLeg", { 0.0, -0.42, 0.0 }, { 20.0, 0.0, 0.0 } });
        bones.push_back({ side + "Foot", side + "Leg", { 0.0, -0.41, 0.0 } });
        bones.push_back({ side + "ToeBase", side + "Foot", { 0.0, -0.05, 0.14 } });
        bones.push_back({ side + "Shoulder", "Spine1", { sign * 0.04, 0.16, 0.0 } });
        bones.push_back({ side + "Arm", side + "Shoulder", { sign * 0.14, 0.0, 0.0 } });
        bones.push_back({ side + "ForeArm", side + "Arm", { sign * 0.27, 0.0, 0.0 }, { 0.0, -sign * 20.0, 0.0 } });
        bones.push_back({ side + "Hand", side + "ForeArm", { sign * 0.25, 0.0, 0.0 } });
        bones.push_back({ side + "HandEnd", side + "Hand", { sign * 0.08, 0.0, 0.0 } });
    }
    return bones;
}

// The file: metres, y up, "Hips" a mesh (a small box) placed by `lift`, `turnDegrees` and `scale`, the bones below
// it. The same rig standing in the world takes none of them.
inline FbxTextScene Scene(const FbxTextScene::Vec3& lift = kLift, const FbxTextScene::Vec3& turnDegrees = kTurnDegrees,
    const FbxTextScene::Vec3& scale = kScale)
{
    FbxTextScene scene;
    scene.Units(100.0);
    const std::int64_t hips = scene.Model("Hips", "Mesh", 0, lift, turnDegrees, scale);
    scene.Cube(hips, 0.05, false);
    std::vector<std::pair<std::string, std::int64_t>> made;
    for (const Bone& bone : Bones()) {
        std::int64_t parent = hips;
        for (const auto& [name, id] : made) {
            if (name == bone.parent) {
                parent = id;
            }
        }
        made.emplace_back(bone.name, scene.Model(bone.name, "LimbNode", parent, bone.offset, bone.turn));
    }
    return scene;
}

} // namespace velk::test::placed_rig
