/*
 * Links an exponential-map key node to its control point through one held set of attributes. The
 * constructor adds the attributes before binding to them, UpdateInternals feeds the control point,
 * and Process publishes its results.
 */
#include "scenegraph/SGExpMapControlPoint.h"

#include "maths/QuatExpMap.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGExpMapControlPoint::SGExpMapControlPoint(spline::ExpMapControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::ExpMapKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddShapedKeyAttributes(*this, 0.0, maths::QuatExpMap());
    m_Held.Bind(*this);
}

SGExpMapControlPoint::~SGExpMapControlPoint() = default;

std::optional<SGDocumentValue> SGExpMapControlPoint::DocumentValue(const SGBaseAttribute& attribute) const
{
    return m_Held.DocumentTangent(attribute, *m_ControlPoint);
}

bool SGExpMapControlPoint::UpdateInternals()
{
    m_KeyManipulationMode = ApplyHeldShapedKeyInputs(m_Held, *m_ControlPoint);
    // The value is set separately from the shaped inputs because it comes from the parent
    // rotation.
    m_ControlPoint->SetValue(ValueOf(m_Held.Parent().ParentRotation()));
    return true;
}

bool SGExpMapControlPoint::Process()
{
    m_Held.Publish(*m_ControlPoint);
    return true;
}

} // namespace velk::scenegraph
