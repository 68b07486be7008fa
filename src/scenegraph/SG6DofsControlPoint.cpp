/*
 * Drives the two control points of one key from the node's inputs. UpdateInternals applies the
 * shared time and shape inputs to both, then splits the parent transform into a rotation for one
 * and a translation for the other; Process publishes from the rotation control point afterwards.
 */
#include "scenegraph/SG6DofsControlPoint.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

// `rotation` is read for the node's name before m_Rotation takes it over, so it must not be null.
SG6DofsControlPoint::SG6DofsControlPoint(spline::QuatControlPoint* rotation, spline::TCBControlPoint* translation)
    : SGBaseNode(scene::NodeTypes::WayPoint, rotation->GetName(), true)
    , m_Translation(translation)
    , m_Rotation(rotation)
{
    AddShapedKeyAttributes(*this, 0.0, maths::Quaternion::Identity);
    m_Held.Bind(*this);
}

SG6DofsControlPoint::~SG6DofsControlPoint() = default;

std::optional<SGDocumentValue> SG6DofsControlPoint::DocumentValue(const SGBaseAttribute& attribute) const
{
    // Tangents come from the rotation control point here too, matching what Process publishes.
    return m_Held.DocumentTangent(attribute, *m_Rotation);
}

bool SG6DofsControlPoint::UpdateInternals()
{
    m_KeyManipulationMode = ApplyHeldShapedKeyInputs(m_Held, *m_Rotation, *m_Translation);
    const maths::Matrix4x4 parent = ValueOf(m_Held.Parent().ParentTransform());
    m_Rotation->SetValue(parent.GetRotationMatrix().ToQuaternion());
    m_Translation->SetValue(parent.GetTranslation());
    return true;
}

bool SG6DofsControlPoint::Process()
{
    // The translation tangents are not published.
    m_Held.Publish(*m_Rotation);
    return true;
}

} // namespace velk::scenegraph
