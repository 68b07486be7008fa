/*
 * Evaluates a quaternion spline at the current frame and hands the rotation to the shared blending
 * code, with keys joining as their inputs are connected.
 */
#include "scenegraph/SGQuatSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGQuatControlPoint.h"

namespace velk::scenegraph {

SGQuatSpline::SGQuatSpline(spline::QuatSpline* spline)
    : SGSplineOwner(spline, scene::NodeTypes::RAnimCurve, "ParentR", "CurrentR", maths::Quaternion::Identity)
{
}

void SGQuatSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    AddConnectedKey<SGQuatControlPoint>(attribute, *m_Spline);
}

bool SGQuatSpline::UpdateInternals()
{
    return UpdateBlended(*m_Spline);
}

bool SGQuatSpline::Process()
{
    return WriteBlended(m_Spline->Evaluate(GetFrame()), "VELKSceneGraph/SGQuatSpline", 145);
}

// Samples skip blending, so weight and ParentR play no part. Frames 3 to 5 give three vectors.
std::vector<maths::Real3> SGQuatSpline::SampleValues(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Spline->Evaluate(frame).Log(); });
}

} // namespace velk::scenegraph
