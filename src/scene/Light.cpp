/*
 * Tags the node as a light; the header's initialisers supply the default settings.
 */
#include "scene/Light.h"

namespace velk::scene {

Light::Light(const std::string& name)
    : BaseNode(name, NodeTypes::Light)
{
}

} // namespace velk::scene
