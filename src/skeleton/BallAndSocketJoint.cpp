/*
 * Stores the joint's rotation as one quaternion in the frame's space and converts it to and from
 * parent-space matrices and three-number logarithms. Fitting a transform takes the pre-transform
 * off and writing the matrix puts it back. Limits work on the swing-twist form of the same
 * quaternion, swing first and twist second.
 */
#include "skeleton/BallAndSocketJoint.h"

namespace velk::skeleton {

BallAndSocketJoint::BallAndSocketJoint()
    : AnatomicalJoint(BallAndSocket)
    , m_Limits(new EllipticConeAndRangeLimits())
{
    m_Free = false;
}

BallAndSocketJoint::BallAndSocketJoint(const AnatomicalJoint& source)
    : BallAndSocketJoint(BallAndSocket, source)
{
}

BallAndSocketJoint::BallAndSocketJoint(int type, const AnatomicalJoint& source)
    : AnatomicalJoint(type, source)
    , m_Limits(new EllipticConeAndRangeLimits())
{
}

// Copies the limits into an object of its own, since each joint deletes its limits.
BallAndSocketJoint::BallAndSocketJoint(const BallAndSocketJoint& other)
    : AnatomicalJoint(other)
    , m_Limits(new EllipticConeAndRangeLimits(*other.m_Limits))
    , m_Rotation(other.m_Rotation)
{
}

BallAndSocketJoint::~BallAndSocketJoint()
{
    delete m_Limits;
}

void BallAndSocketJoint::WriteLocalMatrix(maths::Matrix4x4& out) const
{
    out = m_PreTransform * InParent(m_Rotation).ToMatrix4x4();
}

void BallAndSocketJoint::SetFromTransform(const maths::Quaternion& q, const maths::Real3& /*t*/)
{
    m_Rotation = FrameRotationAfterPreTransform(q);
}

void BallAndSocketJoint::ParametersFromTransform(
    const maths::Quaternion& q, const maths::Real3& /*t*/, float* out, int* count) const
{
    // Gives what GetParameters would return after SetFromTransform(q, t), narrowed to float; out
    // needs room for three values.
    const maths::Real3 v = FrameRotationAfterPreTransform(q).Log();
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
    *count = 3;
}

void BallAndSocketJoint::EnforceLimits()
{
    maths::Real3 s = m_Rotation.ToSwingTwist();
    const double a = m_Limits->GetSemiAxisX();
    const double b = m_Limits->GetSemiAxisY();
    const double ry = s.y / b;
    const double rx = s.x / a;
    // With a = 1 and b = 0.5, a swing of (0.6, 0.45) gives 0.81 + 0.36 = 1.17 and is moved, while
    // (0.3, 0.45) gives 0.90 and stays. The negated test also sends a NaN, such as 0 / 0 from a
    // zero semi-axis, to the projection.
    if (!(ry * ry + rx * rx < 1.0)) {
        double onCone[2];
        ClosestEllipsePoint(a, b, s.x, s.y, onCone[0], onCone[1]);
        m_Rotation = TurnSwing(m_Rotation, s.x, s.y, onCone[0], onCone[1]);
    }
    // Twist is bounded only when both tables have samples.
    if (m_TwistLowerTable.empty() || m_TwistUpperTable.empty())
        return;
    // Decomposed again because the cone may have moved the swing, and the twist bounds are looked
    // up at the swing's final place.
    s = m_Rotation.ToSwingTwist();
    double twist = s.z;
    const double upper = InterpolateTwistTable(m_TwistUpperTable, s.x, s.y);
    if (s.z > upper) {
        twist = upper;
    } else {
        const double lower = InterpolateTwistTable(m_TwistLowerTable, s.x, s.y);
        if (s.z < lower)
            twist = lower;
    }
    if (twist != s.z)
        m_Rotation = maths::Real3(s.x, s.y, twist).SwingTwistToQuaternion();
}

void BallAndSocketJoint::GetParameters(double* out) const
{
    const maths::Real3 v = m_Rotation.Log();
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void BallAndSocketJoint::SetFromFrameRotation(const maths::Quaternion& q)
{
    m_Rotation = SignFixed(q);
    ApplyLimits();
}

void BallAndSocketJoint::ResetParameters()
{
    m_Rotation = maths::Quaternion(0.0, 0.0, 0.0, 1.0);
}

} // namespace velk::skeleton
