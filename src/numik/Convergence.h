#pragma once

#include <limits>

namespace velk::numik {

// How far one effector is from its target, and how large a step it may ask for.
class Convergence {
public:
    Convergence(double maxStep, double tolerance, double ratio)
        : m_Tolerance(tolerance)
        , m_Ratio(ratio)
        , m_MaxStep(maxStep)
    {
    }
    virtual ~Convergence() = default;

    double m_CurrentError = std::numeric_limits<double>::max();
    double m_Tolerance;
    double m_Ratio;
    double m_MaxStep;
};

} // namespace velk::numik
