#pragma once

#include <cstdint>

namespace velk::spline {

// Key tangent modes as keys store them (the scene's KeyTangentMode values).
constexpr std::int32_t kTangentLinear = 0;
constexpr std::int32_t kTangentFlat = 1;
constexpr std::int32_t kTangentSpline = 2;
constexpr std::int32_t kTangentStep = 3;
constexpr std::int32_t kTangentTCB = 4;

// Cubic Hermite basis on the normalised parameter u in [0, 1].
struct HermiteBasis {
    double h00;
    double h01;
    double h10;
    double h11;
};

inline HermiteBasis MakeHermiteBasis(double u)
{
    const double u2 = u * u;
    const double u3 = u2 * u;
    return { 2.0 * u3 - 3.0 * u2 + 1.0, 3.0 * u2 - 2.0 * u3, u3 - 2.0 * u2 + u, u3 - u2 };
}

// Tangents are per normalised interval, so the spline and TCB rules scale each side by the
// share of time it spans around the key.
struct TangentWeights {
    double in;
    double out;
};

TangentWeights MakeTangentWeights(double previousTime, double keyTime, double nextTime);

struct TangentShape {
    double tension;
    double continuity;
    double bias;
};

// One component of an interior key's tangents by its mode. Returns false, leaving `in` and
// `out` alone, for the modes that keep the tangents as they are (step and unknown values).
bool InteriorTangents(std::int32_t mode, double previous, double key, double next, const TangentWeights& weights,
    const TangentShape& shape, double& in, double& out);

// One component of the single tangent an end key has: the out-tangent of the first key with
// `delta` = next - key, or the in-tangent of the last key with `delta` = key - previous.
// Returns false, leaving `tangent` alone, for step and unknown modes.
bool EndTangent(std::int32_t mode, double delta, double& tangent);

} // namespace velk::spline
