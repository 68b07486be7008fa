#pragma once

#include "skeleton/EllipticConeLimits.h"
#include "skeleton/RangeLimits.h"

namespace velk::skeleton {

// A cone on the swing and a range on the twist of a rotation.
class EllipticConeAndRangeLimits : public JointLimits {
public:
    EllipticConeAndRangeLimits();
    EllipticConeAndRangeLimits(const EllipticConeAndRangeLimits& other);
    EllipticConeAndRangeLimits& operator=(const EllipticConeAndRangeLimits& other);
    ~EllipticConeAndRangeLimits() override;

    // in and out: a quaternion x, y, z, w. Always writes out; true when either part corrected it.
    bool Enforce(const double* in, double* out) const override;

    double GetSemiAxisX() const { return m_Cone->GetSemiAxisX(); }
    double GetSemiAxisY() const { return m_Cone->GetSemiAxisY(); }
    EllipticConeLimits& GetCone() { return *m_Cone; }
    const EllipticConeLimits& GetCone() const { return *m_Cone; }
    RangeLimits& GetRange() { return *m_Range; }
    const RangeLimits& GetRange() const { return *m_Range; }

private:
    EllipticConeLimits* m_Cone;
    RangeLimits* m_Range;
};

} // namespace velk::skeleton
