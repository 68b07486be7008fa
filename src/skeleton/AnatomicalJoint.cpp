/*
 * Holds what the joint kinds share: the fit-limit-rebuild sequence, the factory that converts
 * between kinds, and the changes of space between parent and frame. The kinds supply the steps
 * through virtual methods and keep their own parameters, while the frame, pre-transform and flags
 * live here.
 */
#include "skeleton/AnatomicalJoint.h"

#include "skeleton/BallAndSocketJoint.h"
#include "skeleton/ElbowJoint.h"
#include "skeleton/HingeJoint.h"
#include "skeleton/LimitsMaths.h"
#include "skeleton/SixDoFsJoint.h"
#include "skeleton/SwingJoint.h"

namespace velk::skeleton {

// A converted joint is constrained even when its source was free; the source's parameters and
// limit values are not taken over here.
AnatomicalJoint::AnatomicalJoint(int type, const AnatomicalJoint& source)
    : m_Frame(source.m_Frame)
    , m_PreTransform(source.m_PreTransform)
    , m_Free(false)
    , m_LimitsEnabled(source.m_LimitsEnabled)
    , m_Type(type)
{
}

void AnatomicalJoint::ComposeLocalMatrix(const maths::Quaternion& q, const maths::Real3& t, maths::Matrix4x4& out)
{
    if (m_Free) {
        out = q.ToMatrix4x4();
        out.SetTranslation(t);
        return;
    }
    // The order matters: limits act on the stored parameters, so these must be fitted first and
    // written out last.
    SetFromTransform(q, t);
    if (m_LimitsEnabled)
        EnforceLimits();
    WriteLocalMatrix(out);
}

int AnatomicalJoint::ParameterCount(int type)
{
    switch (type) {
    case Hinge:
        return 1;
    case Elbow:
    case Swing:
        return 2;
    case BallAndSocket:
        return 3;
    case SixDoFs:
        return 6;
    default:
        return 0;
    }
}

std::unique_ptr<AnatomicalJoint> AnatomicalJoint::CreateConverted(int type, const AnatomicalJoint& source)
{
    switch (type) {
    case Hinge:
        return std::make_unique<HingeJoint>(source);
    case Elbow:
        return std::make_unique<ElbowJoint>(source);
    case Swing:
        return std::make_unique<SwingJoint>(source);
    case BallAndSocket:
        return std::make_unique<BallAndSocketJoint>(source);
    case SixDoFs:
        return std::make_unique<SixDoFsJoint>(source);
    default:
        return nullptr;
    }
}

void AnatomicalJoint::ApplyLimits()
{
    if (m_LimitsEnabled && !m_Free)
        EnforceLimits();
}

// The frame is a rotation, so its transpose is its inverse and InParent undoes this: q * Fᵀ * F =
// q.
maths::Quaternion AnatomicalJoint::InFrame(const maths::Quaternion& parentSpace) const
{
    return parentSpace * m_Frame.Transposed();
}

maths::Quaternion AnatomicalJoint::InParent(const maths::Quaternion& frameSpace) const
{
    return frameSpace * m_Frame;
}

maths::Quaternion AnatomicalJoint::FrameRotationAfterPreTransform(const maths::Quaternion& q) const
{
    // Takes the pre-transform off again, by its transpose, before changing space; only the
    // rotation part of the product is used.
    const maths::Matrix4x4 unrotated = m_PreTransform.Transposed() * q.ToMatrix4x4();
    return SignFixed(InFrame(unrotated.GetRotation()));
}

} // namespace velk::skeleton
