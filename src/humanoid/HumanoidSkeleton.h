#pragma once

#include "humanoid/Proportions.h"
#include "maths/Real3.h"

#include <string>
#include <vector>

namespace velk::humanoid {

// The shape of the skin around the bone that ends at a joint: an elliptic section whose two radii (across the
// bone, then along its second axis) go from `start` to `end`. A closed bone is an ellipsoid of the start radii
// (the head, the hands, the toes). The extensions lengthen the skin past the bone's ends, as fractions of its
// length, so that neighbouring bones overlap at the joints.
struct BoneShape {
    double startRadii[2] = { 0.0, 0.0 };
    double endRadii[2] = { 0.0, 0.0 };
    double extendStart = 0.0;
    double extendEnd = 0.0;
    bool closed = false;
};

// One joint of the bind pose: its offset from the parent (the joint's centre), its place in the world and the
// skin of the bone from the parent to it. The root has parent -1 and no bone.
struct HumanoidJoint {
    std::string name;
    int parent = -1;
    maths::Real3 offset;
    maths::Real3 world;
    BoneShape bone;
    bool hasChildren = false;
};

// The humanoid's skeleton in a T pose facing +z, in metres, parents before children: hips, a spine of three
// joints, neck, head, and on each side a shoulder, arm, forearm, hand, upper leg, leg, foot and toe, with an end
// joint past the head, each hand and each toe (27 joints). Names are `prefix` + "Hips", "LeftFoot", ...
std::vector<HumanoidJoint> MakeHumanoidSkeleton(const Proportions& proportions, const std::string& prefix);

// The index of the joint named prefix + `name`, or -1.
int FindHumanoidJoint(const std::vector<HumanoidJoint>& joints, const std::string& prefix, const std::string& name);

} // namespace velk::humanoid
