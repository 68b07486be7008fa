/*
 * Builds a foot node from its uuid and sets its type to SmartFoot.
 */
#include "renderer/FootControlClass.h"

#include "scene/NodeType.h"

namespace velk::renderer {

FootControlClass::FootControlClass(const std::string& uuid)
{
    m_Uuid = uuid;
    SetType(scene::NodeTypes::SmartFoot);
}

} // namespace velk::renderer
