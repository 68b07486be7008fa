#pragma once

#include "skeleton/BallAndSocketJoint.h"

namespace velk::skeleton {

// A ball-and-socket rotation plus a free translation, expressed in the joint's frame.
class SixDoFsJoint : public BallAndSocketJoint {
public:
    SixDoFsJoint();
    explicit SixDoFsJoint(const AnatomicalJoint& source);
    SixDoFsJoint(const SixDoFsJoint& other) = default;

    AnatomicalJoint* Clone() const override { return new SixDoFsJoint(*this); }
    void WriteLocalMatrix(maths::Matrix4x4& out) const override;
    void SetFromTransform(const maths::Quaternion& q, const maths::Real3& t) override;
    void ParametersFromTransform(
        const maths::Quaternion& q, const maths::Real3& t, float* out, int* count) const override;
    void GetParameters(double* out) const override;
    void ResetParameters() override;

    // The rotation (sign-fixed, then limited) and the translation.
    void SetParameters(const maths::Quaternion& q, const maths::Real3& t);
    maths::Real3 GetTranslation() const { return m_Translation; }

private:
    maths::Real3 m_Translation;
};

} // namespace velk::skeleton
