#include "scenegraph/SGQuatSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGQuatControlPoint.h"

namespace velk::scenegraph {

SGQuatSpline::SGQuatSpline(spline::QuatSpline* spline)
    : SGSpline(scene::NodeTypes::RAnimCurve, spline->GetName(), true)
    , m_Spline(spline)
{
    AddAttribute<std::string>("ControlPoints", AttributeKind::ArrayInput, std::string());
    AddAttribute<maths::Quaternion>("ParentR", AttributeKind::Input, maths::Quaternion::Identity);
    AddAttribute<maths::Quaternion>("CurrentR", AttributeKind::Output, maths::Quaternion::Identity);
    AddAttribute<int>("NbKeys", AttributeKind::Output, 0);
    BindControlPoints();
    m_ParentRIn = Typed<maths::Quaternion>("ParentR");
    m_CurrentROut = Typed<maths::Quaternion>("CurrentR");
    m_NbKeysOut = Typed<int>("NbKeys");
}

SGQuatSpline::~SGQuatSpline() = default;

void SGQuatSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    auto* key = dynamic_cast<SGQuatControlPoint*>(ConnectedKey(attribute));
    if (key != nullptr) {
        AddKeyOnce(*m_Spline, key->GetControlPoint());
    }
}

void SGQuatSpline::OnInputDisconnected(SGBaseAttribute* attribute)
{
    ForgetKey(attribute);
}

bool SGQuatSpline::UpdateInternals()
{
    SGSpline::UpdateInternals();
    m_NbKeys = static_cast<int>(m_Spline->GetControlPoints().size());
    m_ParentR = m_ParentRIn->GetValue();
    PullControlPoints();
    return true;
}

bool SGQuatSpline::Process()
{
    const maths::Quaternion value = m_Spline->Evaluate(GetFrame());
    switch (GetBlendingType()) {
    case motionedit::AnimLayer::Ignore:
        m_CurrentROut->SetValue(m_ParentR);
        break;
    case motionedit::AnimLayer::Override:
        m_CurrentROut->SetValue(maths::Quaternion::Slerp(maths::Quaternion::Identity, value, GetWeight()));
        break;
    case motionedit::AnimLayer::Additive:
        m_CurrentROut->SetValue(maths::Quaternion::Slerp(maths::Quaternion::Identity, value, GetWeight()) * m_ParentR);
        break;
    default:
        ReportBlendingType("VELKSceneGraph/SGQuatSpline", 145);
        m_CurrentROut->SetValue(m_ParentR);
        break;
    }
    m_NbKeysOut->SetValue(m_NbKeys);
    return true;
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
