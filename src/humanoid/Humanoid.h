#pragma once

#include "humanoid/Proportions.h"
#include "maths/Real3.h"

#include <map>
#include <string>
#include <vector>

namespace velk::humanoid {

struct HumanoidOptions {
    Proportions proportions = Proportions::Qnvro();
    // Put before every node name the character brings, so that two characters can share a scene.
    std::string prefix;
    // About this many triangles in the skin (see MakeHumanoidSkin).
    int triangles = 20000;
    // The dance loops over keyedFrames frames, 0 to keyedFrames - 1, and the playback range is set to them.
    int keyedFrames = 100;
    // Keys every keyStep frames from 0, and on the last frame: a key per frame would make the sample scenes
    // several times larger and slower to open, and the curves between keys are what animators edit anyway.
    int keyStep = 4;
    // Keys the dance and bends the knees, as the samples have them. Without, the character stands as a model import
    // brings one in: straight legs, arms out, nothing keyed.
    bool animate = true;
    // Local rotations (rotation vectors, radians) the model gives joints before its import, by name without the
    // prefix: what a rig brings in its joints' rest orientations, as a knee rolled about its bone or locked a few
    // degrees past straight. Joints not named keep the identity.
    std::map<std::string, maths::Real3> restRotations;
};

// The frames the dance puts keys on.
std::vector<int> KeyedFrames(const HumanoidOptions& options);

// What a build made, by uuid.
struct Humanoid {
    std::string root; // the top joint, "Hips"
    std::string manager; // its IK manager
    std::vector<std::string> joints; // in skeleton order
    std::string mesh;
    std::vector<std::string> smartFeet; // left, then right
    std::string light; // the scene's default light, made to cast light and shadows
    std::size_t triangles = 0;
    std::size_t keys = 0;
};

// Builds a skinned humanoid into the open scene the way a model import brings a character in (the command
// layer's import of the model, its default pose and mirror mapping), then attaches a smart foot to each
// ankle and ball, keys the body through a short, looping dance (the legs follow through the feet),
// and turns on the default light with its shadows. The build ends with a fresh undo baseline and an unmodified
// scene. Takes the scene mutex: the caller must not hold it. False, with the reason, when a step failed.
bool BuildHumanoid(const HumanoidOptions& options, Humanoid& built, std::string* error = nullptr);

// A new scene with one humanoid, saved as a scene file at `path`.
bool WriteHumanoidScene(const HumanoidOptions& options, const std::string& path, std::string* error = nullptr);

} // namespace velk::humanoid
