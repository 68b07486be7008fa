#include "scenegraph/SGQuatControlPoint.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGQuatControlPoint::SGQuatControlPoint(spline::QuatControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::QuatKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddShapedKeyInputs(*this, 0.0);
    AddAttribute<maths::Quaternion>("InTangent", AttributeKind::Output, maths::Quaternion::Identity);
    AddAttribute<maths::Quaternion>("OutTangent", AttributeKind::Output, maths::Quaternion::Identity);
}

SGQuatControlPoint::~SGQuatControlPoint() = default;

bool SGQuatControlPoint::UpdateInternals()
{
    const ShapedKeySettings settings = ReadShapedKeySettings(*this);
    m_KeyManipulationMode = settings.manipulation;
    ApplyShapedKeySettings(*m_ControlPoint, settings);
    m_ControlPoint->SetValue(ReadInput<maths::Matrix4x4>(*this, "ParentTransform").GetRotationMatrix().ToQuaternion());
    return true;
}

bool SGQuatControlPoint::Process()
{
    WriteOutput(*this, "InTangent", m_ControlPoint->GetInTangent());
    WriteOutput(*this, "OutTangent", m_ControlPoint->GetOutTangent());
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
