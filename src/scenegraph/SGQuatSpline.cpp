#include "scenegraph/SGQuatSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGQuatControlPoint.h"

namespace velk::scenegraph {

SGQuatSpline::SGQuatSpline(spline::QuatSpline* spline)
    : SGBlendedSpline(
        scene::NodeTypes::RAnimCurve, spline->GetName(), "ParentR", "CurrentR", maths::Quaternion::Identity)
    , m_Spline(spline)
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

std::string SGQuatSpline::GetName()
{
    return m_Spline->GetName();
}

std::vector<maths::Real3> SGQuatSpline::SampleValues(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Spline->Evaluate(frame).Log(); });
}

} // namespace velk::scenegraph
