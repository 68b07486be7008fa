/*
 * Reduces a rotation to two swing components and rebuilds rotations from them with zero twist.
 * Incoming rotations are split by ToSwingTwist and the third component is discarded, while
 * GetFrameRotation goes the other way for WriteLocalMatrix. SetParameters and SetFromFrameRotation
 * pass the new swing through ApplyLimits, whereas SetFromTransform and ResetParameters store it
 * without that step.
 */
#include "skeleton/SwingJoint.h"

#include "skeleton/LimitsMaths.h"

namespace velk::skeleton {

SwingJoint::SwingJoint()
    : AnatomicalJoint(Swing)
    , m_ConeLimits(new EllipticConeLimits())
{
    m_Free = false;
}

SwingJoint::SwingJoint(const AnatomicalJoint& source)
    : AnatomicalJoint(Swing, source)
    , m_ConeLimits(new EllipticConeLimits())
{
}

SwingJoint::SwingJoint(const SwingJoint& other)
    : AnatomicalJoint(other)
    , m_SwingX(other.m_SwingX)
    , m_SwingY(other.m_SwingY)
    , m_ConeLimits(new EllipticConeLimits(*other.m_ConeLimits))
{
}

SwingJoint::~SwingJoint()
{
    delete m_ConeLimits;
}

void SwingJoint::WriteLocalMatrix(maths::Matrix4x4& out) const
{
    out = m_PreTransform * InParent(GetFrameRotation()).ToMatrix4x4();
}

void SwingJoint::SetFromTransform(const maths::Quaternion& q, const maths::Real3& /*t*/)
{
    const maths::Real3 s = FrameRotationAfterPreTransform(q).ToSwingTwist();
    m_SwingX = s.x;
    m_SwingY = s.y;
}

void SwingJoint::ParametersFromTransform(
    const maths::Quaternion& q, const maths::Real3& /*t*/, float* out, int* count) const
{
    // Same split as SetFromTransform, but the result goes to the caller and the joint's own swing
    // stays as it was.
    const maths::Real3 s = FrameRotationAfterPreTransform(q).ToSwingTwist();
    out[0] = static_cast<float>(s.x);
    out[1] = static_cast<float>(s.y);
    *count = 2;
}

void SwingJoint::EnforceLimits()
{
    // The array starts with the current swing, so the values survive if Enforce writes nothing.
    double swing[2] = { m_SwingX, m_SwingY };
    m_ConeLimits->Enforce(swing, swing);
    m_SwingX = swing[0];
    m_SwingY = swing[1];
}

maths::Quaternion SwingJoint::GetFrameRotation() const
{
    return maths::Real3(m_SwingX, m_SwingY, 0.0).SwingTwistToQuaternion();
}

void SwingJoint::GetParameters(double* out) const
{
    out[0] = m_SwingX;
    out[1] = m_SwingY;
}

void SwingJoint::SetFromFrameRotation(const maths::Quaternion& q)
{
    const maths::Real3 s = q.ToSwingTwist();
    m_SwingX = s.x;
    m_SwingY = s.y;
    ApplyLimits();
}

void SwingJoint::ResetParameters()
{
    m_SwingX = 0.0;
    m_SwingY = 0.0;
}

void SwingJoint::SetParameters(const double parameters[2])
{
    m_SwingX = parameters[0];
    m_SwingY = parameters[1];
    ApplyLimits();
}

} // namespace velk::skeleton
