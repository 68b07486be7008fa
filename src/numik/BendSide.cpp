/*
 * Works out which way a limb bends from the directions of its bones. LimbBonesOf collects a
 * joint's parent bone and child offset, SideNormal turns them and a rotation into a unit side
 * normal, and SideValue and SideGradient measure further rotations against that normal. Directions
 * are normalised on the way, so bone lengths above the zero threshold do not affect the result.
 */
#include "numik/BendSide.h"

#include "numik/AnatomicalAccess.h"
#include "skeleton/Joint.h"

#include <cmath>

namespace velk::numik {

namespace {

// Lengths under this count as zero: a bone of no length points nowhere.
constexpr double kNoLength = 1e-12;

} // namespace

maths::Real3 ChildBoneDirection(const maths::Real3& childOffset, const maths::Matrix3x3& rotation)
{
    maths::Real3 direction = childOffset * rotation;
    const double length = direction.Length();
    // Written as a negated comparison so that a NaN length is caught too.
    if (!(length > kNoLength)) {
        return maths::Real3();
    }
    return direction * (1.0 / length);
}

std::optional<maths::Real3> SideNormalOfDirection(const maths::Real3& parentBone, const maths::Real3& childDirection)
{
    const double parentLength = parentBone.Length();
    const double childLength = childDirection.Length();
    if (!(parentLength > kNoLength) || !(childLength > kNoLength)) {
        return std::nullopt;
    }
    const maths::Real3 along = parentBone * (1.0 / parentLength);
    const maths::Real3 child = childDirection * (1.0 / childLength);
    // Removes the part along the parent bone: along = (1, 0, 0) and child = (0.8, 0.6, 0) leave
    // (0, 0.6, 0), whose length 0.6 is the sine of the angle between them, and the normal is (0,
    // 1, 0).
    const maths::Real3 across = child - along * child.Dot(along);
    const double length = across.Length();
    if (!(length >= kSmallestSide)) {
        return std::nullopt;
    }
    return across * (1.0 / length);
}

std::optional<maths::Real3> SideNormal(
    const maths::Real3& parentBone, const maths::Real3& childOffset, const maths::Matrix3x3& rotation)
{
    return SideNormalOfDirection(parentBone, ChildBoneDirection(childOffset, rotation));
}

double SideValue(const maths::Real3& childOffset, const maths::Matrix3x3& rotation, const maths::Real3& normal)
{
    return ChildBoneDirection(childOffset, rotation).Dot(normal);
}

maths::Real3 SideGradient(const maths::Real3& childOffset, const maths::Matrix3x3& rotation, const maths::Real3& normal)
{
    // Follows from the triple product: (w x c) . n = w . (c x n).
    return ChildBoneDirection(childOffset, rotation).Cross(normal);
}

namespace {

// A joint's offset from its parent, in the parent's frame: where UpdateWorldMatrix puts it.
maths::Real3 OffsetFromParent(const skeleton::Joint& joint)
{
    return joint.GetLocalMatrix().GetTranslation() + joint.GetCenter();
}

} // namespace

std::optional<LimbBones> LimbBonesOf(const skeleton::Joint& joint)
{
    if (anatomy::AsJoint(joint.GetParent()) == nullptr) {
        return std::nullopt;
    }
    maths::Real3 childOffset;
    bool hasChild = false;
    for (scene::BaseNode* node : joint.GetChildren()) {
        if (const skeleton::Joint* child = anatomy::AsJoint(node)) {
            childOffset = childOffset + OffsetFromParent(*child);
            hasChild = true;
        }
    }
    // A flag rather than a length test: child offsets (1, 0, 0) and (-1, 0, 0) cancel to zero
    // although there are children, and SideNormal then returns none.
    if (!hasChild) {
        return std::nullopt;
    }
    return LimbBones { OffsetFromParent(joint), childOffset };
}

} // namespace velk::numik
