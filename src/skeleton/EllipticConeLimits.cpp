/*
 * Tests a swing against an ellipse and projects it onto the edge when it is not strictly inside;
 * out is written only then. With semi-axes 1 and 0.5, the swing (0, 1) gives 4 and moves to (0,
 * 0.5).
 */
#include "skeleton/EllipticConeLimits.h"

#include "skeleton/LimitsMaths.h"

namespace velk::skeleton {

bool EllipticConeLimits::Enforce(const double* in, double* out) const
{
    const double x = in[0];
    const double y = in[1];
    const double ry = y / m_SemiAxisY;
    const double rx = x / m_SemiAxisX;
    if (ry * ry + rx * rx < 1.0)
        return false;
    ClosestEllipsePoint(m_SemiAxisX, m_SemiAxisY, x, y, out[0], out[1]);
    return true;
}

} // namespace velk::skeleton
