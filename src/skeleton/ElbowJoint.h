#pragma once

#include "skeleton/AnatomicalJoint.h"

#include <map>

namespace velk::skeleton {

// Flexion φ about the frame's x axis and twist τ about its z axis; the twist bounds depend on the flexion.
class ElbowJoint : public AnatomicalJoint {
public:
    ElbowJoint();
    explicit ElbowJoint(const AnatomicalJoint& source);
    ElbowJoint(const ElbowJoint& other) = default;

    AnatomicalJoint* Clone() const override { return new ElbowJoint(*this); }
    void WriteLocalMatrix(maths::Matrix4x4& out) const override;
    void SetFromTransform(const maths::Quaternion& q, const maths::Real3& t) override;
    void ParametersFromTransform(
        const maths::Quaternion& q, const maths::Real3& t, float* out, int* count) const override;
    void EnforceLimits() override;
    maths::Quaternion GetFrameRotation() const override;
    void GetParameters(double* out) const override;
    void SetFromFrameRotation(const maths::Quaternion& q) override;
    void ResetParameters() override;

    void SetParameters(const double parameters[2]);
    double GetFlexion() const { return m_Flexion; }
    double GetTwist() const { return m_Twist; }
    void SetFlexionLimits(double lower, double upper)
    {
        m_FlexLowerLimit = lower;
        m_FlexUpperLimit = upper;
    }
    // Twist bounds keyed by flexion, interpolated linearly between the keys.
    void SetTwistLimits(const std::map<double, double>& lower, const std::map<double, double>& upper)
    {
        m_TwistLowerLimits = lower;
        m_TwistUpperLimits = upper;
    }

private:
    void SetFromSwingTwist(const maths::Quaternion& frameRotation);

    double m_FlexLowerLimit;
    double m_FlexUpperLimit;
    std::map<double, double> m_TwistLowerLimits;
    std::map<double, double> m_TwistUpperLimits;
    double m_Flexion = 0.0;
    double m_Twist = 0.0;
};

} // namespace velk::skeleton
