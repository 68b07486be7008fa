#include "scenegraph/SGDoubleSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGDoubleControlPoint.h"

namespace velk::scenegraph {

SGDoubleSpline::SGDoubleSpline(spline::DoubleSpline* spline)
    : SGSpline(scene::NodeTypes::DoubleAnimCurve, spline->GetName(), true)
    , m_Spline(spline)
{
    AddAttribute<std::string>("ControlPoints", AttributeKind::ArrayInput, std::string());
    AddAttribute<double>("ParentValue", AttributeKind::Input, 0.0);
    AddAttribute<double>("CurrentValue", AttributeKind::Output, 0.0);
    AddAttribute<int>("NbKeys", AttributeKind::Output, 0);
    BindControlPoints();
    m_ParentValueIn = Typed<double>("ParentValue");
    m_CurrentValueOut = Typed<double>("CurrentValue");
    m_NbKeysOut = Typed<int>("NbKeys");
}

SGDoubleSpline::~SGDoubleSpline() = default;

void SGDoubleSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    auto* key = dynamic_cast<SGDoubleControlPoint*>(ConnectedKey(attribute));
    if (key != nullptr) {
        AddKeyOnce(*m_Spline, key->GetControlPoint());
    }
}

void SGDoubleSpline::OnInputDisconnected(SGBaseAttribute* attribute)
{
    ForgetKey(attribute);
}

bool SGDoubleSpline::UpdateInternals()
{
    SGSpline::UpdateInternals();
    m_NbKeys = static_cast<int>(m_Spline->GetControlPoints().size());
    m_ParentValue = m_ParentValueIn->GetValue();
    PullControlPoints();
    return true;
}

bool SGDoubleSpline::Process()
{
    const double value = m_Spline->Evaluate(GetFrame());
    switch (GetBlendingType()) {
    case motionedit::AnimLayer::Ignore:
        m_CurrentValueOut->SetValue(m_ParentValue);
        break;
    case motionedit::AnimLayer::Override:
        m_CurrentValueOut->SetValue(value * GetWeight());
        break;
    case motionedit::AnimLayer::Additive:
        m_CurrentValueOut->SetValue(value * GetWeight() + m_ParentValue);
        break;
    default:
        ReportBlendingType("VELKSceneGraph/SGDoubleSpline", 137);
        m_CurrentValueOut->SetValue(m_ParentValue);
        break;
    }
    m_NbKeysOut->SetValue(m_NbKeys);
    return true;
}

std::string SGDoubleSpline::GetName()
{
    return m_Spline->GetName();
}

} // namespace velk::scenegraph
