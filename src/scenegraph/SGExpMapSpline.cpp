/*
 * Evaluates a rotation curve for the current frame with blending, and can also sample the bare
 * spline over a range of frames.
 */
#include "scenegraph/SGExpMapSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGExpMapControlPoint.h"

namespace velk::scenegraph {

SGExpMapSpline::SGExpMapSpline(spline::ExpMapSpline* spline)
    : SGSplineOwner(spline, scene::NodeTypes::ExpMapAnimCurve, "ParentR", "CurrentR", maths::QuatExpMap())
{
}

void SGExpMapSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    AddConnectedKey<SGExpMapControlPoint>(attribute, *m_Spline);
}

bool SGExpMapSpline::UpdateInternals()
{
    return UpdateBlended(*m_Spline);
}

bool SGExpMapSpline::Process()
{
    return WriteBlended(m_Spline->Evaluate(GetFrame()), "VELKSceneGraph/SGExpMapSpline", 143);
}

std::vector<maths::Real3> SGExpMapSpline::SampleValues(int first, int last) const
{
    // Reads the spline directly: ParentR and the blend play no part, so a sample can differ from
    // CurrentR at the same frame.
    return SampleFrames(first, last, [this](double frame) { return m_Spline->Evaluate(frame).GetExpMap(); });
}

} // namespace velk::scenegraph
