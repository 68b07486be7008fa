#pragma once

namespace velk::skeleton {

// A region of allowed values for a few joint parameters.
class JointLimits {
public:
    // True when `in` lay outside the limits and the corrected value was written to `out`
    // (`in` and `out` may be the same array).
    virtual bool Enforce(const double* in, double* out) const = 0;
    virtual ~JointLimits() = default;
};

} // namespace velk::skeleton
