#include "scenegraph/SG6DofsSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SG6DofsControlPoint.h"
#include "scenegraph/SGTCBControlPoint.h"

namespace velk::scenegraph {

SG6DofsSpline::SG6DofsSpline(spline::TCBSpline* translations, spline::QuatSpline* rotations)
    : SGSpline(scene::NodeTypes::Trajectory, translations->GetName(), true)
    , m_Translations(translations)
    , m_Rotations(rotations)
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

SG6DofsSpline::~SG6DofsSpline() = default;

void SG6DofsSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    SGBaseNode* node = ConnectedKey(attribute);
    if (auto* wayPoint = dynamic_cast<SG6DofsControlPoint*>(node)) {
        AddKeyOnce(*m_Translations, wayPoint->GetTranslationControlPoint());
        AddKeyOnce(*m_Rotations, wayPoint->GetRotationControlPoint());
        return;
    }
    // A translation key (the trajectory command keys new trajectories with them) shapes the path only; it has
    // no rotation to give. Any other node is left out.
    if (auto* key = dynamic_cast<SGTCBControlPoint*>(node)) {
        AddKeyOnce(*m_Translations, key->GetControlPoint());
    }
}

void SG6DofsSpline::OnInputDisconnected(SGBaseAttribute* attribute)
{
    ForgetKey(attribute);
}

bool SG6DofsSpline::UpdateInternals()
{
    SGSpline::UpdateInternals();
    m_NbKeys = static_cast<int>(m_Translations->GetControlPoints().size());
    m_ParentT = m_ParentTIn->GetValue();
    PullControlPoints();
    return true;
}

bool SG6DofsSpline::Process()
{
    const maths::Real3 value = m_Translations->Evaluate(GetFrame());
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
        ReportBlendingType("VELKSceneGraph/SG6DofsSpline", 144);
        m_CurrentTOut->SetValue(m_ParentT);
        break;
    }
    m_NbKeysOut->SetValue(m_NbKeys);
    return true;
}

std::string SG6DofsSpline::GetName()
{
    return m_Translations->GetName();
}

std::vector<maths::Real3> SG6DofsSpline::SampleRotations(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Rotations->Evaluate(frame).Log(); });
}

std::vector<maths::Real3> SG6DofsSpline::SampleTranslations(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Translations->Evaluate(frame); });
}

} // namespace velk::scenegraph
