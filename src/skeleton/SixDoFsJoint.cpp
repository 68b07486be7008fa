/*
 * Adds a translation to the ball-and-socket joint by calling the base method for the rotation and
 * then handling the translation itself. The translation is stored in frame coordinates: reading a
 * transform multiplies by the transposed frame, and writing the matrix multiplies by the frame. In
 * parameter arrays it takes slots 3 to 5, after the rotation.
 */
#include "skeleton/SixDoFsJoint.h"

namespace velk::skeleton {

SixDoFsJoint::SixDoFsJoint()
    : BallAndSocketJoint()
{
    m_Type = SixDoFs;
}

SixDoFsJoint::SixDoFsJoint(const AnatomicalJoint& source)
    : BallAndSocketJoint(SixDoFs, source)
{
}

void SixDoFsJoint::WriteLocalMatrix(maths::Matrix4x4& out) const
{
    BallAndSocketJoint::WriteLocalMatrix(out);
    out.SetTranslation(m_Translation * m_Frame);
}

void SixDoFsJoint::SetFromTransform(const maths::Quaternion& q, const maths::Real3& t)
{
    BallAndSocketJoint::SetFromTransform(q, t);
    // The transpose undoes the multiplication in WriteLocalMatrix only while m_Frame is
    // orthonormal.
    m_Translation = t * m_Frame.Transposed();
}

void SixDoFsJoint::ParametersFromTransform(
    const maths::Quaternion& q, const maths::Real3& t, float* out, int* count) const
{
    // The count from the base is replaced by 6 below, so `out` needs room for six floats.
    BallAndSocketJoint::ParametersFromTransform(q, t, out, count);
    const maths::Real3 translation = t * m_Frame.Transposed();
    out[3] = static_cast<float>(translation.x);
    out[4] = static_cast<float>(translation.y);
    out[5] = static_cast<float>(translation.z);
    *count = 6;
}

void SixDoFsJoint::GetParameters(double* out) const
{
    BallAndSocketJoint::GetParameters(out);
    out[3] = m_Translation.x;
    out[4] = m_Translation.y;
    out[5] = m_Translation.z;
}

void SixDoFsJoint::ResetParameters()
{
    BallAndSocketJoint::ResetParameters();
    m_Translation = maths::Real3(0.0, 0.0, 0.0);
}

void SixDoFsJoint::SetParameters(const maths::Quaternion& q, const maths::Real3& t)
{
    m_Rotation = SignFixed(q);
    ApplyLimits();
    // Stored as given: unlike in SetFromTransform, `t` must already be in frame coordinates.
    m_Translation = t;
}

} // namespace velk::skeleton
