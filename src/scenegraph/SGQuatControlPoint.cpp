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
    AddShapedKeyAttributes(*this, 0.0, maths::Quaternion::Identity);
}

SGQuatControlPoint::~SGQuatControlPoint() = default;

bool SGQuatControlPoint::UpdateInternals()
{
    m_KeyManipulationMode = ApplyShapedKeyInputs(*this, *m_ControlPoint);
    m_ControlPoint->SetValue(ReadInput<maths::Matrix4x4>(*this, "ParentTransform").GetRotationMatrix().ToQuaternion());
    return true;
}

bool SGQuatControlPoint::Process()
{
    PublishShapedKey(*this, *m_ControlPoint);
    return true;
}

} // namespace velk::scenegraph
