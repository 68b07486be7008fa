/*
 * Evaluates a translation spline at the node's frame and blends the result. Connected keys are
 * added to the spline, UpdateInternals hands it to the blending base, and Process evaluates it and
 * lets the base write the blend.
 */
#include "scenegraph/SGTCBSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGTCBControlPoint.h"

namespace velk::scenegraph {

SGTCBSpline::SGTCBSpline(spline::TCBSpline* spline)
    : SGSplineOwner(spline, scene::NodeTypes::TAnimCurve, "ParentT", "CurrentT", maths::Real3(0.0, 0.0, 0.0))
{
}

void SGTCBSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    // Only translation keys shape a translation curve.
    AddConnectedKey<SGTCBControlPoint>(attribute, *m_Spline);
}

bool SGTCBSpline::UpdateInternals()
{
    return UpdateBlended(*m_Spline);
}

bool SGTCBSpline::Process()
{
    return WriteBlended(m_Spline->Evaluate(GetFrame()), "VELKSceneGraph/SGTCBSpline", 141);
}

// These are the spline's own values: the blend with ParentT that Process applies is left out.
std::vector<maths::Real3> SGTCBSpline::SampleValues(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Spline->Evaluate(frame); });
}

} // namespace velk::scenegraph
