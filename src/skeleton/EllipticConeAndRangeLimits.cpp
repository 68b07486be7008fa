/*
 * Limits a quaternion in two stages, the cone on its swing and then the range on its twist. It
 * owns both parts and copies them by value, so two objects never share a limit.
 */
#include "skeleton/EllipticConeAndRangeLimits.h"

#include "skeleton/LimitsMaths.h"

#include "maths/Quaternion.h"

namespace velk::skeleton {

EllipticConeAndRangeLimits::EllipticConeAndRangeLimits()
    : m_Cone(new EllipticConeLimits())
    , m_Range(new RangeLimits())
{
}

EllipticConeAndRangeLimits::EllipticConeAndRangeLimits(const EllipticConeAndRangeLimits& other)
    : JointLimits()
    , m_Cone(new EllipticConeLimits(*other.m_Cone))
    , m_Range(new RangeLimits(*other.m_Range))
{
}

// Assigns into the parts already owned, so references from GetCone and GetRange stay valid.
EllipticConeAndRangeLimits& EllipticConeAndRangeLimits::operator=(const EllipticConeAndRangeLimits& other)
{
    *m_Cone = *other.m_Cone;
    *m_Range = *other.m_Range;
    return *this;
}

EllipticConeAndRangeLimits::~EllipticConeAndRangeLimits()
{
    delete m_Cone;
    delete m_Range;
}

bool EllipticConeAndRangeLimits::Enforce(const double* in, double* out) const
{
    maths::Quaternion q(in[0], in[1], in[2], in[3]);
    maths::Real3 s = q.ToSwingTwist();
    double swing[2] = { s.x, s.y };
    const bool coneMoved = m_Cone->Enforce(swing, swing);
    if (coneMoved)
        q = TurnSwing(q, s.x, s.y, swing[0], swing[1]);
    // The twist is read from the turned rotation, not the one passed in.
    s = q.ToSwingTwist();
    const bool rangeMoved = m_Range->Enforce(&s.z, &s.z);
    // Rebuilt even when nothing moved, so out may differ from in by rounding; in may be the same
    // array as out.
    q = maths::Real3(s.x, s.y, s.z).SwingTwistToQuaternion();
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
    return coneMoved || rangeMoved;
}

} // namespace velk::skeleton
