/*
 * Tags the node as a camera; the header's initialisers supply the default view.
 */
#include "scene/Camera.h"

namespace velk::scene {

Camera::Camera(const std::string& name)
    : BaseNode(name, NodeTypes::Camera)
{
}

} // namespace velk::scene
