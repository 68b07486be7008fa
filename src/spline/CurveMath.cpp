/*
 * Computes key tangents one component at a time, from neighbouring values and times. Callers get
 * the weights from MakeTangentWeights first and pass them to InteriorTangents; end keys use
 * EndTangent, which needs no weights.
 */
#include "spline/CurveMath.h"

namespace velk::spline {

TangentWeights MakeTangentWeights(double previousTime, double keyTime, double nextTime)
{
    const double dp = keyTime - previousTime;
    const double dn = nextTime - keyTime;
    const double span = dn + dp;
    // Three keys at one time have no interval to share: split evenly rather than publish NaN.
    if (span == 0.0) {
        return { 1.0, 1.0 };
    }
    // The weights add up to 2, and even spacing gives 1 and 1. Times 0, 1 and 4 give 0.5 and 1.5.
    return { (dp * 2.0) / span, (dn * 2.0) / span };
}

bool InteriorTangents(std::int32_t mode, double previous, double key, double next, const TangentWeights& weights,
    const TangentShape& shape, double& in, double& out)
{
    const double dp = key - previous;
    const double dn = next - key;
    switch (mode) {
    case kTangentLinear:
        in = dp;
        out = dn;
        return true;
    case kTangentFlat:
        in = 0.0;
        out = 0.0;
        return true;
    case kTangentSpline: {
        // Values 0, 1 and 4 at those same times give a half of 2 and tangents 1 and 3, which match
        // the straight line through the keys.
        const double half = (next - previous) * 0.5;
        in = half * weights.in;
        out = half * weights.out;
        return true;
    }
    case kTangentTCB: {
        const double p = dp * (1.0 + shape.bias);
        const double n = dn * (1.0 - shape.bias);
        // Tension 1 makes both tangents zero. With tension, continuity and bias all 0, the result
        // equals the spline mode.
        const double g = (1.0 - shape.tension) * 0.5;
        in = (p * (1.0 - shape.continuity) + n * (1.0 + shape.continuity)) * (weights.in * g);
        out = (p * (1.0 + shape.continuity) + n * (1.0 - shape.continuity)) * (weights.out * g);
        return true;
    }
    default:
        return false;
    }
}

bool EndTangent(std::int32_t mode, double delta, double& tangent)
{
    switch (mode) {
    case kTangentLinear:
    case kTangentSpline:
    // With a single neighbour, spline and TCB fall back to the linear difference.
    case kTangentTCB:
        tangent = delta;
        return true;
    case kTangentFlat:
        tangent = 0.0;
        return true;
    default:
        return false;
    }
}

} // namespace velk::spline
