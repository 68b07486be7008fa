/*
 * Declares a joint with two degrees of freedom that keeps its swing as two numbers and holds its
 * elliptic cone limits on the heap. Rotations come in through the setters, are reduced to the
 * swing, and go out again through GetFrameRotation or WriteLocalMatrix.
 */
#pragma once

#include "skeleton/AnatomicalJoint.h"
#include "skeleton/EllipticConeLimits.h"

namespace velk::skeleton {

// A swing rotation vector (sx, sy, 0): the twist about the frame's z axis is dropped.
class SwingJoint : public AnatomicalJoint {
public:
    SwingJoint();
    explicit SwingJoint(const AnatomicalJoint& source);
    SwingJoint(const SwingJoint& other);
    // A memberwise assignment would leave two joints deleting the same limits.
    SwingJoint& operator=(const SwingJoint&) = delete;
    ~SwingJoint() override;

    // The caller owns the returned joint.
    AnatomicalJoint* Clone() const override { return new SwingJoint(*this); }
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
    // The reference is valid only as long as this joint lives.
    EllipticConeLimits& GetConeLimits() { return *m_ConeLimits; }

private:
    double m_SwingX = 0.0;
    double m_SwingY = 0.0;
    // Owned; every constructor allocates it, so it is not null.
    EllipticConeLimits* m_ConeLimits;
};

} // namespace velk::skeleton
