/*
 * Reduces a rotation to two angles by splitting it into swing and twist and dropping the swing's y
 * part. The rotation is rebuilt from those angles whenever it is asked for, so the angles are the
 * only pose stored. Setters that take a frame rotation or raw parameters apply the limits when
 * enabled, while fitting a transform leaves that to the caller.
 */
#include "skeleton/ElbowJoint.h"

#include "skeleton/LimitsMaths.h"

#include "maths/MathsConstants.h"

#include <algorithm>
#include <limits>

namespace velk::skeleton {

namespace {

const std::map<double, double> kLowerTwist = { { 0.0, -maths::Pi } };
const std::map<double, double> kUpperTwist = { { 0.0, maths::Pi } };

} // namespace

ElbowJoint::ElbowJoint()
    : AnatomicalJoint(Elbow)
    , m_FlexLowerLimit(-maths::Pi)
    , m_FlexUpperLimit(maths::Pi)
    , m_TwistLowerLimits(kLowerTwist)
    , m_TwistUpperLimits(kUpperTwist)
{
    m_Free = false;
}

ElbowJoint::ElbowJoint(const AnatomicalJoint& source)
    : AnatomicalJoint(Elbow, source)
    , m_FlexLowerLimit(-maths::Pi)
    , m_FlexUpperLimit(maths::Pi)
    , m_TwistLowerLimits(kLowerTwist)
    , m_TwistUpperLimits(kUpperTwist)
{
}

// A swing-twist of (0.5, 0.2, 0.3) is kept as flexion 0.5 and twist 0.3; GetFrameRotation then
// rebuilds from (0.5, 0, 0.3), so a rotation with a y swing does not come back unchanged.
void ElbowJoint::SetFromSwingTwist(const maths::Quaternion& frameRotation)
{
    const maths::Real3 s = frameRotation.ToSwingTwist();
    m_Flexion = s.x;
    m_Twist = s.z;
}

void ElbowJoint::WriteLocalMatrix(maths::Matrix4x4& out) const
{
    out = SignFixed(InParent(GetFrameRotation())).ToMatrix4x4();
}

void ElbowJoint::SetFromTransform(const maths::Quaternion& q, const maths::Real3& /*t*/)
{
    SetFromSwingTwist(SignFixed(InFrame(q)));
}

void ElbowJoint::ParametersFromTransform(
    const maths::Quaternion& q, const maths::Real3& /*t*/, float* out, int* count) const
{
    const maths::Real3 s = SignFixed(InFrame(q)).ToSwingTwist();
    out[0] = static_cast<float>(s.x);
    out[1] = static_cast<float>(s.z);
    *count = 2;
}

void ElbowJoint::EnforceLimits()
{
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    // Flexion is settled first because both twist bounds are looked up by it.
    ClampToNearestBound(m_Flexion, m_FlexLowerLimit, m_FlexUpperLimit);
    // The infinities passed as the last argument have no effect as bounds: the max with minus
    // infinity, or the min with plus infinity, leaves the twist alone. The upper bound is applied
    // last, so it wins if the two cross.
    m_Twist = std::max(m_Twist, EvaluateTwistBound(m_TwistLowerLimits, m_Flexion, -kUnbounded));
    m_Twist = std::min(m_Twist, EvaluateTwistBound(m_TwistUpperLimits, m_Flexion, kUnbounded));
}

maths::Quaternion ElbowJoint::GetFrameRotation() const
{
    return maths::Real3(m_Flexion, 0.0, m_Twist).SwingTwistToQuaternion();
}

void ElbowJoint::GetParameters(double* out) const
{
    out[0] = m_Flexion;
    out[1] = m_Twist;
}

void ElbowJoint::SetFromFrameRotation(const maths::Quaternion& q)
{
    SetFromSwingTwist(q);
    ApplyLimits();
}

void ElbowJoint::ResetParameters()
{
    m_Flexion = 0.0;
    m_Twist = 0.0;
}

void ElbowJoint::SetParameters(const double parameters[2])
{
    m_Flexion = parameters[0];
    m_Twist = parameters[1];
    ApplyLimits();
}

} // namespace velk::skeleton
