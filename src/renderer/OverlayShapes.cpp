/*
 * Works out where overlay shapes go, using vector arithmetic alone and no stored state. Both
 * functions test for vectors without a direction before dividing or rotating.
 */
#include "renderer/OverlayShapes.h"

#include "maths/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace velk::renderer {

maths::Matrix4x4 FacingTransform(const maths::Real3& normal, const maths::Real3& position)
{
    const maths::Real3 up(0.0, 1.0, 0.0);
    maths::Real3 n = normal;
    maths::Matrix4x4 m;
    if (n.Normalize()) {
        // Rounding can push the dot product just past 1, where acos would return NaN.
        const double cosine = std::max(-1.0, std::min(1.0, up.Dot(n)));
        maths::Real3 axis = up.Cross(n);
        // Facing straight down: any axis across +Y turns it over.
        if (axis.Length() < 1e-9)
            axis = maths::Real3(1.0, 0.0, 0.0);
        // A normal along +Y needs no turn, so the substitute axis chosen above goes unused.
        if (cosine < 1.0)
            m = maths::Quaternion(axis, std::acos(cosine)).ToMatrix4x4();
    }
    m.SetTranslation(position);
    return m;
}

std::vector<std::pair<maths::Real3, maths::Real3>> EffectorDashes(const maths::Real3& from, const maths::Real3& to)
{
    std::vector<std::pair<maths::Real3, maths::Real3>> dashes;
    const maths::Real3 span = to - from;
    const double length = span.Length();
    // The negated test also catches a NaN length.
    if (!(length > 0.0) || !std::isfinite(length))
        return dashes;
    const maths::Real3 direction = span / length;
    // Ten dashes and nine gaps of equal length.
    const double step = length / (2.0 * kEffectorDashCount - 1.0);
    dashes.reserve(kEffectorDashCount);
    // Dashes start at even steps: a length of 19 gives step 1 and dashes 0 to 1, 2 to 3, up to 18
    // to 19.
    for (int k = 0; k < kEffectorDashCount; ++k)
        dashes.emplace_back(from + direction * (2.0 * k * step), from + direction * ((2.0 * k + 1.0) * step));
    return dashes;
}

} // namespace velk::renderer
