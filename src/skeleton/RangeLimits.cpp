/*
 * Clamps a local copy of the angle and writes it out only when the clamp moved it.
 */
#include "skeleton/RangeLimits.h"

#include "skeleton/LimitsMaths.h"

namespace velk::skeleton {

bool RangeLimits::Enforce(const double* in, double* out) const
{
    double angle = in[0];
    if (!ClampToNearestBound(angle, m_Minimum, m_Maximum))
        return false;
    out[0] = angle;
    return true;
}

} // namespace velk::skeleton
