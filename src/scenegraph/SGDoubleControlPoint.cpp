#include "scenegraph/SGDoubleControlPoint.h"

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGDoubleControlPoint::SGDoubleControlPoint(spline::DoubleControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::DoubleKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddAttribute<double>("Value", AttributeKind::Input, 0.0);
    AddAttribute<double>("KnotValue", AttributeKind::Input, 0.0);
    AddAttribute<double>("Tension", AttributeKind::Input, 0.0);
    AddAttribute<double>("Continuity", AttributeKind::Input, -1.0);
    AddAttribute<double>("Bias", AttributeKind::Input, 0.0);
    AddAttribute<scene::KeyTangentMode>("TangentMode", AttributeKind::Input, scene::KeyTangentMode::Spline);
    AddAttribute<double>("InTangent", AttributeKind::Output, 0.0);
    AddAttribute<double>("OutTangent", AttributeKind::Output, 0.0);
    AddAttribute<double>("ValueOut", AttributeKind::Output, 0.0);
}

SGDoubleControlPoint::~SGDoubleControlPoint() = default;

bool SGDoubleControlPoint::UpdateInternals()
{
    m_ControlPoint->SetValue(ReadInput<double>(*this, "Value"));
    m_ControlPoint->SetTime(ReadInput<double>(*this, "KnotValue"));
    m_ControlPoint->SetTension(ReadInput<double>(*this, "Tension"));
    m_ControlPoint->SetContinuity(ReadInput<double>(*this, "Continuity"));
    m_ControlPoint->SetBias(ReadInput<double>(*this, "Bias"));
    m_ControlPoint->SetTangentMode(static_cast<std::int32_t>(ReadInput<scene::KeyTangentMode>(*this, "TangentMode")));
    return true;
}

bool SGDoubleControlPoint::Process()
{
    CopyParentTransform();
    WriteOutput(*this, "ValueOut", m_ControlPoint->GetValue());
    WriteOutput(*this, "InTangent", m_ControlPoint->GetInTangent());
    WriteOutput(*this, "OutTangent", m_ControlPoint->GetOutTangent());
    return true;
}

} // namespace velk::scenegraph
