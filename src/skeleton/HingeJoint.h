/*
 * Declares a joint whose whole pose is one angle in radians, with a lower and an upper bound that
 * start at -π and π. It owns no memory, so the default copy serves for cloning.
 */
#pragma once

#include "skeleton/AnatomicalJoint.h"

namespace velk::skeleton {

// One angle θ about the frame's z axis.
class HingeJoint : public AnatomicalJoint {
public:
    HingeJoint();
    explicit HingeJoint(const AnatomicalJoint& source);
    HingeJoint(const HingeJoint& other) = default;

    AnatomicalJoint* Clone() const override { return new HingeJoint(*this); }
    void WriteLocalMatrix(maths::Matrix4x4& out) const override;
    void SetFromTransform(const maths::Quaternion& q, const maths::Real3& t) override;
    void ParametersFromTransform(
        const maths::Quaternion& q, const maths::Real3& t, float* out, int* count) const override;
    void EnforceLimits() override;
    maths::Quaternion GetFrameRotation() const override;
    void GetParameters(double* out) const override { out[0] = m_Angle; }
    void SetFromFrameRotation(const maths::Quaternion& q) override;

    void SetAngle(double angle);
    double GetAngle() const { return m_Angle; }
    // Leaves the current angle alone; the new bounds act when limits are next enforced, as in
    // SetAngle with limits enabled.
    void SetLimits(double lower, double upper)
    {
        m_LowerLimit = lower;
        m_UpperLimit = upper;
    }
    double GetLowerLimit() const { return m_LowerLimit; }
    double GetUpperLimit() const { return m_UpperLimit; }

private:
    // Shared by SetFromTransform, which stores the result, and ParametersFromTransform, which only
    // reports it.
    double AngleFromTransform(const maths::Quaternion& q) const;

    double m_Angle = 0.0;
    double m_LowerLimit;
    double m_UpperLimit;
};

} // namespace velk::skeleton
