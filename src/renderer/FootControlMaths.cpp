/*
 * Sizes and places the two control shapes of a smart foot and tells which pivot a point lies on.
 * The caller gets a scale from the ankle and ball, passes it to the placement, and keeps the
 * results; no state is held here.
 */
#include "renderer/FootControlMaths.h"

#include "maths/MathsConstants.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"

namespace velk::renderer {

namespace {

maths::Matrix4x4 Translation(double x, double y, double z)
{
    maths::Matrix4x4 m;
    m.SetTranslation(maths::Real3(x, y, z));
    return m;
}

} // namespace

double FootControlScale(const maths::Real3& ankle, const maths::Real3& ball, double footprintScale)
{
    return (ankle - ball).Length() * 5.0 * footprintScale;
}

void PlaceFootControls(double controlScale, const maths::Matrix4x4& heelPivot, const maths::Matrix4x4& toePivot,
    maths::Matrix4x4& heelControl, maths::Matrix4x4& toeControl)
{
    const maths::Quaternion halfTurn = maths::QuatExpMap(maths::Real3(0.0, maths::Pi, 0.0)).GetQuaternion();
    const maths::Matrix4x4 r(maths::Real3(0.0, 0.0, 0.0), halfTurn, maths::Real3(1.0, 1.0, 1.0));
    const maths::Matrix4x4 s(maths::Real3(0.0, 0.0, 0.0), maths::Quaternion::Identity,
        maths::Real3(controlScale, controlScale, controlScale));
    // Row vectors meet the factors from left to right, so the offset is applied before the scale
    // and grows with it: at scale 0.5 the 0.2 becomes 0.1 in the pivot's frame.
    heelControl = r * Translation(0.0, 0.0005, 0.2) * s * heelPivot;
    toeControl = r * Translation(0.0, 0.001, -0.1) * s * toePivot;
}

int FootPivotPart(const maths::Real3& point, const maths::Matrix4x4& heelPivot, const maths::Matrix4x4& ballPivot)
{
    // The heel is tested first, so 1 wins where heel and ball coincide.
    if (point == heelPivot.GetTranslation())
        return 1;
    if (point == ballPivot.GetTranslation())
        return 2;
    return 3;
}

} // namespace velk::renderer
