#include "scenegraph/SGTCBSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGTCBControlPoint.h"

namespace velk::scenegraph {

SGTCBSpline::SGTCBSpline(spline::TCBSpline* spline)
    : SGSpline(scene::NodeTypes::TAnimCurve, spline->GetName(), true)
    , m_Spline(spline)
{
    AddAttribute<std::string>("ControlPoints", AttributeKind::ArrayInput, std::string());
    AddAttribute<maths::Real3>("ParentT", AttributeKind::Input, maths::Real3(0.0, 0.0, 0.0));
    AddAttribute<maths::Real3>("CurrentT", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
    AddAttribute<int>("NbKeys", AttributeKind::Output, 0);
    BindControlPoints();
    m_ParentTIn = Typed<maths::Real3>("ParentT");
    m_CurrentTOut = Typed<maths::Real3>("CurrentT");
    m_NbKeysOut = Typed<int>("NbKeys");
}

SGTCBSpline::~SGTCBSpline() = default;

void SGTCBSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    // Only translation keys shape a translation curve; any other node is left out.
    auto* key = dynamic_cast<SGTCBControlPoint*>(ConnectedKey(attribute));
    if (key != nullptr) {
        AddKeyOnce(*m_Spline, key->GetControlPoint());
    }
}

void SGTCBSpline::OnInputDisconnected(SGBaseAttribute* attribute)
{
    ForgetKey(attribute);
}

bool SGTCBSpline::UpdateInternals()
{
    SGSpline::UpdateInternals();
    m_NbKeys = static_cast<int>(m_Spline->GetControlPoints().size());
    m_ParentT = m_ParentTIn->GetValue();
    PullControlPoints();
    return true;
}

bool SGTCBSpline::Process()
{
    const maths::Real3 value = m_Spline->Evaluate(GetFrame());
    switch (GetBlendingType()) {
    case motionedit::AnimLayer::Ignore:
        m_CurrentTOut->SetValue(m_ParentT);
        break;
    case motionedit::AnimLayer::Override:
        m_CurrentTOut->SetValue(value * GetWeight());
        break;
    case motionedit::AnimLayer::Additive:
        m_CurrentTOut->SetValue(m_ParentT + value * GetWeight());
        break;
    default:
        ReportBlendingType("VELKSceneGraph/SGTCBSpline", 141);
        m_CurrentTOut->SetValue(m_ParentT);
        break;
    }
    m_NbKeysOut->SetValue(m_NbKeys);
    return true;
}

std::string SGTCBSpline::GetName()
{
    return m_Spline->GetName();
}

std::vector<maths::Real3> SGTCBSpline::SampleValues(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Spline->Evaluate(frame); });
}

} // namespace velk::scenegraph
