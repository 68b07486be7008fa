#include "scenegraph/SGExpMapSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGExpMapControlPoint.h"

namespace velk::scenegraph {

SGExpMapSpline::SGExpMapSpline(spline::ExpMapSpline* spline)
    : SGSpline(scene::NodeTypes::ExpMapAnimCurve, spline->GetName(), true)
    , m_Spline(spline)
{
    AddAttribute<std::string>("ControlPoints", AttributeKind::ArrayInput, std::string());
    AddAttribute<maths::QuatExpMap>("ParentR", AttributeKind::Input, maths::QuatExpMap());
    AddAttribute<maths::QuatExpMap>("CurrentR", AttributeKind::Output, maths::QuatExpMap());
    AddAttribute<int>("NbKeys", AttributeKind::Output, 0);
    BindControlPoints();
    m_ParentRIn = Typed<maths::QuatExpMap>("ParentR");
    m_CurrentROut = Typed<maths::QuatExpMap>("CurrentR");
    m_NbKeysOut = Typed<int>("NbKeys");
}

SGExpMapSpline::~SGExpMapSpline() = default;

void SGExpMapSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    auto* key = dynamic_cast<SGExpMapControlPoint*>(ConnectedKey(attribute));
    if (key != nullptr) {
        AddKeyOnce(*m_Spline, key->GetControlPoint());
    }
}

void SGExpMapSpline::OnInputDisconnected(SGBaseAttribute* attribute)
{
    ForgetKey(attribute);
}

bool SGExpMapSpline::UpdateInternals()
{
    SGSpline::UpdateInternals();
    m_NbKeys = static_cast<int>(m_Spline->GetControlPoints().size());
    m_ParentR = m_ParentRIn->GetValue();
    PullControlPoints();
    return true;
}

bool SGExpMapSpline::Process()
{
    const maths::QuatExpMap value = m_Spline->Evaluate(GetFrame());
    const maths::QuatExpMap identity;
    switch (GetBlendingType()) {
    case motionedit::AnimLayer::Ignore:
        m_CurrentROut->SetValue(m_ParentR);
        break;
    case motionedit::AnimLayer::Override:
        m_CurrentROut->SetValue(maths::QuatExpMap::Interpolate(identity, value, GetWeight()));
        break;
    case motionedit::AnimLayer::Additive:
        m_CurrentROut->SetValue(maths::QuatExpMap::Interpolate(identity, value, GetWeight()) * m_ParentR);
        break;
    default:
        ReportBlendingType("VELKSceneGraph/SGExpMapSpline", 143);
        m_CurrentROut->SetValue(m_ParentR);
        break;
    }
    m_NbKeysOut->SetValue(m_NbKeys);
    return true;
}

std::string SGExpMapSpline::GetName()
{
    return m_Spline->GetName();
}

std::vector<maths::Real3> SGExpMapSpline::SampleValues(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Spline->Evaluate(frame).GetExpMap(); });
}

} // namespace velk::scenegraph
