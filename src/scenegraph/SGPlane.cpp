/*
 * Passes a point and a normal from the node's inputs to the model plane it owns; processing then
 * deals with the parent transform.
 */
#include "scenegraph/SGPlane.h"

#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

// The plane must not be null: its name is read before m_Plane takes ownership.
SGPlane::SGPlane(scene::Plane* plane)
    : SGBaseNode(scene::NodeTypes::Plane, plane->GetName(), false)
    , m_Plane(plane)
{
    AddAttribute<maths::Real3>("Center", AttributeKind::Input, plane->GetPoint());
    AddAttribute<maths::Real3>("Normal", AttributeKind::Input, plane->GetNormal());
}

SGPlane::~SGPlane() = default;

bool SGPlane::UpdateInternals()
{
    m_Plane->SetPoint(ReadInput<maths::Real3>(*this, "Center"));
    m_Plane->SetNormal(ReadInput<maths::Real3>(*this, "Normal"));
    return true;
}

bool SGPlane::Process()
{
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
