#include "scenegraph/SGIntControlPoint.h"

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGIntControlPoint::SGIntControlPoint(spline::IntControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::IntKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddAttribute<int>("Value", AttributeKind::Input, 0);
    AddAttribute<double>("KnotValue", AttributeKind::Input, 0.0);
    AddAttribute<scene::KeyManipulationMode>(
        "KeyManipulationMode", AttributeKind::Input, UpdatePolicy::Passive, scene::KeyManipulationMode::None);
    AddAttribute<int>("ValueOut", AttributeKind::Output, 0);
}

SGIntControlPoint::~SGIntControlPoint() = default;

bool SGIntControlPoint::UpdateInternals()
{
    m_ControlPoint->SetValue(ReadInput<int>(*this, "Value"));
    m_ControlPoint->SetTime(ReadInput<double>(*this, "KnotValue"));
    return true;
}

bool SGIntControlPoint::Process()
{
    CopyParentTransform();
    WriteOutput(*this, "ValueOut", static_cast<int>(m_ControlPoint->GetValue()));
    return true;
}

} // namespace velk::scenegraph
