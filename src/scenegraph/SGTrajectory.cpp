/*
 * Extends the six-DOF curve with a colour: each override runs the base step first, then reads the
 * colour or copies the parent transform.
 */
#include "scenegraph/SGTrajectory.h"

namespace velk::scenegraph {

SGTrajectory::SGTrajectory(spline::TCBSpline* translations, spline::QuatSpline* rotations)
    : SG6DofsSpline(translations, rotations)
{
    AddAttribute<scene::Color>("Color", AttributeKind::Input, scene::Color(0.0, 1.0, 1.0, 1.0));
}

bool SGTrajectory::UpdateInternals()
{
    SG6DofsSpline::UpdateInternals();
    // Until this runs, m_Color holds its initializer from the header, which differs from the
    // attribute's starting value.
    m_Color = Typed<scene::Color>("Color")->GetValue();
    return true;
}

bool SGTrajectory::Process()
{
    SG6DofsSpline::Process();
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
