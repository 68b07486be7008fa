#pragma once

#include "skeleton/JointLimits.h"

#include "maths/MathsConstants.h"

namespace velk::skeleton {

// An angle range [minimum, maximum]; an angle outside goes to the nearer bound.
class RangeLimits : public JointLimits {
public:
    // A new range allows every angle of one turn.
    RangeLimits() = default;
    RangeLimits(double minimum, double maximum)
        : m_Minimum(minimum)
        , m_Maximum(maximum)
    {
    }

    // in and out: one double; out is left untouched when the angle lies inside.
    bool Enforce(const double* in, double* out) const override;

    double GetMinimum() const { return m_Minimum; }
    double GetMaximum() const { return m_Maximum; }
    void SetRange(double minimum, double maximum)
    {
        m_Minimum = minimum;
        m_Maximum = maximum;
    }

private:
    double m_Minimum = -maths::Pi;
    double m_Maximum = maths::Pi;
};

} // namespace velk::skeleton
