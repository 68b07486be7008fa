/*
 * Moves a key's inputs into its control point and publishes the point's state back.
 * UpdateInternals applies the held inputs and then sets the value, and Process publishes from the
 * updated point, so it belongs after UpdateInternals.
 */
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
    AddShapedKeyAttributes(*this, -1.0, maths::Real3(0.0, 0.0, 0.0));
    // Binding follows the call that adds the key attributes, because m_Held works on those
    // attributes from here on.
    m_Held.Bind(*this);
}

SGTCBControlPoint::~SGTCBControlPoint() = default;

std::optional<SGDocumentValue> SGTCBControlPoint::DocumentValue(const SGBaseAttribute& attribute) const
{
    return m_Held.DocumentTangent(attribute, *m_ControlPoint);
}

bool SGTCBControlPoint::UpdateInternals()
{
    m_KeyManipulationMode = ApplyHeldShapedKeyInputs(m_Held, *m_ControlPoint);
    // Only the translation of the parent matrix is used; its rotation and scale do not affect the
    // key.
    m_ControlPoint->SetValue(ValueOf(m_Held.Parent().ParentTransform()).GetTranslation());
    return true;
}

bool SGTCBControlPoint::Process()
{
    m_Held.Publish(*m_ControlPoint);
    return true;
}

} // namespace velk::scenegraph
