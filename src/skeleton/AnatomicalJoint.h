#pragma once

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <memory>

namespace velk::skeleton {

// Decides which rotations a skeleton joint can take and describes them by a few parameters, which the IK
// solver reads and writes. The frame's rows are its x, y and z axes in the parent's space.
class AnatomicalJoint {
public:
    enum Type : int { Hinge = 1, Elbow = 3, Swing = 4, BallAndSocket = 5, SixDoFs = 7 };

    virtual ~AnatomicalJoint() = default;

    virtual AnatomicalJoint* Clone() const = 0;
    // The parameter rotation as a local matrix in the parent's space.
    virtual void WriteLocalMatrix(maths::Matrix4x4& out) const = 0;
    // Stores the parameters that represent the parent-space rotation q (and translation t where it applies).
    virtual void SetFromTransform(const maths::Quaternion& q, const maths::Real3& t) = 0;
    // The parameters SetFromTransform would store, without changing the joint.
    virtual void ParametersFromTransform(
        const maths::Quaternion& q, const maths::Real3& t, float* out, int* count) const = 0;
    virtual void EnforceLimits() { }
    virtual maths::Quaternion GetFrameRotation() const = 0;
    virtual void GetParameters(double* out) const = 0;
    virtual void SetFromFrameRotation(const maths::Quaternion& q) = 0;
    virtual void ResetParameters() { }

    // A free joint takes q and t as they are; otherwise the parameters are fitted to them, limited when
    // limits are enabled, and turned back into the matrix.
    void ComposeLocalMatrix(const maths::Quaternion& q, const maths::Real3& t, maths::Matrix4x4& out);

    int GetType() const { return m_Type; }
    bool IsFree() const { return m_Free; }
    bool AreLimitsEnabled() const { return m_LimitsEnabled; }
    // Nothing in the program turns limits on; callers that exercise the limit code directly do.
    void SetLimitsEnabled(bool enabled) { m_LimitsEnabled = enabled; }
    const maths::Matrix3x3& GetFrame() const { return m_Frame; }
    const maths::Matrix4x4& GetPreTransform() const { return m_PreTransform; }

    // Number of parameters of an anatomical type; 0 for a number without a kind.
    static int ParameterCount(int type);
    // A joint of `type` converted from `source` (frame, pre-transform and limits flag carried over);
    // null for a number without a kind.
    static std::unique_ptr<AnatomicalJoint> CreateConverted(int type, const AnatomicalJoint& source);

protected:
    explicit AnatomicalJoint(int type)
        : m_Type(type)
    {
    }
    // Conversion from a joint of any kind.
    AnatomicalJoint(int type, const AnatomicalJoint& source);
    AnatomicalJoint(const AnatomicalJoint&) = default;
    AnatomicalJoint& operator=(const AnatomicalJoint&) = default;

    // Enforces the limits when they are enabled on a constrained joint.
    void ApplyLimits();
    maths::Quaternion InFrame(const maths::Quaternion& parentSpace) const;
    maths::Quaternion InParent(const maths::Quaternion& frameSpace) const;
    // GetRotation(preTransformᵀ × R(q)) expressed in the frame, sign-fixed.
    maths::Quaternion FrameRotationAfterPreTransform(const maths::Quaternion& q) const;

    maths::Matrix3x3 m_Frame;
    maths::Matrix4x4 m_PreTransform;
    bool m_Free = true;
    bool m_LimitsEnabled = false;
    int m_Type;
};

} // namespace velk::skeleton
