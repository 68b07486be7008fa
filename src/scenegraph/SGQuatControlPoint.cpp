/*
 * Keeps a quaternion control point and its node's attributes in step. UpdateInternals pushes the
 * inputs into the control point, and Process publishes from it through the same m_Held.
 */
#include "scenegraph/SGQuatControlPoint.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

// The name is read from controlPoint before the body runs, so a null pointer cannot be passed.
SGQuatControlPoint::SGQuatControlPoint(spline::QuatControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::QuatKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddShapedKeyAttributes(*this, 0.0, maths::Quaternion::Identity);
    m_Held.Bind(*this);
}

SGQuatControlPoint::~SGQuatControlPoint() = default;

std::optional<SGDocumentValue> SGQuatControlPoint::DocumentValue(const SGBaseAttribute& attribute) const
{
    return m_Held.DocumentTangent(attribute, *m_ControlPoint);
}

bool SGQuatControlPoint::UpdateInternals()
{
    m_KeyManipulationMode = ApplyHeldShapedKeyInputs(m_Held, *m_ControlPoint);
    // Only the rotation matrix of ParentTransform becomes the key's value; its translation has no
    // effect.
    m_ControlPoint->SetValue(ValueOf(m_Held.Parent().ParentTransform()).GetRotationMatrix().ToQuaternion());
    return true;
}

bool SGQuatControlPoint::Process()
{
    m_Held.Publish(*m_ControlPoint);
    return true;
}

} // namespace velk::scenegraph
