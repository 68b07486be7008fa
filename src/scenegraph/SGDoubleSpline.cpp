/*
 * Evaluates a scalar curve: connected inputs are offered as keys, UpdateInternals prepares the
 * spline and the blend, and Process samples the spline at the current frame and hands the result
 * to the blend for output.
 */
#include "scenegraph/SGDoubleSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGDoubleControlPoint.h"

namespace velk::scenegraph {

SGDoubleSpline::SGDoubleSpline(spline::DoubleSpline* spline)
    : SGSplineOwner(spline, scene::NodeTypes::DoubleAnimCurve, "ParentValue", "CurrentValue", 0.0)
{
}

void SGDoubleSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    AddConnectedKey<SGDoubleControlPoint>(attribute, *m_Spline);
}

bool SGDoubleSpline::UpdateInternals()
{
    return UpdateBlended(*m_Spline);
}

bool SGDoubleSpline::Process()
{
    return WriteBlended(m_Spline->Evaluate(GetFrame()), "VELKSceneGraph/SGDoubleSpline", 137);
}

} // namespace velk::scenegraph
