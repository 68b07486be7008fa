#pragma once

#include "maths/Matrix3x3.h"
#include "maths/Real3.h"

#include <optional>

namespace velk::skeleton {
class Joint;
}

namespace velk::numik {

// The side a limb bends to, read from its geometry alone: the way its child bone swings off the line of its parent
// bone. A joint's rotation matters only through where it points the child bone, so a twist of the joint about that
// bone, or a roll the rig gives it at rest, never moves the side; nor does the parametrisation of the joint's type.
//
// Every vector is in the frame the joint's rotation is given in, its parent's (row vectors: a direction d of the
// joint's own frame points along d * rotation in the parent's):
// - parentBone: from the parent joint to this one, that is the joint's offset from its parent;
// - childOffset: from this joint to its child, in the joint's own frame (the child's offset);
// - rotation: the joint's local rotation, pre-rotation included (the rotation part of its local matrix).
// The child bone then points along c = unit(childOffset) * rotation. The side normal n is the unit part of c
// across the parent bone for the rotation that gives the side (a joint's preferred rotation); the side value of a
// rotation is c . n: the sine of how far the child bone swings off the parent bone's line towards the side, when
// it swings in the plane of the two; negative on the other side, zero along the line.
//
// Pure functions, safe on any thread; no argument is kept.

// The least side value, across the parent bone, that gives a limb a side: a child bone within it of the parent
// bone's line (about 2 degrees) is straight and could bend either way.
constexpr double kSmallestSide = 0.035;

// Unit direction of the child bone in the parent's frame; zero when the child offset is zero.
maths::Real3 ChildBoneDirection(const maths::Real3& childOffset, const maths::Matrix3x3& rotation);

// The side of a child bone pointing along `childDirection` (parent's frame): the unit part of it across the
// parent bone. None when either is (nearly) zero or the child bone lies within kSmallestSide of the line.
std::optional<maths::Real3> SideNormalOfDirection(const maths::Real3& parentBone, const maths::Real3& childDirection);

// The side a rotation gives the joint: SideNormalOfDirection of the child bone it points.
std::optional<maths::Real3> SideNormal(
    const maths::Real3& parentBone, const maths::Real3& childOffset, const maths::Matrix3x3& rotation);

// The side value c . n of a rotation towards the side `normal`.
double SideValue(const maths::Real3& childOffset, const maths::Matrix3x3& rotation, const maths::Real3& normal);

// Its gradient g with respect to a small further turn of the child bone, a rotation vector w (right-handed, in the
// parent's frame) taking c to c + w x c: the side value becomes SideValue + g . w to first order. g = c x n.
maths::Real3 SideGradient(
    const maths::Real3& childOffset, const maths::Matrix3x3& rotation, const maths::Real3& normal);

// The bones the functions above take, as a skeleton joint holds them: its offset from its parent joint, in the
// parent's frame, and its child joint's offset in its own frame (the sum of its child joints' offsets when it has
// several, so that a branching joint points where its branches go on average). None for a joint without a parent
// joint or a child joint. Reads the joints' local matrices and centres, nothing else.
struct LimbBones {
    maths::Real3 parentBone;
    maths::Real3 childOffset;
};
std::optional<LimbBones> LimbBonesOf(const skeleton::Joint& joint);

} // namespace velk::numik
