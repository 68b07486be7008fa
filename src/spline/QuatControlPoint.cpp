/*
 * Derives the rotation tangents of a quaternion key from its two neighbours. The curve's key list
 * calls ComputeTangents in time order; each axis takes its component from the rotation vectors of
 * its own mode, and the mixed vectors become quaternions at the end.
 */
#include "spline/QuatControlPoint.h"

#include "scene/NodeType.h"
#include "spline/ShapedKeyImpl.h"

namespace velk::spline {

template class CurveKey<QuatSpline>;
template class ShapedKey<QuatControlPoint, QuatSpline, maths::Quaternion, 3>;

namespace {

// Kept as vectors, since axes are picked one by one and a quaternion's components could not be
// mixed that way.
struct RotationTangents {
    maths::Real3 in;
    maths::Real3 out;
};

// The in and out rotation vectors one tangent mode gives an interior key K between P and N.
RotationTangents TangentsForMode(std::int32_t mode, const maths::Quaternion& p, const maths::Quaternion& k,
    const maths::Quaternion& n, const TangentWeights& weights, const TangentShape& shape)
{
    switch (mode) {
    case kTangentLinear: {
        // A difference of logarithms, not the logarithm of the relative rotation; the time weights
        // play no part.
        const maths::Real3 logK = k.Log();
        return { logK - p.Log(), n.Log() - logK };
    }
    case kTangentSpline: {
        const maths::Real3 half = ((k * p.Inverse()) * (n * k.Inverse())).Log() / 2.0;
        return { half * weights.in, half * weights.out };
    }
    case kTangentTCB: {
        const maths::Real3 a = (k * p.Inverse()).Log();
        const maths::Real3 b = (n * k.Inverse()).Log();
        // Tension 1 makes g 0 and both tangents vanish. With tension, continuity and bias all 0, g
        // is 0.5 and both steps enter at full strength, the same rule as the Spline mode.
        const double g = (1.0 - shape.tension) * 0.5;
        const double bias = shape.bias;
        const double c = shape.continuity;
        const maths::Real3 in
            = ((a * ((bias + 1.0) * (1.0 - c))).ToQuaternion() * (b * ((1.0 - bias) * (c + 1.0))).ToQuaternion()).Log();
        const maths::Real3 out
            = ((a * ((bias + 1.0) * (c + 1.0))).ToQuaternion() * (b * ((1.0 - bias) * (1.0 - c))).ToQuaternion()).Log();
        return { in * g * weights.in, out * g * weights.out };
    }
    default:
        // Flat and step give zero rotation vectors, and so does a mode without a rule.
        return { maths::Real3(0.0, 0.0, 0.0), maths::Real3(0.0, 0.0, 0.0) };
    }
}

} // namespace

QuatControlPoint::QuatControlPoint()
    : QuatControlPoint("QuatControlPoint")
{
}

QuatControlPoint::QuatControlPoint(const std::string& name)
    : AxisShapedKey(name, scene::NodeTypes::QuatKey, maths::Quaternion(0.0, 0.0, 0.0, 1.0))
{
}

QuatControlPoint::~QuatControlPoint()
{
    LeaveSpline(this);
}

void QuatControlPoint::ComputeTangents(const QuatControlPoint* previous, const QuatControlPoint* next)
{
    // An end key returns before any write, so it keeps the tangents it had, even those from a time
    // when it was interior.
    if (previous == nullptr || next == nullptr) {
        return;
    }
    const TangentWeights weights = MakeTangentWeights(previous->m_Time, m_Time, next->m_Time);
    const TangentShape shape { m_Tension, m_Continuity, m_Bias };
    maths::Real3 in(0.0, 0.0, 0.0);
    maths::Real3 out(0.0, 0.0, 0.0);
    for (unsigned axis = 0; axis < 3; ++axis) {
        // Axes sharing a mode share its (costly) rotation vectors.
        unsigned first = 0;
        // Stops at `axis` at the latest, where the mode equals itself, so the index stays in
        // range.
        while (m_TangentModes[first] != m_TangentModes[axis]) {
            ++first;
        }
        // For modes Spline, Linear, Spline, axis 0 also fills axis 2, axis 1 fills itself, and
        // axis 2 is skipped here.
        if (first < axis) {
            continue;
        }
        const RotationTangents t
            = TangentsForMode(m_TangentModes[axis], previous->m_Value, m_Value, next->m_Value, weights, shape);
        for (unsigned i = axis; i < 3; ++i) {
            if (m_TangentModes[i] == m_TangentModes[axis]) {
                in[i] = t.in[i];
                out[i] = t.out[i];
            }
        }
    }
    m_InTangent = in.ToQuaternion();
    m_OutTangent = out.ToQuaternion();
}

} // namespace velk::spline
