/*
 * Stores the uuid and the node type the caller chose.
 */
#include "renderer/EffectorClass.h"

namespace velk::renderer {

EffectorClass::EffectorClass(const std::string& uuid, int nodeType)
{
    m_Uuid = uuid;
    SetType(nodeType);
}

} // namespace velk::renderer
