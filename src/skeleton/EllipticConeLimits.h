#pragma once

#include "skeleton/JointLimits.h"

namespace velk::skeleton {

// An elliptic cone on a swing (x, y): the swing must lie inside x²/A² + y²/B² < 1.
class EllipticConeLimits : public JointLimits {
public:
    EllipticConeLimits() = default;
    EllipticConeLimits(double semiAxisX, double semiAxisY)
        : m_SemiAxisX(semiAxisX)
        , m_SemiAxisY(semiAxisY)
    {
    }

    // in and out: two doubles. A swing on or outside the ellipse moves to its closest point of it.
    bool Enforce(const double* in, double* out) const override;

    double GetSemiAxisX() const { return m_SemiAxisX; }
    double GetSemiAxisY() const { return m_SemiAxisY; }
    void SetSemiAxes(double semiAxisX, double semiAxisY)
    {
        m_SemiAxisX = semiAxisX;
        m_SemiAxisY = semiAxisY;
    }

private:
    double m_SemiAxisX = 0.0;
    double m_SemiAxisY = 0.0;
};

} // namespace velk::skeleton
