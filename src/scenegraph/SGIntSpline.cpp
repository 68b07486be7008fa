/*
 * Evaluates an owned integer spline at the node's frame and publishes the result with the key
 * count. Connected keys join the spline first, UpdateInternals then refreshes it, and Process only
 * reads.
 */
#include "scenegraph/SGIntSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGIntControlPoint.h"

namespace velk::scenegraph {

SGIntSpline::SGIntSpline(spline::IntSpline* spline)
    : SGSplineOwner(spline, scene::NodeTypes::IntAnimCurve, true)
{
    AddAttribute<std::string>("ControlPoints", AttributeKind::ArrayInput, std::string());
    AddAttribute<int>("CurrentInt", AttributeKind::Output, 0);
    AddAttribute<int>("NbKeys", AttributeKind::Output, 0);
    BindControlPoints();
    m_CurrentIntOut = Typed<int>("CurrentInt");
    m_NbKeysOut = Typed<int>("NbKeys");
}

void SGIntSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    AddConnectedKey<SGIntControlPoint>(attribute, *m_Spline);
}

bool SGIntSpline::UpdateInternals()
{
    SGSpline::UpdateInternals();
    // Counted here and kept in a member, so Process publishes the number seen at this update, 0
    // for a spline without keys.
    m_NbKeys = static_cast<int>(m_Spline->GetControlPoints().size());
    PullControlPoints();
    return true;
}

bool SGIntSpline::Process()
{
    m_CurrentIntOut->SetValue(m_Spline->Evaluate(GetFrame()));
    m_NbKeysOut->SetValue(m_NbKeys);
    return true;
}

} // namespace velk::scenegraph
