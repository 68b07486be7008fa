/*
 * Declares a joint whose state is a single frame-space quaternion, with a cone object for the
 * swing and two sample tables for the twist. The joint owns the cone object through a raw pointer,
 * so construction, copying and destruction are written out by hand. Changing the limits or tables
 * does not touch the current rotation; they act when the limits are next enforced.
 */
#pragma once

#include "skeleton/AnatomicalJoint.h"
#include "skeleton/EllipticConeAndRangeLimits.h"
#include "skeleton/LimitsMaths.h"

#include <vector>

namespace velk::skeleton {

// A free rotation, limited by a cone on its swing and by swing-dependent twist bounds.
class BallAndSocketJoint : public AnatomicalJoint {
public:
    BallAndSocketJoint();
    explicit BallAndSocketJoint(const AnatomicalJoint& source);
    // The twist tables are not copied.
    BallAndSocketJoint(const BallAndSocketJoint& other);
    BallAndSocketJoint& operator=(const BallAndSocketJoint&) = delete;
    ~BallAndSocketJoint() override;

    // The caller owns the new joint, which has no twist bounds until SetTwistTables is called on
    // it.
    AnatomicalJoint* Clone() const override { return new BallAndSocketJoint(*this); }
    void WriteLocalMatrix(maths::Matrix4x4& out) const override;
    void SetFromTransform(const maths::Quaternion& q, const maths::Real3& t) override;
    void ParametersFromTransform(
        const maths::Quaternion& q, const maths::Real3& t, float* out, int* count) const override;
    void EnforceLimits() override;
    maths::Quaternion GetFrameRotation() const override { return m_Rotation; }
    void GetParameters(double* out) const override;
    void SetFromFrameRotation(const maths::Quaternion& q) override;
    void ResetParameters() override;

    EllipticConeAndRangeLimits& GetLimits() { return *m_Limits; }
    void SetTwistTables(const std::vector<TwistSample>& lower, const std::vector<TwistSample>& upper)
    {
        m_TwistLowerTable = lower;
        m_TwistUpperTable = upper;
    }

protected:
    // Lets a derived class pass its own type number to the base.
    BallAndSocketJoint(int type, const AnatomicalJoint& source);

    // Owned and allocated by every constructor, so GetLimits can dereference it unchecked.
    EllipticConeAndRangeLimits* m_Limits;
    std::vector<TwistSample> m_TwistLowerTable;
    std::vector<TwistSample> m_TwistUpperTable;
    maths::Quaternion m_Rotation;
};

} // namespace velk::skeleton
