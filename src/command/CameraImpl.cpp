#include "command/CameraImpl.h"

#include "command/SceneImpl.h"
#include "scene/NodeType.h"

namespace velk::command {

std::vector<std::string> CameraImpl::GetAll()
{
    return SceneImpl::GetNodes(scene::NodeTypes::Camera);
}

void CameraImpl::ResetDefaultCamera()
{
    // The default view's values come with the camera commands; a new scene's camera already holds them.
}

} // namespace velk::command
