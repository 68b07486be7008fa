/*
 * Brings points, orientations and effector targets from the world into the frame of a placement,
 * and gives the targets back afterwards. RigFrame inverts the placement once and ToRig applies
 * that inverse. Targets overwrites the effectors' targets on construction and restores the saved
 * originals on destruction, so no rounding from a transform there and back creeps in. It holds
 * plain pointers, so the effectors must outlive it.
 */
#include "scenegraph/RigFrame.h"

#include "numik/IKManager.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"

#include <cmath>

namespace velk::scenegraph {

namespace {

// A placement within rounding of none: the skeleton's frame is the world's.
bool InTheWorld(const maths::Matrix4x4& placement)
{
    const maths::Matrix4x4 identity;
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            if (std::fabs(placement[r][c] - identity[r][c]) > 1e-12) {
                return false;
            }
        }
    }
    return true;
}

// A vector that cannot be normalised comes back as it was.
maths::Real3 Unit(const maths::Real3& v)
{
    maths::Real3 unit = v;
    return unit.Normalize() ? unit : v;
}

// A placement that flattens the skeleton (a zero scale) has no frame to solve in: the world's is kept.
bool Placed(const maths::Matrix4x4& placement)
{
    // The determinant carries the product of the three scales: a uniform scale of 0.001 gives 1e-9
    // and counts as a placement, while 0.00001 gives 1e-15 and is treated as flat.
    return !InTheWorld(placement) && std::fabs(placement.GetRotationMatrix().Determinant()) > 1e-12;
}

} // namespace

// m_Placed is declared first and therefore initialised first; the other two members test it, which
// keeps a flat placement from being inverted.
RigFrame::RigFrame(const maths::Matrix4x4& placement)
    : m_Placed(Placed(placement))
    , m_ToRig(m_Placed ? placement.GetRotationMatrix().Inverse() : maths::Matrix3x3())
    , m_Origin(m_Placed ? placement.GetTranslation() : maths::Real3())
{
}

maths::Real3 RigFrame::ToRig(const maths::Real3& world) const
{
    // Points are row vectors, so the origin is taken off before the inverse is applied. With a
    // placement at (0, 10, 0) and a uniform scale of 2, the world point (0, 14, 0) becomes (0, 4,
    // 0) and then (0, 2, 0).
    return m_Placed ? (world - m_Origin) * m_ToRig : world;
}

maths::Matrix3x3 RigFrame::ToRig(const maths::Matrix3x3& world) const
{
    if (!m_Placed) {
        return world;
    }
    const maths::Matrix3x3 axes = world * m_ToRig;
    const maths::Real3 x = Unit(axes.GetRow(0));
    // An uneven scale can leave the rows at a slant. The first row keeps its direction, the second
    // loses its part along the first, and the third is rebuilt as their cross product, so the
    // incoming third row is not used.
    const maths::Real3 y = Unit(axes.GetRow(1) - x * x.Dot(axes.GetRow(1)));
    const maths::Real3 z = x.Cross(y);
    return maths::Matrix3x3(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
}

RigFrame::Targets::Targets(const RigFrame& frame, numik::IKManager& manager)
{
    // With nothing saved, the destructor has nothing to restore and the targets stay untouched
    // throughout.
    if (!frame.m_Placed) {
        return;
    }
    for (numik::Effector* effector : manager.GetEffectors()) {
        if (auto* position = dynamic_cast<numik::PositionEffector*>(effector)) {
            m_Positions.emplace_back(position, position->GetTargetPosition());
            position->SetTargetPosition(frame.ToRig(position->GetTargetPosition()));
        } else if (auto* orientation = dynamic_cast<numik::OrientationEffector*>(effector)) {
            m_Orientations.emplace_back(orientation, orientation->GetTargetOrientation());
            orientation->SetTargetOrientation(frame.ToRig(orientation->GetTargetOrientation()));
        }
    }
}

RigFrame::Targets::~Targets()
{
    for (const auto& [effector, target] : m_Positions) {
        effector->SetTargetPosition(target);
    }
    for (const auto& [effector, target] : m_Orientations) {
        effector->SetTargetOrientation(target);
    }
}

} // namespace velk::scenegraph
