/*
 * Sets up a pose object and frees its joints; JointClass.h is included because delete needs the
 * complete type.
 */
#include "renderer/RenderPoseClass.h"

#include "renderer/JointClass.h"

namespace velk::renderer {

RenderPoseClass::RenderPoseClass(const std::string& uuid, int nodeType)
{
    m_Uuid = uuid;
    SetType(nodeType);
}

RenderPoseClass::~RenderPoseClass()
{
    for (JointClass* joint : m_Joints)
        delete joint;
}

} // namespace velk::renderer
