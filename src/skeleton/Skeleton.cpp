/*
 * Ties the lifetime of joints to their skeleton: constructing a joint registers it here, and the
 * destructor deletes the registered joints before the root.
 */
#include "skeleton/Skeleton.h"

#include "skeleton/Joint.h"

#include "scene/NodeType.h"
#include "scene/Transform.h"

namespace velk::skeleton {

Skeleton::Skeleton(const std::string& name)
    : m_Name(name)
    , m_Root(new scene::Transform("root", scene::NodeTypes::Transform))
{
}

Skeleton::~Skeleton()
{
    for (Joint* joint : m_Joints)
        delete joint;
    delete m_Root;
}

void Skeleton::RegisterJoint(Joint* joint)
{
    m_Joints.push_back(joint);
    // Later joints are only recorded; their parent has to be set elsewhere.
    if (m_Joints.size() == 1)
        m_Root->AddChild(joint);
}

} // namespace velk::skeleton
