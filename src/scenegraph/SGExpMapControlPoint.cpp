#include "scenegraph/SGExpMapControlPoint.h"

#include "maths/QuatExpMap.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGExpMapControlPoint::SGExpMapControlPoint(spline::ExpMapControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::ExpMapKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddShapedKeyInputs(*this, 0.0);
    AddAttribute<maths::QuatExpMap>("InTangent", AttributeKind::Output, maths::QuatExpMap());
    AddAttribute<maths::QuatExpMap>("OutTangent", AttributeKind::Output, maths::QuatExpMap());
}

SGExpMapControlPoint::~SGExpMapControlPoint() = default;

bool SGExpMapControlPoint::UpdateInternals()
{
    const ShapedKeySettings settings = ReadShapedKeySettings(*this);
    m_KeyManipulationMode = settings.manipulation;
    ApplyShapedKeySettings(*m_ControlPoint, settings);
    m_ControlPoint->SetValue(ReadInput<maths::QuatExpMap>(*this, "ParentRotation"));
    return true;
}

bool SGExpMapControlPoint::Process()
{
    WriteOutput(*this, "InTangent", m_ControlPoint->GetInTangent());
    WriteOutput(*this, "OutTangent", m_ControlPoint->GetOutTangent());
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
