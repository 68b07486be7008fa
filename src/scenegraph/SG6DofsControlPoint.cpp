#include "scenegraph/SG6DofsControlPoint.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SG6DofsControlPoint::SG6DofsControlPoint(spline::QuatControlPoint* rotation, spline::TCBControlPoint* translation)
    : SGBaseNode(scene::NodeTypes::WayPoint, rotation->GetName(), true)
    , m_Translation(translation)
    , m_Rotation(rotation)
{
    AddShapedKeyInputs(*this, 0.0);
    AddAttribute<maths::Quaternion>("InTangent", AttributeKind::Output, maths::Quaternion::Identity);
    AddAttribute<maths::Quaternion>("OutTangent", AttributeKind::Output, maths::Quaternion::Identity);
}

SG6DofsControlPoint::~SG6DofsControlPoint() = default;

bool SG6DofsControlPoint::UpdateInternals()
{
    const ShapedKeySettings settings = ReadShapedKeySettings(*this);
    m_KeyManipulationMode = settings.manipulation;
    ApplyShapedKeySettings(*m_Rotation, settings);
    ApplyShapedKeySettings(*m_Translation, settings);
    const maths::Matrix4x4 parent = ReadInput<maths::Matrix4x4>(*this, "ParentTransform");
    m_Rotation->SetValue(parent.GetRotationMatrix().ToQuaternion());
    m_Translation->SetValue(parent.GetTranslation());
    return true;
}

bool SG6DofsControlPoint::Process()
{
    WriteOutput(*this, "InTangent", m_Rotation->GetInTangent());
    WriteOutput(*this, "OutTangent", m_Rotation->GetOutTangent());
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
