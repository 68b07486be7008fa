/*
 * Reduces a rotation to one angle about the frame's z axis and rebuilds the rotation from it. Only
 * the z and w parts of the quaternion are read, so a turn about another axis is lost in the fit.
 */
#include "skeleton/HingeJoint.h"

#include "skeleton/LimitsMaths.h"

#include "maths/MathsConstants.h"

#include <cmath>

namespace velk::skeleton {

HingeJoint::HingeJoint()
    : AnatomicalJoint(Hinge)
    , m_LowerLimit(-maths::Pi)
    , m_UpperLimit(maths::Pi)
{
    m_Free = false;
}

HingeJoint::HingeJoint(const AnatomicalJoint& source)
    : AnatomicalJoint(Hinge, source)
    , m_LowerLimit(-maths::Pi)
    , m_UpperLimit(maths::Pi)
{
}

double HingeJoint::AngleFromTransform(const maths::Quaternion& q) const
{
    // q and -q are the same rotation but give angles a full turn apart: z = w = 0.7071 gives π/2,
    // and both negated give -3π/2. Fixing the sign first settles on one.
    const maths::Quaternion f = SignFixed(InFrame(q));
    return 2.0 * std::atan2(f.z, f.w);
}

void HingeJoint::WriteLocalMatrix(maths::Matrix4x4& out) const
{
    // A quaternion carries half the angle, which is why reading it back doubles the atan2.
    const maths::Quaternion p(0.0, 0.0, std::sin(m_Angle / 2.0), std::cos(m_Angle / 2.0));
    out = InParent(p).ToMatrix4x4();
}

void HingeJoint::SetFromTransform(const maths::Quaternion& q, const maths::Real3& /*t*/)
{
    m_Angle = AngleFromTransform(q);
}

void HingeJoint::ParametersFromTransform(
    const maths::Quaternion& q, const maths::Real3& /*t*/, float* out, int* count) const
{
    out[0] = static_cast<float>(AngleFromTransform(q));
    *count = 1;
}

void HingeJoint::EnforceLimits()
{
    ClampToNearestBound(m_Angle, m_LowerLimit, m_UpperLimit);
}

maths::Quaternion HingeJoint::GetFrameRotation() const
{
    return maths::Real3(0.0, 0.0, m_Angle).ToQuaternion();
}

void HingeJoint::SetFromFrameRotation(const maths::Quaternion& q)
{
    m_Angle = 2.0 * std::atan2(q.z, q.w);
}

void HingeJoint::SetAngle(double angle)
{
    m_Angle = angle;
    ApplyLimits();
}

} // namespace velk::skeleton
