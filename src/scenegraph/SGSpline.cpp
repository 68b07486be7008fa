#include "scenegraph/SGSpline.h"

#include "common/PrintMessage.h"
#include "scenegraph/SceneGraph.h"

namespace velk::scenegraph {

namespace {
const char* const kControlPointsElement = "ControlPoints[";
} // namespace

SGSpline::SGSpline(int nodeType, const std::string& name, bool undoTracked)
    : SGBaseNode(nodeType, name, undoTracked)
{
    AddAttribute<double>("Frame", AttributeKind::Input, 0.0);
    AddAttribute<motionedit::AnimLayer::BlendingType>(
        "BlendingType", AttributeKind::Input, motionedit::AnimLayer::Additive);
    AddAttribute<double>("Weight", AttributeKind::Input, 1.0);
    AddAttribute<int>("Level", AttributeKind::Input, 0);
    AddAttribute<std::string>("AnimLayer", AttributeKind::Input, UpdatePolicy::Passive, std::string());
    m_FrameIn = Typed<double>("Frame");
    m_BlendingTypeIn = Typed<motionedit::AnimLayer::BlendingType>("BlendingType");
    m_WeightIn = Typed<double>("Weight");
}

bool SGSpline::UpdateInternals()
{
    m_Frame = m_FrameIn->GetValue();
    m_BlendingType = m_BlendingTypeIn->GetValue();
    m_Weight = m_WeightIn->GetValue();
    return true;
}

std::string SGSpline::ConnectedKeyUuid(SGBaseAttribute* attribute)
{
    if (attribute == nullptr || attribute->GetName().find(kControlPointsElement) == std::string::npos) {
        return std::string();
    }
    auto* element = dynamic_cast<SGAttribute<std::string>*>(attribute);
    return element != nullptr ? element->GetValue() : std::string();
}

SGBaseNode* SGSpline::ConnectedKey(SGBaseAttribute* attribute)
{
    const std::string uuid = ConnectedKeyUuid(attribute);
    return uuid.empty() ? nullptr : SceneGraph::GetInstance()->GetNode(uuid);
}

void SGSpline::OnInputDisconnected(SGBaseAttribute* attribute)
{
    if (attribute == nullptr || attribute->GetName().find(kControlPointsElement) == std::string::npos) {
        return;
    }
    if (auto* element = dynamic_cast<SGAttribute<std::string>*>(attribute)) {
        element->SetValue(std::string());
    }
}

void SGSpline::PullControlPoints()
{
    // This runs at every evaluation of the curve, which a frame change makes while every key stays clean.
    if (m_ControlPoints != nullptr) {
        PullDirtyElements(*m_ControlPoints);
    }
}

void SGSpline::ReportBlendingType(const char* source, int line)
{
    common::PrintMessage(3, "%s(%d): ", source, line);
    common::PrintMessage(3, "An anim curve should have a blending type.\n");
}

} // namespace velk::scenegraph
