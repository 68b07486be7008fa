#include "renderer/LightClass.h"

#include "ovra/ovra.h"
#include "scene/NodeType.h"

namespace velk::renderer {

LightClass::LightClass(const std::string& uuid)
{
    m_Uuid = uuid;
    SetType(scene::NodeTypes::Light);
}

LightClass::~LightClass()
{
    if (m_ShadowTarget >= 0)
        ovra::render_target_kill(m_ShadowTarget);
}

} // namespace velk::renderer
