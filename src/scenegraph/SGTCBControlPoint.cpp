#include "scenegraph/SGTCBControlPoint.h"

#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGTCBControlPoint::SGTCBControlPoint(spline::TCBControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::TKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    // Translation keys start with a continuity of -1, unlike rotation keys.
    AddShapedKeyInputs(*this, -1.0);
    AddAttribute<maths::Real3>("InTangent", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
    AddAttribute<maths::Real3>("OutTangent", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
}

SGTCBControlPoint::~SGTCBControlPoint() = default;

bool SGTCBControlPoint::UpdateInternals()
{
    const ShapedKeySettings settings = ReadShapedKeySettings(*this);
    m_KeyManipulationMode = settings.manipulation;
    ApplyShapedKeySettings(*m_ControlPoint, settings);
    m_ControlPoint->SetValue(ReadInput<maths::Matrix4x4>(*this, "ParentTransform").GetTranslation());
    return true;
}

bool SGTCBControlPoint::Process()
{
    WriteOutput(*this, "InTangent", m_ControlPoint->GetInTangent());
    WriteOutput(*this, "OutTangent", m_ControlPoint->GetOutTangent());
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
